/*
 * Turns each found address and its place into bytes in one of four formats and passes them to a
 * RecordSink. makeRecordWriter picks the writer; the caller then calls begin, record once per
 * address, and end. The csv and jsonl writers delegate to csvRecord and jsonlRecord. These shift
 * the 0-based sheet, row and column to 1-based, and leave the cell fields empty when the place is
 * not a cell.
 */
#include "results/RecordWriter.h"

#include "common/CellName.h"
#include "common/FileNames.h"
#include "extraction/PlaceName.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tsl {

namespace {

// RFC 4180: a field holding a comma, a quote or a line break is quoted, quotes doubled. A path
// is its bytes as they are (a name that is not UTF-8 stays byte for byte what it is).
QByteArray csvField(QByteArray bytes) {
    // For example, a"b becomes "a""b", and a,b becomes "a,b".
    if (bytes.contains(',') || bytes.contains('"') || bytes.contains('\r') ||
        bytes.contains('\n')) {
        bytes.replace('"', "\"\"");
        bytes = '"' + bytes + '"';
    }
    return bytes;
}

QByteArray csvField(const QString& text) {
    return csvField(text.toUtf8());
}

QByteArray number(int64_t n) {
    return QByteArray::number(static_cast<qlonglong>(n));
}

// A header, a footer or a shape anchored to the page stands in no cell.
bool inCell(const FoundAt& where) {
    // Any negative row or column marks such a place.
    return where.row >= 0 && where.column >= 0;
}

class LinesWriter final : public RecordWriter {
public:
    explicit LinesWriter(RecordSink& out) : out_(out) {}
    void record(const QString& address, const FoundAt&) override {
        out_.write(address.toUtf8() + '\n');
    }

private:
    RecordSink& out_;
};

// The one line grows with each address and is ended once, at the end.
class CommaWriter final : public RecordWriter {
public:
    explicit CommaWriter(RecordSink& out) : out_(out) {}
    void record(const QString& address, const FoundAt&) override {
        // Only the first address goes out without a leading comma.
        out_.write(started_ ? ',' + address.toUtf8() : address.toUtf8());
        started_ = true;
    }
    void end() override {
        // With no address nothing is written at all, not even the line end.
        if (started_) {
            out_.write("\n");
        }
    }

private:
    RecordSink& out_;
    bool started_ = false;
};

class CsvWriter final : public RecordWriter {
public:
    explicit CsvWriter(RecordSink& out) : out_(out) {}
    // The header goes out even when no record follows.
    void begin() override { out_.write(csvHeader()); }
    void record(const QString& address, const FoundAt& where) override {
        out_.write(csvRecord(address, where));
    }

private:
    RecordSink& out_;
};

class JsonlWriter final : public RecordWriter {
public:
    explicit JsonlWriter(RecordSink& out) : out_(out) {}
    void record(const QString& address, const FoundAt& where) override {
        out_.write(jsonlRecord(address, where));
    }

private:
    RecordSink& out_;
};

}  // namespace

QByteArray csvHeader() {
    return "address,file,path,sheet,sheet_name,cell,row,column,where\r\n";
}

QByteArray csvRecord(const QString& address, const FoundAt& where) {
    const bool cell = inCell(where);
    // Sums are taken in 64 bits so that adding 1 to the largest int cannot overflow. The path goes
    // through encodeFileName and then the byte overload of csvField. Outside a cell, ",," leaves
    // the cell, row and column fields empty, keeping nine fields per line.
    return csvField(address) + ',' + number(where.file) + ',' +
           csvField(encodeFileName(where.path)) + ',' + number(int64_t{where.sheet} + 1) + ',' +
           csvField(where.sheetName) + ',' +
           (cell ? cellName(where.row, where.column).toUtf8() + ',' +
                       number(int64_t{where.row} + 1) + ',' + number(int64_t{where.column} + 1)
                 : QByteArray(",,")) +
           ',' + placeName(where.place).toLatin1() + "\r\n";
}

QByteArray jsonlRecord(const QString& address, const FoundAt& where) {
    const bool cell = inCell(where);
    // Unlike the csv record, the path is kept as text. When the place is not a cell, the cell is
    // an empty string while row and column are JSON null.
    const QJsonObject o{
        {QStringLiteral("address"), address},
        {QStringLiteral("file"), where.file},
        {QStringLiteral("path"), where.path},
        {QStringLiteral("sheet"), static_cast<qint64>(where.sheet) + 1},
        {QStringLiteral("sheet_name"), where.sheetName},
        {QStringLiteral("cell"), cell ? cellName(where.row, where.column) : QString()},
        {QStringLiteral("row"),
         cell ? QJsonValue(static_cast<qint64>(where.row) + 1) : QJsonValue()},
        {QStringLiteral("column"),
         cell ? QJsonValue(static_cast<qint64>(where.column) + 1) : QJsonValue()},
        {QStringLiteral("where"), placeName(where.place)},
    };
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

std::unique_ptr<RecordWriter> makeRecordWriter(RecordFormat format, RecordSink& out) {
    switch (format) {
        case RecordFormat::Comma:
            return std::make_unique<CommaWriter>(out);
        case RecordFormat::Csv:
            return std::make_unique<CsvWriter>(out);
        case RecordFormat::Jsonl:
            return std::make_unique<JsonlWriter>(out);
        case RecordFormat::Lines:
            // Lines, and any value outside the four, get the line writer.
            break;
    }
    return std::make_unique<LinesWriter>(out);
}

}  // namespace tsl
