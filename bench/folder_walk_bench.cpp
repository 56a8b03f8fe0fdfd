// Time to collect a tree of 100,000 files across 10,000 folders (warm cache); and
// `tessaloom-extract --list-files --null` of 100,000 files (one folder, and that tree) against
// `find -print0` of the same, taken in turns in one run, with the peak memory of each.
#include "filelist/AddFolder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn in runProgram so each child gets this process's environment.
extern char** environ;

namespace {

constexpr int kTopFolders = 100;
constexpr int kSubFolders = 99;  // 100 + 100 * 99 = 10,000 folders
// Ten files in each of the 10,000 folders gives the 100,000 files; flatFolder multiplies the same
// three constants, so both fixtures hold the same number of files.
constexpr int kFilesPerFolder = 10;

// Nine of the ten names end in ".ods" and index 9 ends in ".txt", so the tree holds 90,000 ".ods"
// files among its 100,000. A failed open is ignored, so the only sign of it is a lower "files"
// counter.
void makeFiles(const std::string& folder) {
    for (int i = 0; i < kFilesPerFolder; ++i) {
        // Nine workbooks and one other file per folder.
        const std::string name = folder + "/book" + std::to_string(i) + (i == 9 ? ".txt" : ".ods");
        // Each file is created empty; without O_TRUNC an existing file would be left as it is.
        const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

// The function-local statics build the tree only on the first call, and every later benchmark
// reuses it. The QTemporaryDir removes the whole tree when the program exits.
const QTemporaryDir& tree() {
    static QTemporaryDir dir;
    // The lambda's result is stored only so that the build runs exactly once; the cast below keeps
    // the unused variable quiet.
    static bool built = [] {
        // encodeName gives the path in the local file-name encoding that the POSIX calls below
        // expect.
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

// The tree is built before the timed loop starts, so its cost never shows in the timings.
void collect(benchmark::State& state, const char* pattern) {
    const QString root = tree().path();
    qsizetype files = 0;
    long long yields = 0;
    for (auto _ : state) {
        // The callback counts every call and always returns true.
        const QStringList paths = tsl::CollectFolderFiles(root, QString::fromLatin1(pattern), [&] {
            ++yields;
            return true;
        });
        // Only the count from the last walk is kept, since every walk sees the same tree.
        files = paths.size();
        benchmark::DoNotOptimize(files);
    }
    state.counters["files"] = static_cast<double>(files);
    // yields is summed over all iterations, so dividing by the iteration count gives calls per
    // walk: for example, 3 iterations and 30,000 calls give 10,000.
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
    // Static, so a repeated run of this benchmark reuses one application instead of constructing a
    // second; processEvents needs it to exist.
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
        // The list starts with the root and a trailing slash; GetSubDirectories2016 fills it in
        // place, and its final size is reported as the folder count.
        QStringList list{root + "/"};
        tsl::GetSubDirectories2016(list);
        folders = list.size();
    }
    state.counters["folders"] = static_cast<double>(folders);
}

// One folder holding 100,000 workbooks.
const QTemporaryDir& flatFolder() {
    static QTemporaryDir dir;
    static bool built = [] {
        const std::string root = QFile::encodeName(dir.path()).toStdString();
        // 100 * (99 + 1) * 10 = 100,000 files, all in one folder.
        for (int i = 0; i < kTopFolders * (kSubFolders + 1) * kFilesPerFolder; ++i) {
            const std::string name = root + "/book" + std::to_string(i) + ".ods";
            const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0) {
                ::close(fd);
            }
        }
        return true;
    }();
    (void)built;
    return dir;
}

struct ProgramRun {
    double seconds = 0;
    double peakMegabytes = 0;
    // Stays false unless the spawn and the wait both succeed and the child exits with status 0.
    bool ok = false;
};

// Runs argv with its output thrown away; its wall time and peak resident memory.
ProgramRun runProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) {
        // The pointers point into the strings of args, so args must outlive the spawn; posix_spawn
        // takes char* but does not write through it.
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output goes to /dev/null, so writing the listing costs the same for
    // both programs and is not timed against a terminal.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The clock starts before the spawn, so process creation is counted in the time.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    ProgramRun run;
    // posix_spawn does not search PATH, so argv[0] must be a full or relative path. On failure ok
    // stays false, but seconds is still filled in.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        struct rusage usage {};
        // wait4 returns the child's resource usage; on Linux ru_maxrss is in kilobytes, so
        // dividing by 1024 gives megabytes.
        if (::wait4(pid, &status, 0, &usage) == pid) {
            run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
        }
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// The tool beside this program, or the build that TESSALOOM_TOOL names (to compare builds).
std::string toolPath() {
    // A non-empty TESSALOOM_TOOL takes precedence over the program found next to this one.
    if (const char* other = std::getenv("TESSALOOM_TOOL"); other && *other) {
        return other;
    }
    char self[4096] = {};
    // readlink does not add a terminating NUL, so its returned length n is used. If it fails,
    // folder is empty, rfind gives npos, npos + 1 wraps to 0, and the result is the bare tool
    // name.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string folder(self, n > 0 ? static_cast<size_t>(n) : 0);
    folder.resize(folder.rfind('/') + 1);
    return folder + "tessaloom-extract";
}

// Takes a copy so it can sort it. It picks the upper middle value: index 3 for both 7 and 6
// values. An empty vector gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The tool and find over the same 100,000 files, taken in turns (a busy machine slows both
// alike): the medians of each, their ratio, and the peak memory of each.
void listAgainstFind(benchmark::State& state, const QString& root) {
    const std::string folder = QFile::encodeName(root).toStdString();
    const std::vector<std::string> tool{toolPath(), "--list-files", "--null", folder};
    const std::vector<std::string> find{"/usr/bin/find", folder, "-print0"};
    // This run is not timed.
    runProgram(find);  // a warm cache for both
    std::vector<double> toolSeconds;
    std::vector<double> findSeconds;
    double toolPeak = 0;
    double findPeak = 0;
    // In each iteration find runs first and the tool second, so any slowdown on the machine falls
    // on both.
    for (auto _ : state) {
        const ProgramRun f = runProgram(find);
        const ProgramRun t = runProgram(tool);
        // On a failed run the benchmark stops without setting any counters.
        if (!f.ok || !t.ok) {
            state.SkipWithError("find or the tool failed");
            return;
        }
        findSeconds.push_back(f.seconds);
        toolSeconds.push_back(t.seconds);
        findPeak = std::max(findPeak, f.peakMegabytes);
        toolPeak = std::max(toolPeak, t.peakMegabytes);
    }
    state.counters["tool_s"] = median(toolSeconds);
    state.counters["find_s"] = median(findSeconds);
    // For example, a tool median of 0.30 s against a find median of 0.10 s gives 3.
    state.counters["tool_over_find"] = median(toolSeconds) / median(findSeconds);
    state.counters["tool_peak_MB"] = toolPeak;
    state.counters["find_peak_MB"] = findPeak;
}

void BM_ListFilesAgainstFind_OneFolder(benchmark::State& state) {
    listAgainstFind(state, flatFolder().path());
}
void BM_ListFilesAgainstFind_Tree(benchmark::State& state) {
    listAgainstFind(state, tree().path());
}

// With seven iterations, median picks the 4th of the 7 sorted times.
BENCHMARK(BM_ListFilesAgainstFind_OneFolder)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_ListFilesAgainstFind_Tree)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_WalkFoldersOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CollectOds)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CollectAll)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CollectOdsProcessingEvents)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
