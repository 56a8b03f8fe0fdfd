#pragma once

#include "cli/Progress.h"
#include "extraction/ExtractionRun.h"

#include <cstdio>
#include <memory>

// What a file run tells on standard error besides error reports: the --stats lines and the
// progress line on a terminal.
namespace tsl::cli {

struct RunTotals {
    int files = 0;
    int failed = 0;
    int64_t sheets = 0;
    int64_t cellsRead = 0;
    int64_t found = 0;
    int64_t added = 0;

    void add(const FileSummary& s);
};

// "3/10 /data/a.ods: sheets 2, cells 1534, found 12, new 9, 0.41 s" (failed files say so).
QString fileStatsLine(const FileSummary& s, int wholeCount);
// "total: files 10, failed 1, sheets 18, cells 20345, found 110, new 87, 5.03 s"
QString totalStatsLine(const RunTotals& t, double seconds);
// "12 international addresses skipped; --international reads them"
QString internationalSkippedLine(int64_t count);

class RunMonitor {
public:
    // stats: where the --stats lines go, or nullptr; progress: the terminal's line, or null.
    RunMonitor(std::FILE* stats, std::unique_ptr<Progress> progress, Progress::Clock clock = {});

    void runStarted(int files);
    void addressWritten();
    // wholeCount: the length of the whole list, that positions refer to.
    void fileFinished(const FileSummary& summary, int wholeCount);
    // How many distinct international addresses the run passed over (without
    // --international): said once, after the total line, when there were any.
    void internationalSkipped(int64_t count) { internationalSkipped_ = count; }
    // The total line (marked when the run was stopped before its end).
    void runEnded(bool stopped);
    // Erases the progress line before something else is written on its terminal.
    void clearLine();

private:
    std::FILE* stats_;
    std::unique_ptr<Progress> progress_;
    Progress::Clock clock_;
    double start_ = 0;
    int files_ = 0;
    int64_t written_ = 0;
    int64_t internationalSkipped_ = 0;
    RunTotals totals_;
};

}  // namespace tsl::cli
