// The output formats: each record written whole, csv quoted as RFC 4180 asks, jsonl one
// object per line with every field.
#include "results/RecordWriter.h"
#include "support/QtPrinters.h"

#include "CapturedOutput.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using tsl::FoundAt;
using Format = tsl::RecordFormat;

// Sheet, row and column are counted from zero here; the written formats show them counted from
// one.
FoundAt at(int file, const QString& path, int sheet, const QString& sheetName, int row,
           int column) {
    FoundAt w;
    w.file = file;
    w.path = path;
    w.sheet = sheet;
    w.sheetName = sheetName;
    w.row = row;
    w.column = column;
    return w;
}

// Drives a writer in the order begin, record, end, and returns all it wrote; the second record is
// left out when twoRecords is false.
std::string written(Format format, bool twoRecords = true) {
    tsl::test::CapturedOutput captured;
    const auto writer = tsl::cli::makeRecordWriter(format, captured.output());
    writer->begin();
    writer->record("a@example.com", at(1, "/d/a.ods", 0, "S", 0, 0));
    if (twoRecords) {
        // Zero-based sheet 1, row 4, column 27 become sheet 2, row 5, column 28; column 28 is AB,
        // since A to Z take 26 and AA is the 27th.
        writer->record("b@example.com", at(2, "/d/b.ods", 1, "T", 4, 27));
    }
    writer->end();
    return captured.text();
}

TEST(RecordWriter, EveryFormatGivesTheSameAddressesInOrder) {
    EXPECT_EQ(written(Format::Lines), "a@example.com\nb@example.com\n");
    // Comma joins the addresses with commas on one line and ends it with a single line feed, even
    // for one address.
    EXPECT_EQ(written(Format::Comma), "a@example.com,b@example.com\n");
    EXPECT_EQ(written(Format::Comma, false), "a@example.com\n");
    // Csv starts with a header and ends every line, header included, with CRLF; where is always
    // cell for these records.
    EXPECT_EQ(written(Format::Csv),
              "address,file,path,sheet,sheet_name,cell,row,column,where\r\n"
              "a@example.com,1,/d/a.ods,1,S,A1,1,1,cell\r\n"
              "b@example.com,2,/d/b.ods,2,T,AB5,5,28,cell\r\n");
    // Only the second jsonl line is decoded, enough to show the records come in the order they
    // were given.
    const QList<QByteArray> lines = QByteArray::fromStdString(written(Format::Jsonl)).split('\n');
    ASSERT_EQ(lines.size(), 3);  // two records and the empty rest after the last line feed
    EXPECT_TRUE(lines[2].isEmpty());
    EXPECT_EQ(QJsonDocument::fromJson(lines[1]).object().value("address").toString(),
              "b@example.com");
}

// With no records, only Csv writes anything, its header, so an empty result is told apart by
// format.
TEST(RecordWriter, NothingFoundWritesNothingButTheCsvHeader) {
    for (const Format f : {Format::Lines, Format::Comma, Format::Jsonl, Format::Csv}) {
        tsl::test::CapturedOutput captured;
        const auto writer = tsl::cli::makeRecordWriter(f, captured.output());
        writer->begin();
        writer->end();
        EXPECT_EQ(
            captured.text(),
            f == Format::Csv ? "address,file,path,sheet,sheet_name,cell,row,column,where\r\n" : "");
    }
}

struct CsvCase {
    QString sheetName;
    QString path;
    // The whole line the writer must give, with its CRLF ending.
    QByteArray expected;  // the record, CRLF included
};

class CsvQuoting : public ::testing::TestWithParam<CsvCase> {};

// Every row uses file 3, sheet 0, row 9 and column 0, which come out as 3, 1, A10, 10 and 1; only
// the sheet name and path change.
TEST_P(CsvQuoting, QuotesOnlyWhatNeedsIt) {
    const CsvCase& c = GetParam();
    EXPECT_EQ(tsl::cli::csvRecord("x@example.com", at(3, c.path, 0, c.sheetName, 9, 0)),
              c.expected);
}

// A field is quoted only when it holds a comma, a double quote, a line feed or a carriage return,
// and an inner quote is doubled: Q1, "draft" becomes "Q1, ""draft""". Line breaks stay raw inside
// the quotes, while non-ASCII letters and apostrophes are left unquoted.
INSTANTIATE_TEST_SUITE_P(
    Table, CsvQuoting,
    ::testing::Values(
        CsvCase{"Plain", "/p.ods", "x@example.com,3,/p.ods,1,Plain,A10,10,1,cell\r\n"},
        CsvCase{"Q1, \"draft\"", "/p.ods",
                "x@example.com,3,/p.ods,1,\"Q1, \"\"draft\"\"\",A10,10,1,cell\r\n"},
        CsvCase{"two\nlines", "/a,b.ods",
                "x@example.com,3,\"/a,b.ods\",1,\"two\nlines\",A10,10,1,cell\r\n"},
        CsvCase{"cr\rhere", "/p.ods", "x@example.com,3,/p.ods,1,\"cr\rhere\",A10,10,1,cell\r\n"},
        CsvCase{QString::fromUtf8("Kontakte Ærø"), QString::fromUtf8("/Ærø 'x'.ods"),
                QString::fromUtf8("x@example.com,3,/Ærø 'x'.ods,1,Kontakte Ærø,A10,10,1,cell\r\n")
                    .toUtf8()}));

// Row 699 and column 701 become row 700 and column 702; column 702 is ZZ, since 26 times 26 plus
// 26 is 702.
TEST(JsonlRecord, HoldsEveryFieldCountingFromOne) {
    const QByteArray line = tsl::cli::jsonlRecord(
        "Mia@Example.net", at(12, QString::fromUtf8("/d/Ærø \"q\".ods"), 2,
                              QString::fromUtf8("Kontakte \"Ærø\"\n"), 699, 701));
    ASSERT_TRUE(line.endsWith('\n'));
    EXPECT_EQ(line.count('\n'), 1);  // a line feed inside a name is escaped
    QJsonParseError error{};
    const QJsonObject o = QJsonDocument::fromJson(line, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    // Nine keys: address, file, path, sheet, sheet_name, cell, row, column and where.
    EXPECT_EQ(o.size(), 9);
    // The address is kept as given, capitals included.
    EXPECT_EQ(o.value("address").toString(), "Mia@Example.net");
    EXPECT_EQ(o.value("where").toString(), "cell");
    EXPECT_EQ(o.value("file").toInt(), 12);
    EXPECT_EQ(o.value("path").toString(), QString::fromUtf8("/d/Ærø \"q\".ods"));
    EXPECT_EQ(o.value("sheet").toInt(), 3);
    EXPECT_EQ(o.value("sheet_name").toString(), QString::fromUtf8("Kontakte \"Ærø\"\n"));
    EXPECT_EQ(o.value("cell").toString(), "ZZ700");
    EXPECT_EQ(o.value("row").toInt(), 700);
    EXPECT_EQ(o.value("column").toInt(), 702);
    // Non-ASCII stays readable UTF-8.
    EXPECT_TRUE(line.contains(QString::fromUtf8("Ærø").toUtf8()));
}

}  // namespace
