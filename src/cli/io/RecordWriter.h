#pragma once

#include "cli/io/Output.h"
#include "cli/options/CliOptions.h"
#include "extraction/ExtractionRun.h"

#include <memory>

// The found addresses in one of the output formats, each written as soon as it is given.
namespace tsl::cli {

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

std::unique_ptr<RecordWriter> makeRecordWriter(Format format, Output& out);

// The csv header and one csv record, CRLF-ended; the jsonl object, LF-ended.
QByteArray csvHeader();
QByteArray csvRecord(const QString& address, const FoundAt& where);
QByteArray jsonlRecord(const QString& address, const FoundAt& where);

}  // namespace tsl::cli
