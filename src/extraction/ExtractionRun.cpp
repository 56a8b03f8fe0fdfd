#include "extraction/ExtractionRun.h"

#include "common/ErrorReport.h"
#include "common/Resources.h"
#include "extraction/ExtractEmails.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace tsl {

namespace {

const QString kLocation = QStringLiteral("Form1.PushButton2_Click");

// Scans what the reader hands over and appends the new addresses, with where they were met.
class ScanningSink final : public ReadSink {
public:
    ScanningSink(RunHost& host, FileSummary& summary, ScanOptions options)
        : host_(host), summary_(summary), options_(options) {
        where_.file = summary.file;
        where_.path = summary.path;
    }

    void sheetStarted(int32_t index, const QString& name) override {
        ++summary_.sheets;
        where_.sheet = index;
        where_.sheetName = name;
    }

    void cellsRead(std::vector<CellText>& cells, int64_t cellCount) override {
        summary_.cellsRead += cellCount;
        const LetUiThrough letThrough = [this] {
            host_.letUiThrough();
            if (host_.ending()) {
                throw ReadStopped{};
            }
        };
        int line = 140;
        try {
            for (const CellText& cell : cells) {
                line = 142;
                const QStringList found =
                    ExtractEmailToArray(cell.text, letThrough, &summary_.found, options_);
                line = 144;
                where_.row = cell.row;
                where_.column = cell.column;
                where_.place = cell.place;
                for (const QString& address : found) {
                    line = 146;
                    ++summary_.added;
                    host_.appendResultAt(address, where_);
                }
            }
        } catch (const ReadStopped&) {
            throw;
        } catch (...) {
            throw ReadFailure(line, describeCurrentException());
        }
    }

    bool stopRequested() override { return host_.ending(); }

private:
    RunHost& host_;
    FileSummary& summary_;
    const ScanOptions options_;
    FoundAt where_;
};

using Clock = std::chrono::steady_clock;

// The time spent on a file: reading it and scanning it, together. Its reading may have begun,
// and even ended, before the run came to it; a file that timed out was read at least as long
// as the bound its message names, and so its line says no less.
double secondsSpent(Clock::time_point runFrom, Clock::time_point runTo,
                    const ReadAhead::ReadingTime& reading) {
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    if (!reading.from) {
        return seconds(runTo - runFrom);
    }
    const Clock::time_point readFrom = *reading.from;
    const Clock::time_point readTo = reading.to.value_or(runTo);
    if (readTo < runFrom) {  // read whole before the run came to it
        return seconds(readTo - readFrom) + seconds(runTo - runFrom);
    }
    return seconds(std::max(runTo, readTo) - std::min(runFrom, readFrom));
}

}  // namespace

ExtractionRun::ExtractionRun(OfficeSuite& suite)
    : ownPool_(std::make_unique<SuitePool>(suite)), suites_(*ownPool_) {}

ExtractionRun::ExtractionRun(SuitePool& suites) : suites_(suites) {}

ExtractionRun::~ExtractionRun() = default;

void ExtractionRun::start(RunHost& host) {
    if (isExtracting_) {  // 102
        return;
    }
    if (host.ending()) {
        return;
    }
    isExtracting_ = true;  // 104
    failedFiles_ = 0;
    internationalSkipped_ = 0;
    Trap trap(kLocation);
    int n = 0;
    trap.step(106, [&] { n = host.FileCount(); });
    if (n <= 0) {
        trap.step(166, [&] { host.showMessage(QStringLiteral("No files added.")); });
        isExtracting_ = false;  // 168
        return;
    }
    trap.step(108, [&] { host.setBusy(true); });
    trap.step(110, [&] { host.clearResults(); });
    renewSeenAddresses();  // 112
    outOfResources_ = false;
    try {
        readAll(host, n);
    } catch (const ReadStopped&) {
        // The program is ending: no message, no pointer change, nothing more from the host.
        internationalSkipped_ = seenAddresses().skippedInternational();
        renewSeenAddresses();
        isExtracting_ = false;
        return;
    } catch (...) {
        if (!outOfResourcesInFlight()) {
            throw;
        }
        // Every file after would fail alike: one report, and the run ends without "Done.".
        outOfResources_ = true;
        const QString why = describeOutOfResources();
        internationalSkipped_ = seenAddresses().skippedInternational();
        renewSeenAddresses();
        trap.fail(114, why);
        trap.step(162, [&] { host.setBusy(false); });
        isExtracting_ = false;
        return;
    }
    internationalSkipped_ = seenAddresses().skippedInternational();
    renewSeenAddresses();  // 160
    trap.step(162, [&] { host.setBusy(false); });
    trap.step(164, [&] { host.showMessage(QStringLiteral("Done.")); });
    isExtracting_ = false;  // 168
}

void ExtractionRun::readAll(RunHost& host, int n) {
    // Declared out here so that an ending can end the suites before waiting for the threads.
    std::optional<ReadAhead> reader;
    try {
        reader.emplace(
            suites_, n, [&host](int i) { return host.FileAt(i); }, limits_, deep_,
            suitesEndAfterRun_);
        for (int i = 1; i <= n; ++i) {  // 114
            if (host.ending()) {
                throw ReadStopped{};
            }
            processFile(host, *reader, i, n);
        }
    } catch (const ReadStopped&) {
        // A load in progress would hold the reading threads: end the suites first.
        suites_.abort();
        reader.reset();
        suites_.shutdown();
        throw;
    }
}

void ExtractionRun::processFile(RunHost& host, ReadAhead& reader, int i, int n) {
    const Clock::time_point runFrom = Clock::now();
    FileSummary summary;
    summary.file = i;
    int line = 116;  // a failure before the reader starts is the path's own step
    QString description;
    const ReadAhead::WhileWaiting whileWaiting = [&host] {
        host.whileWaiting();
        if (host.ending()) {
            throw ReadStopped{};
        }
    };
    try {
        summary.path = reader.path(i);
        host.fileStarted(i, n, summary.path);
        ScanningSink sink(host, summary, ScanOptions{international_});
        reader.take(i, sink, whileWaiting);
    } catch (const ReadStopped&) {
        throw;
    } catch (const ReadFailure& failure) {
        summary.failed = true;
        line = failure.line();
        description = describeCurrentException();
    } catch (...) {
        if (outOfResourcesInFlight()) {
            throw;  // the run's, not this file's
        }
        summary.failed = true;
        description = describeCurrentException();
    }
    const ReadAhead::ReadingTime reading = reader.readingTime(i);
    reader.release(i);
    summary.seconds = secondsSpent(runFrom, Clock::now(), reading);
    if (summary.failed) {
        ++failedFiles_;
        const QString shown = summary.path.isEmpty()
                                  ? description
                                  : summary.path + QStringLiteral(": ") + description;
        errorReporter().report(ErrorReport{shown, kLocation, line});
    }
    host.fileFinished(summary);
}

}  // namespace tsl
