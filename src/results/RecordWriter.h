#pragma once

#include "extraction/ExtractionRun.h"

#include <QByteArray>
#include <QString>

#include <memory>

// The found addresses in one of the output formats, each written as soon as it is given: the
// command line's output, and the window's "Save with where found".
namespace tsl {

enum class RecordFormat { Lines, Comma, Csv, Jsonl };

// Where the records go: all of the bytes, or false (and nothing more from then on).
class RecordSink {
public:
    virtual ~RecordSink() = default;
    virtual bool write(const QByteArray& bytes) = 0;
};

class RecordWriter {
public:
    virtual ~RecordWriter() = default;
    // Before the first record (the csv header).
    virtual void begin() {}
    // One kept address and where it was first found (0-based sheet, row and column).
    virtual void record(const QString& address, const FoundAt& where) = 0;
    // After the last record, also when the run was stopped: nothing is left half-written.
    virtual void end() {}
};

std::unique_ptr<RecordWriter> makeRecordWriter(RecordFormat format, RecordSink& out);

// The csv header and one csv record, CRLF-ended; the jsonl object, LF-ended.
QByteArray csvHeader();
QByteArray csvRecord(const QString& address, const FoundAt& where);
QByteArray jsonlRecord(const QString& address, const FoundAt& where);

}  // namespace tsl

// The names the command line has always used for them.
namespace tsl::cli {
using tsl::csvHeader;
using tsl::csvRecord;
using tsl::jsonlRecord;
using tsl::makeRecordWriter;
using tsl::RecordWriter;
}  // namespace tsl::cli
