// The real suite: load cost, whole extraction, block reading against cell by cell, and the
// command-line tool against the suite's own CSV conversion followed by grep.
#include "extraction/ExtractionRun.h"
#include "sheets/bridge/SuiteFactory.h"
#include "sheets/bridge/UnoSuite.h"
#include "support/BenchWorkbooks.h"
#include "support/CellByCell.h"
#include "support/ListHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

using namespace tsl::bench;

constexpr int kBigRows = 20000;
constexpr int kBigColumns = 10;  // 200,000 cells, a tenth of them addresses
// Number of small workbooks; each has 40 rows and 5 columns, as set in the constructor.
constexpr int kSmallFiles = 40;

// salt is passed to mixedRows so that each workbook gets different content.
QByteArray workbookXml(int rows, int columns, int salt) {
    return fodsDocument(QStringLiteral("Data"), mixedRows(rows, columns, salt));
}

// Workbooks made once per program run, and one suite shared by the in-process benchmarks.
struct Fixture {
    // Holds the .fods sources under src, the converted .ods files, the conversion profile and the
    // csv output; all of it is removed when the Fixture is destroyed.
    QTemporaryDir dir;
    QString big;
    QStringList small;
    QString convertProfile;
    std::unique_ptr<tsl::OfficeSuite> suite;
    std::unique_ptr<tsl::OfficeSuite> fromHere;  // call by call, without our reader inside

    Fixture() {
        const QString src = dir.filePath(QStringLiteral("src"));
        QDir().mkpath(src);
        QStringList sources;
        auto write = [&](const QString& name, const QByteArray& xml) {
            QFile f(src + QLatin1Char('/') + name);
            f.open(QIODevice::WriteOnly);
            f.write(xml);
            sources << f.fileName();
        };
        write(QStringLiteral("big.fods"), workbookXml(kBigRows, kBigColumns, 0));
        for (int k = 0; k < kSmallFiles; ++k) {
            write(QStringLiteral("small%1.fods").arg(k), workbookXml(40, 5, k + 1));
        }
        // Written as a file URL for the -env:UserInstallation option in convertAndGrep, while
        // convertToOds gets the plain path.
        convertProfile =
            QStringLiteral("file://") + dir.filePath(QStringLiteral("convert-profile"));
        std::fprintf(stderr, "Making the workbooks...\n");
        // All 41 sources are converted in one call; the expected .ods names below are not checked
        // for existence.
        convertToOds(dir.filePath(QStringLiteral("convert-profile")), dir.path(), sources);
        big = dir.filePath(QStringLiteral("big.ods"));
        for (int k = 0; k < kSmallFiles; ++k) {
            small << dir.filePath(QStringLiteral("small%1.ods").arg(k));
        }
        // Both suites are connected here, so startup is never part of a timed iteration.
        suite = tsl::createOfficeSuite();
        suite->connect();  // started before timing
        fromHere = std::make_unique<tsl::uno::UnoSuite>(tsl::uno::Reading::FromHere);
        fromHere->connect();
    }
};

// Built on first use, which happens inside a benchmark, after main has created the
// QCoreApplication.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_LoadAndClose(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        // Each iteration gets a new desktop and opens and closes the big workbook, so only load
        // and close are timed.
        auto desktop = f.suite->connect()->createDesktop();
        auto document = desktop->openHidden(f.big);
        document->close();
    }
}

// One small workbook at a time: the per-file cost, load and close against the whole run.
void BM_SmallLoadAndClose(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        auto desktop = f.suite->connect()->createDesktop();
        desktop->openHidden(f.small.front())->close();
    }
}

void extractSmall(benchmark::State& state, tsl::OfficeSuite& suite) {
    auto& f = fixture();
    for (auto _ : state) {
        tsl::bench::ListHost host({f.small.front()});
        // A new ExtractionRun is made in every iteration, so its setup is timed along with the
        // extraction.
        tsl::ExtractionRun run(suite);
        run.start(host);
    }
}

void BM_SmallExtract(benchmark::State& state) {
    extractSmall(state, *fixture().suite);
}
void BM_SmallExtractFromHere(benchmark::State& state) {
    extractSmall(state, *fixture().fromHere);
}

void extractBig(benchmark::State& state, tsl::OfficeSuite& suite) {
    auto& f = fixture();
    int results = 0;
    for (auto _ : state) {
        tsl::bench::ListHost host({f.big});
        tsl::ExtractionRun run(suite);
        run.start(host);
        // All iterations read the same file, so the last count is reported.
        results = static_cast<int>(host.results.size());
    }
    state.counters["addresses"] = results;
}

