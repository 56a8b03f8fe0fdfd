#include "cli/FileRun.h"

namespace tsl::cli {

namespace {

// The run's host on a terminal: the file list is the shard's part of the whole list, each
// kept address is written at once, with the file's position in the whole list.
class CliRunHost final : public RunHost {
public:
    explicit CliRunHost(const FileRunSetup& setup)
        : setup_(setup), positions_(shardPositions(setup.files.size(), setup.shard)) {}

    int FileCount() override { return static_cast<int>(positions_.size()); }
    QString FileAt(int i) override { return setup_.files.at(positions_.at(i - 1) - 1); }
    void clearResults() override {}
    void appendResult(const QString& address) override { appendResultAt(address, FoundAt{}); }
    void appendResultAt(const QString& address, const FoundAt& where) override {
        FoundAt whole = where;
        whole.file = wholePosition(where.file);
        setup_.writer->record(address, whole);
        if (setup_.monitor) {
            setup_.monitor->addressWritten();
        }
    }
    void setBusy(bool) override {}
    void showMessage(const QString&) override {}
    bool ending() const override {
        return setup_.output->failed() || (setup_.stop && setup_.stop->load());
    }
    void fileFinished(const FileSummary& summary) override {
        if (setup_.monitor && !ending()) {
            FileSummary whole = summary;
            whole.file = wholePosition(summary.file);
            setup_.monitor->fileFinished(whole, static_cast<int>(setup_.files.size()));
        }
    }

private:
    int wholePosition(int i) const {
        return i >= 1 && i <= positions_.size() ? positions_.at(i - 1) : i;
    }

    const FileRunSetup& setup_;
    QList<int> positions_;
};

}  // namespace

QList<int> shardPositions(int count, const Shard& shard) {
    QList<int> positions;
    for (int p = shard.index; p <= count; p += shard.count) {
        positions.append(p);
    }
    return positions;
}

namespace {

int runWith(ExtractionRun& run, const FileRunSetup& setup) {
    CliRunHost host(setup);
    run.setDeepScan(setup.deep);
    setup.writer->begin();
    if (setup.monitor) {
        setup.monitor->runStarted(host.FileCount());
    }
    if (host.FileCount() > 0) {
        run.start(host);
    }
    setup.writer->end();
    const bool stopped = setup.stop && setup.stop->load();
    if (setup.monitor) {
        setup.monitor->runEnded(stopped || setup.output->failed());
    }
    if (setup.output->failed()) {
        return kWriteFailed;
    }
    return run.failedFiles() > 0 ? kSomeFileFailed : kOk;
}

}  // namespace

int runFiles(const FileRunSetup& setup, OfficeSuite& suite) {
    ExtractionRun run(suite);
    return runWith(run, setup);
}

int runFiles(const FileRunSetup& setup, SuitePool& suites) {
    ExtractionRun run(suites);
    run.suitesEndAfterRun();
    return runWith(run, setup);
}

}  // namespace tsl::cli
