/*
 * Runs an ExtractionRun over one shard of a file list and turns it into records, shard markers and
 * an exit status. CliRunHost shows the run only the shard's files, numbered from 1, maps each back
 * to its position in the whole list, writes addresses through the setup's writer and collects the
 * reasons of failed files. ReportTap copies each error report into the host before passing it on.
 * runWith fixes the order: writer begin, shard start, run, writer end, shard end, monitor, status.
 */
#include "cli/FileRun.h"

#include "cli/io/Messages.h"
#include "cli/shards/ShardRecords.h"
#include "common/ErrorReport.h"

namespace tsl::cli {

namespace {

// The run's host on a terminal: the file list is the shard's part of the whole list, each
// kept address is written at once, with the file's position in the whole list.
class CliRunHost final : public RunHost {
public:
    // positions_ holds the 1-based whole-list positions of the files this shard takes.
    explicit CliRunHost(const FileRunSetup& setup)
        : setup_(setup), positions_(shardPositions(setup.files.size(), setup.shard)) {}

    int FileCount() override { return static_cast<int>(positions_.size()); }
    // If positions_ is {2, 5, 8}, FileAt(2) returns files.at(4), the fifth file of the whole list.
    QString FileAt(int i) override { return setup_.files.at(positions_.at(i - 1) - 1); }
    void clearResults() override {}
    // An address without a place is written with a default FoundAt.
    void appendResult(const QString& address) override { appendResultAt(address, FoundAt{}); }
    void appendResultAt(const QString& address, const FoundAt& where) override {
        FoundAt whole = where;
        // The run numbers files within the shard; records carry the whole-list position instead.
        whole.file = wholePosition(where.file);
        setup_.writer->record(address, whole);
        ++addresses_;
        if (setup_.monitor) {
            setup_.monitor->addressWritten();
        }
    }
    void setBusy(bool) override {}
    void showMessage(const QString&) override {}
    void whileWaiting() override { betweenSteps(); }
    void fileStarted(int, int, const QString&) override { betweenSteps(); }
    // The run is told to end once output has failed or the stop flag is set.
    bool ending() const override {
        return setup_.output->failed() || (setup_.stop && setup_.stop->load());
    }
    void fileFinished(const FileSummary& summary) override {
        betweenSteps();
        ++filesDone_;
        // Each report of a failed file, as the run printed it.
        if (summary.failed) {
            // A failed file with no report still gets one reason, so every failed file is listed.
            if (reports_.isEmpty()) {
                reports_.append(summary.path + QStringLiteral(": could not be read"));
            }
            for (const QString& report : std::as_const(reports_)) {
                failed_.append(FailedFile{wholePosition(summary.file), report});
            }
        }
        // Cleared after every file, so reports made during a file that did not fail are not
        // carried into the next.
        reports_.clear();
        // No monitor line once the run is ending.
        if (setup_.monitor && !ending()) {
            FileSummary whole = summary;
            whole.file = wholePosition(summary.file);
            setup_.monitor->fileFinished(whole, static_cast<int>(setup_.files.size()));
        }
    }

    // What the run reported since the last file ended: the reasons of a failed file.
    void reported(const QString& description) { reports_.append(oneLine(description)); }
    ShardEnd shardEnd() const {
        ShardEnd end;
        end.shard = setup_.shard;
        end.filesRead = filesDone_;
        end.addresses = addresses_;
        end.failed = failed_;
        return end;
    }

    void betweenSteps() const {
        if (setup_.betweenSteps) {
            setup_.betweenSteps();
        }
    }

private:
    int wholePosition(int i) const {
        // Numbers outside 1..FileCount pass through unchanged.
        return i >= 1 && i <= positions_.size() ? positions_.at(i - 1) : i;
    }

    const FileRunSetup& setup_;
    QList<int> positions_;
    int filesDone_ = 0;
    int64_t addresses_ = 0;
    QStringList reports_;
    QList<FailedFile> failed_;
};

// Hands each report to the host as well as to the reporter in place.
class ReportTap final : public ErrorReporter {
public:
    explicit ReportTap(CliRunHost& host) : previous_(errorReporter()), host_(host) {
        setErrorReporter(this);
    }
    ~ReportTap() override { setErrorReporter(&previous_); }
    ReportTap(const ReportTap&) = delete;
    ReportTap& operator=(const ReportTap&) = delete;
    void report(const ErrorReport& r) override {
        host_.reported(r.description);
        // The reporter in place still receives every report.
        previous_.report(r);
    }

private:
    ErrorReporter& previous_;
    CliRunHost& host_;
};

int runWith(ExtractionRun& run, const FileRunSetup& setup) {
    CliRunHost host(setup);
    run.setDeepScan(setup.deep);
    run.setInternational(setup.international);
    // Made after the host, so it is destroyed first and restores the previous reporter while the
    // host still exists.
    ReportTap tap(host);
    setup.writer->begin();
    if (setup.shardRecords) {
        setup.output->write(shardStartRecord(shardStartOf(setup)));
    }
    if (setup.monitor) {
        setup.monitor->runStarted(host.FileCount());
    }
    // With no files the run is not started, but begin and end are still written.
    if (host.FileCount() > 0) {
        run.start(host);
    }
    // One more turn of the between-steps hook after the run's last step.
    host.betweenSteps();
    setup.writer->end();
    // Read once, so the shard end record and the monitor both go by the same answer.
    const bool stopped = setup.stop && setup.stop->load();
    // Only a shard that read every one of its files says so.
    if (setup.shardRecords && !stopped && !setup.output->failed() &&
        host.shardEnd().filesRead == host.FileCount()) {
        setup.output->write(shardEndRecord(host.shardEnd()));
    }
    if (setup.monitor) {
        setup.monitor->internationalSkipped(run.internationalSkipped());
        setup.monitor->runEnded(stopped || setup.output->failed());
    }
    // A write failure outranks running out of resources, which outranks failed files.
    if (setup.output->failed()) {
        return kWriteFailed;
    }
    if (run.endedOutOfResources()) {
        return kOutOfResources;
    }
    return run.failedFiles() > 0 ? kSomeFileFailed : kOk;
}

}  // namespace

ShardStart shardStartOf(const FileRunSetup& setup) {
    ShardStart start;
    start.shard = setup.shard;
    start.files = static_cast<int>(setup.files.size());
    start.list = listDigest(setup.files);
    start.make.deep = setup.deep;
    start.make.international = setup.international;
    start.make.kinds = ShardMake::readKinds(setup.kinds);
    return start;
}

int runFiles(const FileRunSetup& setup, OfficeSuite& suite) {
    ExtractionRun run(suite);
    return runWith(run, setup);
}

int runFiles(const FileRunSetup& setup, SuitePool& suites) {
    ExtractionRun run(suites);
    // Only the pool version asks the run to end its suites after the run.
    run.suitesEndAfterRun();
    return runWith(run, setup);
}

}  // namespace tsl::cli