void BM_ExtractBig(benchmark::State& state) {
    extractBig(state, *fixture().suite);
}
void BM_ExtractBigFromHere(benchmark::State& state) {
    extractBig(state, *fixture().fromHere);
}

// The first rows only: cell by cell over all 200,000 cells would take minutes.
constexpr int32_t kSampleRows = 500;

// The document is opened once, outside the loop, so only reading is timed. The bounds are the last
// row and column indexes, 499 and 9, which give 500 × 10 = 5,000 cells.
void readSample(benchmark::State& state, bool cellByCell) {
    auto& f = fixture();
    auto document = f.suite->connect()->createDesktop()->openHidden(f.big);
    auto sheet = document->sheet(0);
    std::vector<QString> cells;
    for (auto _ : state) {
        if (cellByCell) {
            tsl::readCellByCell(*sheet, kSampleRows - 1, kBigColumns - 1, cells);
        } else {
            sheet->readBlock(0, kSampleRows - 1, kBigColumns - 1, cells);
        }
    }
    document->close();
    state.counters["cells"] = static_cast<double>(cells.size());
    // A rate counter that is inverted gives seconds per cell over all iterations: for example, 2
    // iterations of 5,000 cells in 1 s give 0.0001 s per cell.
    state.counters["per_cell_us"] = benchmark::Counter(
        static_cast<double>(cells.size()) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

void BM_Sample5000CellsBlock(benchmark::State& state) {
    readSample(state, false);
}
void BM_Sample5000CellsOneByOne(benchmark::State& state) {
    readSample(state, true);
}

void runTool(benchmark::State& state, const QStringList& files) {
    // The tool is expected in the same folder as this program.
    const QString tool =
        QCoreApplication::applicationDirPath() + QStringLiteral("/tessaloom-extract");
    QStringList args;
    for (const QString& file : files) {
        args << quoted(file);
    }
    for (auto _ : state) {
        // Each run goes through a shell with every path quoted.
        runShell(quoted(tool) + QLatin1Char(' ') + args.join(QLatin1Char(' ')));
    }
}

void convertAndGrep(benchmark::State& state, const QStringList& files) {
    auto& f = fixture();
    QStringList args;
    for (const QString& file : files) {
        args << quoted(file);
    }
    const QString out = f.dir.filePath(QStringLiteral("csv"));
    for (auto _ : state) {
        // The csv folder is emptied before each run so that files from earlier runs do not build
        // up.
        QDir(out).removeRecursively();
        // grep runs only if the conversion succeeded (the && join); sort -u removes repeated
        // addresses, as the tool does.
        runShell(QStringLiteral("soffice -env:UserInstallation=%1 --headless --norestore "
                                "--convert-to csv --outdir %2 %3 >/dev/null && "
                                "grep -ohE '[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]+' "
                                "%2/*.csv | sort -u")
                     .arg(f.convertProfile, quoted(out), args.join(QLatin1Char(' '))));
    }
}

void BM_ToolBig(benchmark::State& state) {
    runTool(state, {fixture().big});
}
void BM_ConvertCsvGrepBig(benchmark::State& state) {
    convertAndGrep(state, {fixture().big});
}
void BM_ToolSmall40(benchmark::State& state) {
    runTool(state, fixture().small);
}
void BM_ConvertCsvGrepSmall40(benchmark::State& state) {
    convertAndGrep(state, fixture().small);
}

// UseRealTime matters because most of the work happens in other processes, which this process's
// CPU time would not count.
BENCHMARK(BM_LoadAndClose)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_SmallLoadAndClose)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();
BENCHMARK(BM_SmallExtract)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();
BENCHMARK(BM_SmallExtractFromHere)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();
BENCHMARK(BM_ExtractBig)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ExtractBigFromHere)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Sample5000CellsBlock)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Sample5000CellsOneByOne)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_ToolBig)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ConvertCsvGrepBig)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ToolSmall40)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ConvertCsvGrepSmall40)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The QCoreApplication must exist before any benchmark first calls fixture().
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The suites are released here, while the application still exists, instead of when the static
    // Fixture is destroyed after main returns.
    fixture().suite.reset();
    fixture().fromHere.reset();
    benchmark::Shutdown();
    return 0;
}
