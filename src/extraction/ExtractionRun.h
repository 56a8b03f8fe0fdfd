#pragma once

#include "sheets/OfficeSuite.h"

#include <QString>

#include <cstdint>

// "Start Extracting": every cell of every sheet of every listed file through the scanner.
namespace tsl {

// Where an address was first met in a run.
struct FoundAt {
    int file = 0;  // position in the file list, from 1
    QString path;
    int32_t sheet = 0;  // from 0, in the suite's order
    QString sheetName;
    int32_t row = 0;  // from 0
    int32_t column = 0;
};

// What one file gave, for a front end that reports it.
struct FileSummary {
    int file = 0;  // position in the file list, from 1
    QString path;
    int32_t sheets = 0;     // sheets begun
    int64_t cellsRead = 0;  // cells handed over by the suite
    int64_t found = 0;      // valid addresses met, counting repeats
    int64_t added = 0;      // of those, new to the run
    double seconds = 0;     // from the start of the file to its end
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

    explicit ExtractionRun(OfficeSuite& suite) : suite_(suite) {}
    // The click handler. Ignored while a run is going on. A failing file gets one error
    // report (location "Form1.PushButton2_Click", the failing step's label) and the run
    // goes on with the next file.
    void start(RunHost& host);
    bool IsExtracting() const { return isExtracting_; }
    // Number of files that failed in the last run.
    int failedFiles() const { return failedFiles_; }

private:
    void processFile(RunHost& host, int i, int n);

    OfficeSuite& suite_;
    bool isExtracting_ = false;
    int failedFiles_ = 0;
};

}  // namespace tsl
