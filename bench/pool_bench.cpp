// Whole runs (ExtractionRun, as the window and the tool make them) over pools of real suites
// against one suite: 40 small, 400 small and 10 big workbooks. The pools are started before
// timing and kept between runs, as the window keeps them; the sizes are run in turn, rep
// after rep, so that a busy machine weighs on all of them alike. Reports min / median wall
// time and the speed-up over the first size given, and checks that every pool found the same
// addresses in the same order. (bench_batch_bench compares the command-line tool, with its
// "Suites" setting, against the suite's own converter, and measures the suites' memory.)
//
//   bench_pool_bench [--reps=N] [--suites=1,2,4] [--sets=small40,small400,big10]
#include "extraction/ExtractionRun.h"
#include "sheets/IsInstalled.h"
#include "sheets/bridge/SuiteFactory.h"
#include "support/BenchWorkbooks.h"
#include "support/ListHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

using namespace tsl::bench;

constexpr int kSmallRows = 40;
constexpr int kSmallColumns = 5;
constexpr int kBigRows = 20000;
constexpr int kBigColumns = 10;       // 200,000 cells, a tenth of them addresses
constexpr int kConverterBatch = 200;  // the converter drops files past about 246 in a call

QStringList argList(int argc, char** argv, const char* name, const char* fallback) {
    const QByteArray prefix = QByteArray("--") + name + "=";
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]).startsWith(prefix)) {
            return QString::fromLocal8Bit(argv[i] + prefix.size()).split(QLatin1Char(','));
        }
    }
    return QString::fromLatin1(fallback).split(QLatin1Char(','));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int reps = argList(argc, argv, "reps", "5").front().toInt();
    std::vector<int> sizes;
    for (const QString& s : argList(argc, argv, "suites", "1,2,4")) {
        sizes.push_back(std::clamp(s.toInt(), 1, tsl::kMaxSuites));
    }
    const QStringList setNames = argList(argc, argv, "sets", "small40,small400,big10");

    QTemporaryDir dir;
    for (const char* var : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        qputenv(var, dir.filePath(QString::fromLatin1(var)).toLocal8Bit());
    }
    std::fprintf(stderr, "Making the workbooks...\n");
    std::map<QString, QStringList> sets;
    QStringList sources;
    const auto write = [&](const QString& name, const QString& body) {
        QFile f(dir.filePath(QStringLiteral("src/") + name + QStringLiteral(".fods")));
        QDir().mkpath(dir.filePath(QStringLiteral("src")));
        f.open(QIODevice::WriteOnly);
        f.write(fodsDocument(QStringLiteral("Data"), body));
        sources << f.fileName();
        return dir.filePath(name + QStringLiteral(".ods"));
    };
    for (int k = 0; k < 400; ++k) {
        const QString ods =
            write(QStringLiteral("small%1").arg(k), mixedRows(kSmallRows, kSmallColumns, k));
        sets[QStringLiteral("small400")] << ods;
        if (k < 40) {
            sets[QStringLiteral("small40")] << ods;
        }
    }
    for (int k = 0; k < 10; ++k) {
        sets[QStringLiteral("big10")]
            << write(QStringLiteral("big%1").arg(k), mixedRows(kBigRows, kBigColumns, 1000 + k));
    }
    for (qsizetype at = 0; at < sources.size(); at += kConverterBatch) {
        convertToOds(dir.filePath(QStringLiteral("convert-profile")), dir.path(),
                     sources.mid(at, kConverterBatch));
    }
    for (const auto& [name, files] : sets) {
        for (const QString& f : files) {
            if (!QFile::exists(f)) {
                std::fprintf(stderr, "the suite did not make %s\n", qPrintable(f));
                return 1;
            }
        }
    }

    std::map<int, std::unique_ptr<tsl::SuitePool>> pools;
    for (int n : sizes) {
        if (!pools.count(n)) {
            pools[n] = tsl::createSuitePool(n);
            if (!tsl::CheckOfficeSuites(*pools[n]) || pools[n]->size() != n) {
                std::fprintf(stderr, "could not start %d suites\n", n);
                return 1;
            }
        }
    }

    std::map<std::pair<QString, int>, std::vector<double>> seconds;
    std::map<QString, QStringList> found;  // by set: what the first pool found
    bool same = true;
    for (int rep = 0; rep < reps; ++rep) {
        for (const QString& name : setNames) {
            for (int n : sizes) {
                tsl::bench::ListHost host(sets[name]);
                tsl::ExtractionRun run(*pools[n]);
                QElapsedTimer clock;
                clock.start();
                run.start(host);
                seconds[{name, n}].push_back(static_cast<double>(clock.nsecsElapsed()) / 1e9);
                if (!found.count(name)) {
                    found[name] = host.results;
                } else if (found[name] != host.results) {
                    same = false;
                    std::fprintf(stderr, "%s with %d suites found other addresses\n",
                                 qPrintable(name), n);
                }
                if (run.failedFiles() > 0) {
                    std::fprintf(stderr, "%s with %d suites: %d files failed\n", qPrintable(name),
                                 n, run.failedFiles());
                }
            }
        }
    }

    std::printf("%d reps on %d cores; pools started before timing\n", reps,
                static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN)));
    std::printf("%-9s %6s %9s %9s %9s %9s\n", "set", "suites", "min s", "median s", "speed-up",
                "addresses");
    for (const QString& name : setNames) {
        double oneMedian = 0;
        for (int n : sizes) {
            std::vector<double> t = seconds[{name, n}];
            std::sort(t.begin(), t.end());
            const double median = t[t.size() / 2];
            if (n == sizes.front()) {
                oneMedian = median;
            }
            std::printf("%-9s %6d %9.2f %9.2f %8.2fx %9d\n", qPrintable(name), n, t.front(), median,
                        oneMedian / median, static_cast<int>(found[name].size()));
        }
    }
    std::printf("addresses the same in every run: %s\n", same ? "yes" : "NO");
    pools.clear();
    return same ? 0 : 1;
}
