// Time to collect a tree of 100,000 files across 10,000 folders (warm cache).
#include "filelist/AddFolder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kTopFolders = 100;
constexpr int kSubFolders = 99;  // 100 + 100 * 99 = 10,000 folders
constexpr int kFilesPerFolder = 10;

void makeFiles(const std::string& folder) {
    for (int i = 0; i < kFilesPerFolder; ++i) {
        // Nine workbooks and one other file per folder.
        const std::string name = folder + "/book" + std::to_string(i) + (i == 9 ? ".txt" : ".ods");
        const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

const QTemporaryDir& tree() {
    static QTemporaryDir dir;
    static bool built = [] {
        const std::string root = QFile::encodeName(dir.path()).toStdString();
        for (int t = 0; t < kTopFolders; ++t) {
            const std::string top = root + "/top" + std::to_string(t);
            ::mkdir(top.c_str(), 0755);
            makeFiles(top);
            for (int s = 0; s < kSubFolders; ++s) {
                const std::string sub = top + "/sub" + std::to_string(s);
                ::mkdir(sub.c_str(), 0755);
                makeFiles(sub);
            }
        }
        return true;
    }();
    (void)built;
    return dir;
}

void collect(benchmark::State& state, const char* pattern) {
    const QString root = tree().path();
    qsizetype files = 0;
    long long yields = 0;
    for (auto _ : state) {
        const QStringList paths = tsl::CollectFolderFiles(root, QString::fromLatin1(pattern), [&] {
            ++yields;
            return true;
        });
        files = paths.size();
        benchmark::DoNotOptimize(files);
    }
    state.counters["files"] = static_cast<double>(files);
    state.counters["yields_per_walk"] =
        static_cast<double>(yields) / static_cast<double>(state.iterations());
}

void BM_CollectOds(benchmark::State& state) {
    collect(state, "*.ods");
}
void BM_CollectAll(benchmark::State& state) {
    collect(state, "*.*");
}

// The same with the window's yield: pending events processed at every folder.
void BM_CollectOdsProcessingEvents(benchmark::State& state) {
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    const QString root = tree().path();
    qsizetype files = 0;
    for (auto _ : state) {
        files = tsl::CollectFolderFiles(root, QStringLiteral("*.ods"), [] {
                    QCoreApplication::processEvents();
                    return true;
                }).size();
    }
    state.counters["files"] = static_cast<double>(files);
}

void BM_WalkFoldersOnly(benchmark::State& state) {
    const QString root = tree().path();
    qsizetype folders = 0;
    for (auto _ : state) {
        QStringList list{root + "/"};
        tsl::GetSubDirectories2016(list);
        folders = list.size();
    }
    state.counters["folders"] = static_cast<double>(folders);
}

BENCHMARK(BM_WalkFoldersOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CollectOds)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CollectAll)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CollectOdsProcessingEvents)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
