// The kilobyte workbooks that unpack into huge ones, read one by one by a fresh suite as a
// run reads them: time until the file is done (read, or failed with its report) and the
// peak resident memory of our process and of the suite meanwhile.
//   bench_bomb_bench [--limit-mb=N]   (the suite's memory bound; 1024 by default)
#include "common/Settings.h"
#include "sheets/OfficeSuite.h"
#include "sheets/bridge/SuiteFactory.h"
#include "sheets/process/SuiteMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

int limitMB = 1024;

// Our suite processes: their command line names our pipe, which carries our process id.
pid_t ourSuite() {
    const QByteArray marker = "tessaloom-pipe-" + QByteArray::number(::getpid()) + "-";
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const int pid = entry.toInt(&numeric);
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (numeric && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(marker)) {
            return pid;
        }
    }
    return 0;
}

// Samples both processes every 20 ms while it lives.
class PeakSampler {
public:
    PeakSampler()
        : thread_([this] {
              while (!stop_) {
                  ours_ = std::max<int64_t>(ours_, tsl::residentBytes(::getpid()));
                  if (const pid_t suite = ourSuite()) {
                      suite_ = std::max<int64_t>(suite_, tsl::residentBytes(suite));
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          }) {}
    ~PeakSampler() { finish(); }
    void finish() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    double oursMB() const { return static_cast<double>(ours_) / (1 << 20); }
    double suiteMB() const { return static_cast<double>(suite_) / (1 << 20); }

private:
    std::atomic<bool> stop_ = false;
    std::atomic<int64_t> ours_ = 0;
    std::atomic<int64_t> suite_ = 0;
    std::thread thread_;
};

struct Counter : tsl::ReadSink {
    int64_t cells = 0;
    int64_t withAt = 0;
    void sheetStarted(int32_t, const QString&) override {}
    void cellsRead(std::vector<tsl::CellText>& found, int64_t count) override {
        cells += count;
        withAt += static_cast<int64_t>(found.size());
        found.clear();
    }
};

void readBomb(benchmark::State& state, const char* file) {
    const QString path = QStringLiteral(TESSALOOM_TEST_DATA_DIR "/hostile/") + QLatin1String(file);
    QTemporaryDir settingsDir;
    tsl::settings::useFile(settingsDir.filePath(QStringLiteral("settings.ini")));
    tsl::settings::write(QStringLiteral("SuiteMemoryLimitMB"), QString::number(limitMB));
    for (auto _ : state) {
        auto suite = tsl::createOfficeSuite();
        suite->connect();  // started before timing
        PeakSampler peaks;
        QElapsedTimer clock;
        clock.start();
        Counter counter;
        bool failed = false;
        try {
            suite->readFile(path, counter);
        } catch (const tsl::ReadFailure& failure) {
            failed = true;
            state.SetLabel(failure.what());
        }
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        peaks.finish();
        // The run goes on: the next file is read by a fresh suite.
        Counter next;
        suite->readFile(QStringLiteral(TESSALOOM_TEST_DATA_DIR "/sheets/small.ods"), next);
        state.SetIterationTime(seconds);
        state.counters["to_report_s"] = seconds;
        state.counters["ours_peak_MB"] = peaks.oursMB();
        state.counters["suite_peak_MB"] = peaks.suiteMB();
        state.counters["failed"] = failed ? 1 : 0;
        state.counters["cells_read"] = static_cast<double>(counter.cells);
        state.counters["next_file_ok"] = next.withAt == 1 ? 1 : 0;
    }
    tsl::settings::useFile(QString());
}

void BM_RowsBomb(benchmark::State& state) {
    readBomb(state, "rows-bomb.ods");
}
void BM_LongTextBomb(benchmark::State& state) {
    readBomb(state, "long-text-bomb.ods");
}
void BM_SharedTextBomb(benchmark::State& state) {
    readBomb(state, "shared-text-bomb.xlsx");
}

BENCHMARK(BM_RowsBomb)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_LongTextBomb)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_SharedTextBomb)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--limit-mb=", 11) == 0) {
            limitMB = std::atoi(argv[i] + 11);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
