// Putting shard outputs back together.
#include "cli/shards/Merge.h"
#include "cli/shards/ShardRecords.h"
#include "results/RecordWriter.h"
#include "support/QtPrinters.h"

#include "CapturedOutput.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using tsl::FoundAt;
using tsl::cli::FoundRecord;

FoundRecord rec(const QString& address, int file, int row = 0, int column = 0) {
    FoundRecord r;
    r.address = address;
    r.where.file = file;
    r.where.path = QStringLiteral("/d/%1.ods").arg(file);
    r.where.sheetName = QStringLiteral("S");
    r.where.row = row;
    r.where.column = column;
    return r;
}

QStringList addresses(const QList<FoundRecord>& records) {
    QStringList out;
    for (const FoundRecord& r : records) {
        out << QStringLiteral("%1@%2").arg(r.address).arg(r.where.file);
    }
    return out;
}

TEST(ParseJsonlRecord, ReadsBackWhatTheWriterWrote) {
    FoundAt w;
    w.file = 7;
    w.path = QString::fromUtf8("/d/Ærø \"1\".ods");
    w.sheet = 2;
    w.sheetName = QString::fromUtf8("Q1, \"x\"");
    w.row = 41;
    w.column = 27;
    FoundRecord r;
    ASSERT_TRUE(tsl::cli::parseJsonlRecord(tsl::cli::jsonlRecord("Zoe@Example.com", w), r));
    EXPECT_EQ(r.address, "Zoe@Example.com");
    EXPECT_EQ(r.where.file, 7);
    EXPECT_EQ(r.where.path, w.path);
    EXPECT_EQ(r.where.sheet, 2);
    EXPECT_EQ(r.where.sheetName, w.sheetName);
    EXPECT_EQ(r.where.row, 41);
    EXPECT_EQ(r.where.column, 27);
}

class NotARecord : public ::testing::TestWithParam<const char*> {};

TEST_P(NotARecord, IsRefused) {
    FoundRecord r;
    EXPECT_FALSE(tsl::cli::parseJsonlRecord(GetParam(), r)) << GetParam();
}

const char* const kGood =
    R"({"address":"a@b.co","file":1,"path":"p","sheet":1,"sheet_name":"S","cell":"A1",)"
    R"("row":1,"column":1})";

INSTANTIATE_TEST_SUITE_P(
    Table, NotARecord,
    ::testing::Values(
        "a@b.co", "", "[1,2]", "{\"address\":\"a@b.co\"}",
        R"({"address":"","file":1,"path":"p","sheet":1,"sheet_name":"S","row":1,"column":1})",
        R"({"address":"a@b.co","file":0,"path":"p","sheet":1,"sheet_name":"S","row":1,"column":1})",
        R"({"address":"a@b.co","file":1.5,"path":"p","sheet":1,"sheet_name":"S","row":1,"column":1})",
        R"({"address":"a@b.co","file":"1","path":"p","sheet":1,"sheet_name":"S","row":1,"column":1})",
        R"({"address":"a@b.co","file":1,"path":"p","sheet":1,"sheet_name":"S","row":0,"column":1})",
        R"({"address":"a@b.co","file":1,"path":"p","sheet":1,"sheet_name":"S","row":1})",
        R"({"address":"a@b.co","file":1,"path":"p","sheet":1,"sheet_name":"S","row":1,"column":1e12})",
        R"({"address":"a@b.co","file":1,"path":"p","sheet":1,"sheet_name":"S","row":1,"column":1)",
        // where is one of the known places, and only a place off the cells may have no cell.
        R"({"address":"a@b.co","file":1,"path":"p","sheet":1,"sheet_name":"S","row":1,)"
        R"("column":1,"where":"roof"})",
        R"({"address":"a@b.co","file":1,"path":"p","sheet":1,"sheet_name":"S","row":null,)"
        R"("column":null,"where":"cell"})"));

// A header found by a deep run goes through a merge as it came.
TEST(ParseJsonlRecord, KeepsWhereAndAnEmptyCell) {
    tsl::FoundAt w;
    w.file = 2;
    w.path = "/d/b.ods";
    w.sheetName = "S";
    w.row = -1;
    w.column = -1;
    w.place = tsl::Place::Header;
    FoundRecord r;
    ASSERT_TRUE(tsl::cli::parseJsonlRecord(tsl::cli::jsonlRecord("h@example.com", w), r));
    EXPECT_EQ(r.where.place, tsl::Place::Header);
    EXPECT_EQ(r.where.row, -1);
    EXPECT_EQ(r.where.column, -1);
    EXPECT_EQ(tsl::cli::csvRecord(r.address, r.where),
              "h@example.com,2,/d/b.ods,1,S,,,,header\r\n");
    w.row = 4;
    w.column = 1;
    w.place = tsl::Place::Note;
    ASSERT_TRUE(tsl::cli::parseJsonlRecord(tsl::cli::jsonlRecord("n@example.com", w), r));
    EXPECT_EQ(tsl::cli::csvRecord(r.address, r.where),
              "n@example.com,2,/d/b.ods,1,S,B5,5,2,note\r\n");
}

