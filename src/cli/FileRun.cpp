#include "cli/FileRun.h"

#include "cli/Output.h"
#include "extraction/ExtractionRun.h"

namespace tsl::cli {

namespace {

// The run's host on a terminal: the file list is the arguments, the results are printed.
class CliRunHost final : public RunHost {
public:
    CliRunHost(const QStringList& paths, std::FILE* progress, const std::atomic<bool>* stop)
        : paths_(paths), progress_(progress), stop_(stop) {}

    int FileCount() override { return static_cast<int>(paths_.size()); }
    QString FileAt(int i) override { return paths_.at(i - 1); }
    void clearResults() override { results_.clear(); }
    void appendResult(const QString& address) override { results_.append(address); }
    void setBusy(bool) override {}
    void showMessage(const QString&) override {}
    bool ending() const override { return stop_ && stop_->load(); }
    void fileStarted(int i, int n, const QString& path) override {
        if (progress_) {
            std::fprintf(progress_, "file %d of %d: %s\n", i, n, path.toUtf8().constData());
            std::fflush(progress_);
        }
    }
    const QStringList& results() const { return results_; }

private:
    const QStringList& paths_;
    std::FILE* progress_;
    const std::atomic<bool>* stop_;
    QStringList results_;
};

}  // namespace

namespace {

int runWith(ExtractionRun& run, const CliOptions& options, std::FILE* out, std::FILE* progress,
            const std::atomic<bool>* stop) {
    CliRunHost host(options.paths, progress, stop);
    run.start(host);
    printResults(host.results(), options.comma, out);
    return run.failedFiles() > 0 ? kSomeFileFailed : kOk;
}

}  // namespace

int runFiles(const CliOptions& options, OfficeSuite& suite, std::FILE* out, std::FILE* progress,
             const std::atomic<bool>* stop) {
    ExtractionRun run(suite);
    return runWith(run, options, out, progress, stop);
}

int runFiles(const CliOptions& options, SuitePool& suites, std::FILE* out, std::FILE* progress,
             const std::atomic<bool>* stop) {
    ExtractionRun run(suites);
    run.suitesEndAfterRun();
    return runWith(run, options, out, progress, stop);
}

}  // namespace tsl::cli
