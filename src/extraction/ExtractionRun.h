#pragma once

#include "sheets/OfficeSuite.h"

#include <QString>

#include <cstdint>

// "Start Extracting": every cell of every sheet of every listed file through the scanner.
namespace tsl {

// What the run needs from whoever starts it (the window, the command-line tool, tests).
class RunHost {
public:
    virtual ~RunHost() = default;
    virtual int FileCount() = 0;
    virtual QString FileAt(int i) = 0;  // 1-based
    virtual void clearResults() = 0;
    virtual void appendResult(const QString& address) = 0;
    virtual void setBusy(bool busy) = 0;
    virtual void showMessage(const QString& text) = 0;  // "No files added." / "Done."
    // Lets the user interface process pending events (called before each candidate).
    virtual void letUiThrough() {}
    // True once the program is ending: the run stops where it is, silently.
    virtual bool ending() const { return false; }
    // Progress for a front end that wants it: file i of n is about to be read.
    virtual void fileStarted(int /*i*/, int /*n*/, const QString& /*path*/) {}
};

class ExtractionRun {
public:
    // A block read from the suite never holds more cells than this.
    static constexpr int64_t kMaxBlockCells = 100000;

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
