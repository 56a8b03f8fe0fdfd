// A whole run in the real window (Form1, from "Start Extracting" to "Done." and the last
// addresses shown), on 20,000 and 100,000 distinct addresses, with the in-memory suite and
// with the real one; beside it the same run without a window and tessaloom-extract on the
// same workbook. Then copying and both saves of 100,000 results. A summary of the ratios
// follows the table.
//
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise (e.g. xcb under
// xvfb-run). The suite's profiles and the settings live in a folder of the benchmark's own.
#include "app/ClipboardHandler.h"
#include "app/Form1.h"
#include "app/SaveHandlers.h"
#include "app/window/Dialogs.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "extraction/ExtractionRun.h"
#include "sheets/bridge/SuiteFactory.h"
#include "support/BenchWorkbooks.h"
#include "support/FakeSuite.h"
#include "support/ListHost.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tsl::bench;

constexpr int kSmall = 20000;
constexpr int kLarge = 100000;

// Row r of a workbook: a name, a distinct address, a note and a number.
std::vector<QString> rowTexts(int r) {
    return {QStringLiteral("Person %1").arg(r),
            QStringLiteral("person.%1@host%2.example").arg(r).arg(r % 97),
            QStringLiteral("met at the fair, table %1").arg(r % 50), QString::number(r)};
}

QByteArray workbookXml(int rows) {
    QString body;
    body.reserve(rows * 300);
    for (int r = 1; r <= rows; ++r) {
        const std::vector<QString> t = rowTexts(r);
        body += QStringLiteral("<table:table-row>") + cellXml(t[0]) + cellXml(t[1]) +
                cellXml(t[2]) + numberCellXml(r) + QStringLiteral("</table:table-row>\n");
    }
    return fodsDocument(QStringLiteral("Contacts"), body);
}

// Answers every box and dialog at once: saves go to a fixed file, questions get Yes.
class BenchDialogs final : public tsl::Dialogs {
public:
    QString savePath;
    int messages = 0;
    void message(QWidget*, const QString&, const QString&, tsl::MessageIcon) override {
        ++messages;
    }
    bool askYesNo(QWidget*, const QString&, const QString&, tsl::MessageIcon) override {
        return true;
    }
    std::optional<QString> inputText(QWidget*, const QString&, const QString&,
                                     const QString&) override {
        return std::nullopt;
    }
    QStringList openFiles(QWidget*, const QString&, const QList<tsl::FileFilter>&, int&) override {
        return {};
    }
    QString saveFile(QWidget*, const QString&, const QList<tsl::FileFilter>&, int&) override {
        return savePath;
    }
    QString browseForFolder(QWidget*, const QString&, const QString&) override { return {}; }
    void openFolder(const QString&) override {}
};

// What the command-line tool does with the addresses: keeps them in order.
struct Fixture {
    QTemporaryDir dir;
    std::map<int, QString> workbooks;  // addresses -> .ods
    tsl::test::FakeSuite fake;
    std::unique_ptr<tsl::OfficeSuite> real;
    BenchDialogs dialogs;
    std::unique_ptr<tsl::Form1> fakeWindow;
    std::unique_ptr<tsl::Form1> realWindow;

    Fixture() {
        // Nothing of the user's: suite profiles, settings and samples stay in here.
        for (const char* var : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            qputenv(var, dir.filePath(QString::fromLatin1(var)).toLocal8Bit());
        }
        tsl::settings::useFile(dir.filePath(QStringLiteral("settings.ini")));
        tsl::setProgramFolder(dir.path());
        tsl::setDialogs(&dialogs);

        std::fprintf(stderr, "Making the workbooks...\n");
        QStringList sources;
        for (const int n : {kSmall, kLarge}) {
            QFile f(dir.filePath(QStringLiteral("contacts%1.fods").arg(n)));
            f.open(QIODevice::WriteOnly);
            f.write(workbookXml(n));
            sources << f.fileName();
            workbooks[n] = dir.filePath(QStringLiteral("contacts%1.ods").arg(n));
            tsl::test::FakeSheet sheet;
            sheet.reserve(static_cast<size_t>(n));
            for (int r = 1; r <= n; ++r) {
                sheet.push_back(rowTexts(r));
            }
            fake.addWorkbook(workbooks[n], {sheet}, {QStringLiteral("Contacts")});
        }
        convertToOds(dir.filePath(QStringLiteral("convert-profile")), dir.path(), sources);
        for (const auto& [n, path] : workbooks) {
            if (!QFile::exists(path)) {
                std::fprintf(stderr, "the suite did not make %s\n", qPrintable(path));
                std::exit(1);
            }
        }

        real = tsl::createOfficeSuite();
        fakeWindow = window(fake);
        realWindow = window(*real);  // its load sequence starts the suite, before timing
        // The tool's first start makes its suite profile; that is no part of a run.
        runTool(workbooks[kSmall]);
    }

    std::unique_ptr<tsl::Form1> window(tsl::OfficeSuite& suite) {
        auto form = std::make_unique<tsl::Form1>(suite);
        if (!form->Form_Load()) {
            std::fprintf(stderr, "the window's load sequence failed\n");
            std::exit(1);
        }
        form->show();
        QApplication::processEvents();
        return form;
    }

    static void runTool(const QString& workbook) {
        const QString tool =
            QCoreApplication::applicationDirPath() + QStringLiteral("/tessaloom-extract");
        runShell(quoted(tool) + QLatin1Char(' ') + quoted(workbook));
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Seconds of every timed iteration, by name, for the summary.
std::map<std::string, std::vector<double>>& timings() {
    static std::map<std::string, std::vector<double>> t;
    return t;
}

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Wall-clock seconds of f. With a name, also the processor time of this thread under
// name + "#cpu": with the in-memory suite all the work is on this thread, and that figure
// stays fair on a machine that others keep busy.
double secondsOf(const std::function<void()>& f, const std::string& cpuName = {}) {
    const double cpuStart = threadCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    f();
    const double wall = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    if (!cpuName.empty()) {
        timings()[cpuName + "#cpu"].push_back(threadCpuSeconds() - cpuStart);
    }
    return wall;
}

template <class F>
void timed(benchmark::State& state, const std::string& name, F&& f) {
    for (auto _ : state) {
        const double s = secondsOf(f);
        state.SetIterationTime(s);
        timings()[name].push_back(s);
    }
}

std::string key(const char* what, int n) {
    return std::string(what) + "/" + std::to_string(n);
}

// From "Start Extracting" to "Done." and the last addresses laid out and painted.
bool windowRun(tsl::Form1& form, int n) {
    form.ClearFileList();
    form.AddFileToList(fixture().workbooks[n]);
    QApplication::processEvents();
    const std::string name =
        key(&form == fixture().fakeWindow.get() ? "window+fake" : "window+real", n);
    timings()[name].push_back(secondsOf(
        [&] {
            form.pushButton(2)->click();
            form.listView2()->showAppended();
            QApplication::processEvents();
        },
        name));
    return form.ResultCount() == n;
}

bool bareRun(tsl::OfficeSuite& suite, int n, const char* name) {
    int found = 0;
    timings()[key(name, n)].push_back(secondsOf(
        [&] {
            tsl::bench::ListHost host({fixture().workbooks[n]});
            tsl::ExtractionRun run(suite);
            run.start(host);
            found = static_cast<int>(host.results.size());
        },
        key(name, n)));
    return found == n;
}

// Each iteration runs every contender once, in a turning order, so that the machine's
// noise falls on all of them alike; the benchmark's own time is the window's.
void compare(benchmark::State& state, std::vector<std::function<bool()>> contenders,
             const std::string& windowName) {
    size_t turn = 0;
    for (auto _ : state) {
        for (size_t k = 0; k < contenders.size(); ++k) {
            if (!contenders[(k + turn) % contenders.size()]()) {
                state.SkipWithError("a run did not find every address");
                return;
            }
        }
        ++turn;
        state.SetIterationTime(timings()[windowName].back());
    }
}

void BM_InMemorySuite(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Fixture& f = fixture();
    compare(state,
            {[&] { return windowRun(*f.fakeWindow, n); },
             [&] { return bareRun(f.fake, n, "nowindow+fake"); }},
            key("window+fake", n));
}

void BM_RealSuite(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Fixture& f = fixture();
    compare(state,
            {[&] { return windowRun(*f.realWindow, n); },
             [&] { return bareRun(*f.real, n, "nowindow+real"); },
             [&] {
                 timings()[key("tool", n)].push_back(
                     secondsOf([&] { Fixture::runTool(f.workbooks[n]); }));
                 return true;
             }},
            key("window+real", n));
}

// The outputs, on the window that has just listed 100,000 addresses.
tsl::Form1& filledWindow(benchmark::State& state) {
    tsl::Form1& form = *fixture().fakeWindow;
    if (form.ResultCount() != kLarge) {
        form.ClearFileList();
        form.AddFileToList(fixture().workbooks[kLarge]);
        form.pushButton(2)->click();
    }
    if (form.ResultCount() != kLarge) {
        state.SkipWithError("no 100,000 results to work on");
    }
    return form;
}

void BM_Copy(benchmark::State& state) {
    tsl::Form1& form = filledWindow(state);
    timed(state, "copy/100000", [&] { tsl::copyResultsToClipboard(form); });
}

void save(benchmark::State& state, tsl::ResultsLayout layout, const char* name) {
    tsl::Form1& form = filledWindow(state);
    fixture().dialogs.savePath = fixture().dir.filePath(QString::fromLatin1(name));
    timed(state, std::string(name) + "/100000", [&] { tsl::saveResults(form, layout); });
    if (QFileInfo(fixture().dialogs.savePath).size() < kLarge * 20) {
        state.SkipWithError("the file does not hold the results");
    }
}

void BM_SaveText(benchmark::State& state) {
    save(state, tsl::ResultsLayout::Lines, "save-text");
}
void BM_SaveComma(benchmark::State& state) {
    save(state, tsl::ResultsLayout::CommaJoined, "save-comma");
}

BENCHMARK(BM_InMemorySuite)
    ->Arg(kSmall)
    ->Arg(kLarge)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealSuite)
    ->Arg(kSmall)
    ->Arg(kLarge)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Copy)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveText)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveComma)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