TEST(ParseJsonlRecord, TheTableStartsFromAGoodLine) {
    FoundRecord r;
    EXPECT_TRUE(tsl::cli::parseJsonlRecord(kGood, r));
}

TEST(MergeRecords, OrdersByPositionAndKeepsEachAddressFirstMet) {
    // Shard 1 of 2 read files 1 and 3, shard 2 read files 2 and 4; given shard 2 first.
    const QList<FoundRecord> shard2{rec("ann@example.com", 2), rec("z@example.com", 2),
                                    rec("Bob@Example.org", 4), rec("b@example.com", 4)};
    const QList<FoundRecord> shard1{rec("Ann@Example.com", 1), rec("b@example.com", 1),
                                    rec("y@example.com", 3), rec("z@example.com", 3),
                                    rec("BOB@example.org", 3)};
    const QList<FoundRecord> merged = tsl::cli::mergeRecords(shard2 + shard1);
    EXPECT_EQ(addresses(merged),
              (QStringList{"Ann@Example.com@1", "b@example.com@1", "z@example.com@2",
                           "y@example.com@3", "BOB@example.org@3"}));
}

TEST(MergeRecords, KeepsEachFilesOwnOrderEvenAgainstCellOrder) {
    // Two addresses of one cell, and one whose place comes first but was met later: the
    // run's order within a file is kept, not re-sorted by cell.
    const QList<FoundRecord> merged = tsl::cli::mergeRecords(
        {rec("second@x.com", 1, 5, 5), rec("first@x.com", 1, 0, 0), rec("third@x.com", 1, 5, 5)});
    EXPECT_EQ(addresses(merged), (QStringList{"second@x.com@1", "first@x.com@1", "third@x.com@1"}));
}

TEST(MergeRecords, AnOverlappingInputAddsNothing) {
    const QList<FoundRecord> whole{rec("a@x.com", 1), rec("b@x.com", 2)};
    const QList<FoundRecord> shard{rec("B@x.com", 2)};
    EXPECT_EQ(addresses(tsl::cli::mergeRecords(whole + shard)),
              (QStringList{"a@x.com@1", "b@x.com@2"}));
}

TEST(RunMerge, ReportsUnreadableInputsAndBadLinesAndMergesTheRest) {
    QTemporaryDir dir;
    const QString one = dir.filePath("1.jsonl");
    const QString two = dir.filePath("2.jsonl");
    // Shards 1/2 (files 1 and 3) and 2/2 (file 2) of a list of three.
    const QString list = tsl::cli::listDigest({"/d/1.ods", "/d/2.ods", "/d/3.ods"});
    {
        QFile f(one);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(tsl::cli::shardStartRecord({{1, 2}, 3, list}));
        f.write(tsl::cli::jsonlRecord("c@x.com", rec("", 3).where));
        f.write("not json\n\n");
        f.write(tsl::cli::jsonlRecord("a@x.com", rec("", 1).where));
        f.write(tsl::cli::shardEndRecord({{1, 2}, 2, 2, {}}));
    }
    {
        QFile f(two);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(tsl::cli::shardStartRecord({{2, 2}, 3, list}));
        f.write(tsl::cli::jsonlRecord("b@x.com", rec("", 2).where));
        // The last line may lack its line feed.
        f.write(tsl::cli::shardEndRecord({{2, 2}, 1, 1, {}}).trimmed());
    }
    tsl::test::CapturedOutput captured;
    const auto writer = tsl::cli::makeRecordWriter(tsl::cli::Format::Lines, captured.output());
    tsl::cli::MergeSetup setup;
    setup.inputs = {one, dir.filePath("missing.jsonl"), two};
    setup.writer = writer.get();
    setup.output = &captured.output();
    EXPECT_EQ(tsl::cli::runMerge(setup), tsl::cli::kSomeFileFailed);
    EXPECT_EQ(captured.text(), "a@x.com\nb@x.com\nc@x.com\n");

    setup.inputs = {two, one};
    tsl::test::CapturedOutput again;
    const auto writer2 = tsl::cli::makeRecordWriter(tsl::cli::Format::Lines, again.output());
    setup.writer = writer2.get();
    setup.output = &again.output();
    {
        QFile f(one);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
    // An empty shard output (its machine was lost before it started) leaves shard 1 missing.
    EXPECT_EQ(tsl::cli::runMerge(setup), tsl::cli::kMergeIncomplete);
    EXPECT_EQ(again.text(), "");
}

}  // namespace
