#pragma once

#include "sheets/ReadSink.h"
#include "sheets/SuiteError.h"
#include "sheets/workbook/BlockSizer.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The seam in front of the office suite. The real one speaks UNO to a LibreOffice
// process of our own; tests use an in-memory one.
namespace tsl {

class Sheet {
public:
    virtual ~Sheet() = default;
    // Last row / column of the used area (cursor from A1 expanded to its end).
    virtual int32_t GetEndRow() = 0;
    virtual int16_t GetEndColumn() = 0;
    // The sheet's name as the suite shows it on its tab.
    virtual QString name() = 0;
    // Texts of rows firstRow..lastRow and columns 0..lastColumn (all inclusive), row by
    // row, each as the suite displays it. A cell that holds no text may come back empty.
    // out is replaced: it ends with (lastRow - firstRow + 1) * (lastColumn + 1) entries.
    virtual void readBlock(int32_t firstRow, int32_t lastRow, int16_t lastColumn,
                           std::vector<QString>& out) = 0;
    // Read deep: the links and notes of the sheet's cells in reading order (a cell's links
    // before its note), and what the sheet holds beside its cells (shapes, then header and
    // footer). Only texts holding "@", each with its Place. None by default.
    virtual std::vector<CellText> cellExtras() { return {}; }
    virtual std::vector<CellText> sheetExtras() { return {}; }
};

class Document {
public:
    virtual ~Document() = default;
    virtual int32_t sheetCount() = 0;
    virtual std::unique_ptr<Sheet> sheet(int32_t index) = 0;
    // Discards the document unsaved.
    virtual void close() = 0;
    // After reading: empty when the suite read the file whole, else what it could not read
    // (a damaged file it repaired or read only in part).
    virtual QString readProblem() { return {}; }
};

class Desktop {
public:
    virtual ~Desktop() = default;
    // Loads the file at a local path hidden, read-only, with macros and links off.
    virtual std::unique_ptr<Document> openHidden(const QString& path) = 0;
};

// A live connection's service manager.
class ServiceManager {
public:
    virtual ~ServiceManager() = default;
    virtual std::unique_ptr<Desktop> createDesktop() = 0;
};

class OfficeSuite {
public:
    virtual ~OfficeSuite() = default;
    // Reaches the suite (starting it on first use) and hands out its service manager.
    virtual std::unique_ptr<ServiceManager> connect() = 0;
    // Ends the suite process if we started one. Safe to call at any time, more than once.
    virtual void shutdown() = 0;
    // The program is ending: ends the suite process now, from any thread, so that a call in
    // progress on another thread returns at once (failing), and starts none from then on.
    // The owning thread still calls shutdown() afterwards.
    virtual void abort() noexcept {}
    // Ends the suite process now, from any thread, so that a call in progress fails at once,
    // yet, unlike abort(), the next file starts a fresh one. The owning thread calls
    // shutdown() before its next file, so that it never meets the dying process.
    virtual void interrupt() noexcept {}

    // Reads one file, handing its sheets and cell texts to sink in the run's order, and
    // closes it. Throws ReadFailure (with the failing step's label) or ReadStopped.
    // The default goes through the calls above, one block of rows at a time.
    virtual void readFile(const QString& path, ReadSink& sink);
};

}  // namespace tsl
