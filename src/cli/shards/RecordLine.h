#pragma once

#include "extraction/ExtractionRun.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>

// One address record of a jsonl output, read in place: a merge reads every line of every
// shard twice, so the line is checked without building anything, and only what is kept is
// decoded.
namespace tsl::cli {

// A JSON string value: its bytes between the quotes, as they stand in the line.
struct JsonText {
    QByteArrayView raw;
    bool escaped = false;  // holds a backslash escape

    QString decode() const;
};

struct RecordLine {
    JsonText address;
    JsonText path;
    JsonText sheetName;
    int32_t file = 0;    // from 1
    int32_t sheet = 0;   // from 1
    int32_t row = 0;     // from 1; 0 where the address stands in no cell
    int32_t column = 0;  // from 1; 0 likewise
    Place place = Place::Cell;

    // The place as FoundAt gives it (0-based sheet, row and column; -1 for no cell).
    FoundAt where() const;
};

// A line as an address record (one JSON object, valid UTF-8, with "address", "file", "path",
// "sheet", "sheet_name", "row", "column" and optionally "where"); false for anything else.
bool readRecordLine(QByteArrayView line, RecordLine& record);

// The key a merge compares addresses by, as bytes: the scanner's seen key (A to Z lowered;
// an address beyond ASCII case-folded whole) in UTF-8. out is overwritten.
void addressKey(const JsonText& address, QByteArray& out);

}  // namespace tsl::cli
