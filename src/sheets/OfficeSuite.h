#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

// The seam in front of the office suite. The real one speaks UNO to a LibreOffice
// process of our own; tests use an in-memory one.
namespace tsl {

// Any failing call into the suite. A dead connection or a file that cannot be loaded
// shows up as one of these.
class SuiteError : public std::runtime_error {
public:
    explicit SuiteError(const QString& description)
        : std::runtime_error(description.toStdString()) {}
};

class Sheet {
public:
    virtual ~Sheet() = default;
    // Last row / column of the used area (cursor from A1 expanded to its end).
    virtual int32_t GetEndRow() = 0;
    virtual int16_t GetEndColumn() = 0;
    // Texts of rows firstRow..lastRow and columns 0..lastColumn (all inclusive), row by
    // row, each as the suite displays it. A cell that holds no text may come back empty.
    // out is replaced: it ends with (lastRow - firstRow + 1) * (lastColumn + 1) entries.
    virtual void readBlock(int32_t firstRow, int32_t lastRow, int16_t lastColumn,
                           std::vector<QString>& out) = 0;
};

class Document {
public:
    virtual ~Document() = default;
    virtual int32_t sheetCount() = 0;
    virtual std::unique_ptr<Sheet> sheet(int32_t index) = 0;
    // Discards the document unsaved.
    virtual void close() = 0;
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
};

}  // namespace tsl