double least(const std::string& name) {
    const auto it = timings().find(name);
    if (it == timings().end() || it->second.empty()) {
        return 0;
    }
    return *std::min_element(it->second.begin(), it->second.end());
}

double mean(const std::string& name) {
    const auto it = timings().find(name);
    if (it == timings().end() || it->second.empty()) {
        return 0;
    }
    double sum = 0;
    for (const double s : it->second) {
        sum += s;
    }
    return sum / static_cast<double>(it->second.size());
}

void ratio(const std::string& label, const std::string& a, const std::string& b) {
    const double x = mean(a);
    const double y = mean(b);
    const double xMin = least(a);
    const double yMin = least(b);
    if (x > 0 && y > 0) {
        std::printf("  %-50s %6.2f  %6.2f   (%.2f s / %.2f s)\n", label.c_str(), x / y, xMin / yMin,
                    x, y);
    }
}

void summary() {
    std::printf("\nRatios: of the means, of the fastest runs (and the means)\n");
    for (const int n : {kSmall, kLarge}) {
        const std::string size = std::to_string(n);
        ratio("window, real suite / tessaloom-extract, " + size, key("window+real", n),
              key("tool", n));
        ratio("window / no window, real suite, " + size, key("window+real", n),
              key("nowindow+real", n));
        ratio("window / no window, in-memory suite, " + size, key("window+fake", n),
              key("nowindow+fake", n));
        ratio("  the same in processor time", key("window+fake", n) + "#cpu",
              key("nowindow+fake", n) + "#cpu");
    }
    ratio("100,000 / 20,000, window, real suite", key("window+real", kLarge),
          key("window+real", kSmall));
    ratio("100,000 / 20,000, window, in-memory suite", key("window+fake", kLarge),
          key("window+fake", kSmall));
    ratio("  the same in processor time", key("window+fake", kLarge) + "#cpu",
          key("window+fake", kSmall) + "#cpu");
    ratio("100,000 / 20,000, no window, in-memory suite, processor time",
          key("nowindow+fake", kLarge) + "#cpu", key("nowindow+fake", kSmall) + "#cpu");
    ratio("100,000 / 20,000, tessaloom-extract", key("tool", kLarge), key("tool", kSmall));
    for (const char* output : {"copy", "save-text", "save-comma"}) {
        std::printf("  %-52s %7.2f s\n", (std::string(output) + " of 100,000 results").c_str(),
                    mean(std::string(output) + "/100000"));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    summary();
    fixture().fakeWindow.reset();
    fixture().realWindow.reset();
    fixture().real->shutdown();
    fixture().real.reset();
    tsl::setDialogs(nullptr);
    tsl::settings::useFile(QString());
    benchmark::Shutdown();
    return 0;
}
