#include "cli/FileMode.h"

#include "cli/Output.h"
#include "extraction/ExtractionRun.h"
#include "sheets/IsInstalled.h"
#include "sheets/SuiteFactory.h"
#include "sheets/SuiteSignals.h"

#include <QStringList>

#include <cstdio>

#include <unistd.h>

namespace tsl::cli {

namespace {

// The run's host on a terminal: results are kept for printing at the end; progress goes
// to stderr only when a person is watching it.
class CliHost final : public RunHost {
  public:
    explicit CliHost(QStringList paths)
        : paths_(std::move(paths)), showProgress_(::isatty(STDERR_FILENO) == 1) {}

    int FileCount() override { return static_cast<int>(paths_.size()); }
    QString FileAt(int i) override { return paths_.at(i - 1); }
    void clearResults() override { results_.clear(); }
    void appendResult(const QString& address) override { results_.append(address); }
    void setBusy(bool) override {}
    void showMessage(const QString&) override {}
    void fileStarted(int i, int n, const QString& path) override {
        if (showProgress_) {
            std::fprintf(stderr, "file %d/%d: %s\n", i, n, path.toUtf8().constData());
            std::fflush(stderr);
        }
    }

    const QStringList& results() const { return results_; }

  private:
    QStringList paths_;
    QStringList results_;
    bool showProgress_;
};

}  // namespace

int runFileMode(const CliOptions& options) {
    // Interrupted or terminated: our suite goes down with us.
    installSuiteSignalHandlers();
    const auto suite = createOfficeSuite();
    if (!CheckOfficeSuite(*suite)) {
        suite->shutdown();
        std::fprintf(stderr, "%s\n", officeSuiteMissingMessage().toUtf8().constData());
        return kSuiteMissing;
    }
    CliHost host(options.paths);
    ExtractionRun run(*suite);
    run.start(host);
    suite->shutdown();
    printResults(host.results(), options.comma, stdout);
    return run.failedFiles() > 0 ? kSomeFileFailed : kOk;
}

}  // namespace tsl::cli
