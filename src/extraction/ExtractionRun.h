#pragma once

#include "extraction/ReadAhead.h"
#include "sheets/OfficeSuite.h"
#include "sheets/SuitePool.h"

#include <QString>

#include <cstdint>
#include <memory>

// "Start Extracting": every cell of every sheet of every listed file through the scanner.
namespace tsl {

// Where an address was first met in a run.
struct FoundAt {
    int file = 0;  // position in the file list, from 1
    QString path;
    int32_t sheet = 0;  // from 0, in the suite's order
    QString sheetName;
    int32_t row = 0;  // from 0; -1 (and column -1) where it stands in no cell
    int32_t column = 0;
    Place place = Place::Cell;
};

// What one file gave, for a front end that reports it.
struct FileSummary {
    int file = 0;  // position in the file list, from 1
    QString path;
    int32_t sheets = 0;     // sheets begun
    int64_t cellsRead = 0;  // cells handed over by the suite
    int64_t found = 0;      // valid addresses met, counting repeats
    int64_t added = 0;      // of those, new to the run
    double seconds = 0;     // spent reading and scanning it (its reading may begin ahead)
    bool failed = false;
};

// What the run needs from whoever starts it (the window, the command-line tool, tests).
class RunHost {
public:
    virtual ~RunHost() = default;
    virtual int FileCount() = 0;
    virtual QString FileAt(int i) = 0;  // 1-based
    virtual void clearResults() = 0;
    virtual void appendResult(const QString& address) = 0;
    // The run appends through this one; a host that shows where addresses came from
    // overrides it.
    virtual void appendResultAt(const QString& address, const FoundAt& /*where*/) {
        appendResult(address);
    }
    virtual void setBusy(bool busy) = 0;
    virtual void showMessage(const QString& text) = 0;  // "No files added." / "Done."
    // Lets the user interface process pending events (called before each candidate).
    virtual void letUiThrough() {}
    // Called at a bounded rate (ReadAhead::kWaitSlice) while the run waits for the suites,
    // so that a window can let its events through then too.
    virtual void whileWaiting() {}
    // True once the program is ending: the run stops where it is, silently.
    virtual bool ending() const { return false; }
    // Progress for a front end that wants it: file i of n is about to be read.
    virtual void fileStarted(int /*i*/, int /*n*/, const QString& /*path*/) {}
    // File summary.file is done (read, or failed and reported).
    virtual void fileFinished(const FileSummary& /*summary*/) {}
};

class ExtractionRun {
public:
    // A block read from the suite never holds more cells than this.
    static constexpr int64_t kMaxBlockCells = tsl::kMaxBlockCells;

    // Reads with this one suite, which the caller keeps.
    explicit ExtractionRun(OfficeSuite& suite);
    // Reads with every suite of the pool, side by side.
    explicit ExtractionRun(SuitePool& suites);
    ~ExtractionRun();

    // The click handler. Ignored while a run is going on. A failing file gets one error
    // report (location "Form1.PushButton2_Click", the failing step's label) and the run
    // goes on with the next file. Files are read ahead of the scanning, but what the host
    // sees (results, their order, reports, summaries) is that of reading one file at a time.
    // When the host is ending, the run stops and the suites are ended with it.
    void start(RunHost& host);
    bool IsExtracting() const { return isExtracting_; }
    // Number of files that failed in the last run.
    int failedFiles() const { return failedFiles_; }
    // The last run ended early because the system refused it a thread, a process or a
    // descriptor (reported once, at line 114).
    bool endedOutOfResources() const { return outOfResources_; }
    // The suites are ended right after the run: the last documents need no closing.
    void suitesEndAfterRun() { suitesEndAfterRun_ = true; }
    // How far reading may run ahead of the scanning (files, bytes held).
    void setReadAheadLimits(const ReadAheadLimits& limits) { limits_ = limits; }
    // Also links, notes, shapes, headers and footers (off by default).
    void setDeepScan(bool deep) { deep_ = deep; }
    // Also addresses with letters beyond ASCII, compared by case folding (off by default).
    void setInternational(bool international) { international_ = international; }
    // How many distinct international addresses the last run passed over for want of that
    // option (0 with it on).
    qsizetype internationalSkipped() const { return internationalSkipped_; }

private:
    void readAll(RunHost& host, int n);
    void processFile(RunHost& host, ReadAhead& reader, int i, int n);

    std::unique_ptr<SuitePool> ownPool_;
    SuitePool& suites_;
    bool isExtracting_ = false;
    bool suitesEndAfterRun_ = false;
    bool deep_ = false;
    bool international_ = false;
    qsizetype internationalSkipped_ = 0;
    ReadAheadLimits limits_;
    int failedFiles_ = 0;
    bool outOfResources_ = false;
};

}  // namespace tsl
