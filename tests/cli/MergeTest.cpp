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

// Builds a record whose path follows from its file number, so file 3 gives /d/3.ods, with sheet
// name S. Row and column are zero-based here: the default 0, 0 is written as cell A1, row 1,
// column 1.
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

// The path and sheet name carry quotes, a comma and non-ASCII letters, so the writer's escaping
// must round-trip. Row 41 and column 27 are zero-based and must come back unchanged.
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

// A complete, valid line. The refused lines in the table are variants of it with one part broken,
// and TheTableStartsFromAGoodLine checks that kGood itself is accepted.
const char* const kGood =
    R"({"address":"a@b.co","file":1,"path":"p","sheet":1,"sheet_name":"S","cell":"A1",)"
    R"("row":1,"column":1})";

// Refused: a plain address, an empty line, an array, an address alone, an empty address, file 0, a
// fractional file, a file given as a string, row 0 (rows are written 1-based), a missing column, a
// column too large, an unclosed object, an unknown where, and a cell place with null row and
// column.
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
    // Row and column -1 mean there is no cell, so the CSV line leaves cell, row and column empty
    // and keeps the place. The note at zero-based row 4, column 1 is written as B5, 5, 2.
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

// Shard k of n of a list of `files` files, as the tool writes it, with the records given.
QByteArray shardOutput(int k, int n, int files, const QList<FoundRecord>& records) {
    // The list /d/1.ods ... /d/N.ods gives the digest that every shard of one run shares. The
    // closing record claims the shard's own file count and as many addresses as records, with no
    // failed files.
    QStringList list;
    for (int i = 1; i <= files; ++i) {
        list << QStringLiteral("/d/%1.ods").arg(i);
    }
    const tsl::cli::Shard shard{k, n};
    QByteArray out = tsl::cli::shardStartRecord({shard, files, tsl::cli::listDigest(list)});
    for (const FoundRecord& r : records) {
        out += tsl::cli::jsonlRecord(r.address, r.where);
    }
    return out + tsl::cli::shardEndRecord({shard,
                                           static_cast<int>(tsl::cli::shardFileCount(files, shard)),
                                           records.size(),
                                           {}});
}

struct Merged {
    int status;
    std::string out;
    std::string err;
};

// runMerge over the outputs, each in a file of its own.
Merged merge(const QList<QByteArray>& outputs, bool partial = false,
             tsl::cli::Format format = tsl::cli::Format::Lines) {
    // The inputs are named s1.jsonl, s2.jsonl, ... by their place in outputs. The temporary folder
    // lasts until the merge has returned.
    QTemporaryDir dir;
    QStringList inputs;
    for (qsizetype i = 0; i < outputs.size(); ++i) {
        const QString path = dir.filePath(QStringLiteral("s%1.jsonl").arg(i + 1));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(outputs[i]);
        inputs << path;
    }
    tsl::test::CapturedOutput captured;
    const auto writer = tsl::cli::makeRecordWriter(format, captured.output());
    tsl::cli::MergeSetup setup;
    setup.inputs = inputs;
    setup.writer = writer.get();
    setup.output = &captured.output();
    setup.partial = partial;
    ::testing::internal::CaptureStderr();
    // gtest's internal capture collects what runMerge prints on standard error, for the error-line
    // checks.
    Merged m;
    m.status = tsl::cli::runMerge(setup);
    m.err = ::testing::internal::GetCapturedStderr();
    m.out = captured.text();
    return m;
}

// The order of one run: by file position, each file's records as met, each key first met.
struct OrderCase {
    // name becomes the case's name in the test output, and out is the Lines output expected.
    const char* name;
    int count;  // shards
    int files;
    QList<QList<FoundRecord>> shards;  // shard 1, 2, ...; given last to first
    const char* out;
};

class MergeOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(MergeOrder, IsThatOfOneRun) {
    const OrderCase& c = GetParam();
    QList<QByteArray> outputs;
    // The shards are handed over last to first, so the merged order cannot come from the order of
    // the inputs.
    for (qsizetype k = c.shards.size(); k >= 1; --k) {
        outputs << shardOutput(static_cast<int>(k), c.count, c.files, c.shards[k - 1]);
    }
    // First case: file 1 gives Ann and b. File 2's ann repeats Ann, so only z is new. File 3 gives
    // y, then z again, then BOB. File 4's Bob and b are repeats. The result is Ann, b, z, y, BOB.
    const Merged m = merge(outputs);
    EXPECT_EQ(m.status, tsl::cli::kOk) << m.err;
    EXPECT_EQ(m.out, c.out);
    EXPECT_EQ(m.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, MergeOrder,
    ::testing::Values(
        // Shard 1 of 2 read files 1 and 3, shard 2 read files 2 and 4.
        OrderCase{"byPositionEachAddressFirstMet",
                  2,
                  4,
                  {{rec("Ann@Example.com", 1), rec("b@example.com", 1), rec("y@example.com", 3),
                    rec("z@example.com", 3), rec("BOB@example.org", 3)},
                   {rec("ann@example.com", 2), rec("z@example.com", 2), rec("Bob@Example.org", 4),
                    rec("b@example.com", 4)}},
                  "Ann@Example.com\nb@example.com\nz@example.com\ny@example.com\n"
                  "BOB@example.org\n"},
        // Two addresses of one cell, and one whose place comes first but was met later: the
        // run's order within a file is kept, not sorted by cell.
        OrderCase{"eachFilesOwnOrderEvenAgainstCellOrder",
                  1,
                  1,
                  {{rec("second@x.com", 1, 5, 5), rec("first@x.com", 1, 0, 0),
                    rec("third@x.com", 1, 5, 5)}},
                  "second@x.com\nfirst@x.com\nthird@x.com\n"},
        // Files that gave nothing, and a shard that gave nothing at all.
        OrderCase{"gapsAndAnEmptyShard",
                  3,
                  9,
                  {{rec("g@x.com", 7)}, {}, {rec("c@x.com", 3), rec("G@X.com", 6)}},
                  "c@x.com\nG@X.com\n"},
        // Beyond ASCII the key is the case-folded address, as in one run with --international.
        OrderCase{"internationalFoldedWhole",
                  2,
                  3,
                  {{rec(QString::fromUtf8("\u00c6R\u00d8@\u00c6R\u00d8.DK"), 3),
                    rec(QString::fromUtf8("\u00e5se@x.dk"), 3)},
                   {rec(QString::fromUtf8("\u00e6r\u00f8@\u00e6r\u00f8.dk"), 2)}},
                  "\xc3\xa6r\xc3\xb8@\xc3\xa6r\xc3\xb8.dk\n\xc3\xa5se@x.dk\n"}),
    [](const ::testing::TestParamInfo<OrderCase>& p) { return std::string(p.param.name); });

// A record written with escapes where the tool writes the letters is the same address.
TEST(MergeKeys, EscapedAndPlainLettersAreOneKey) {
    const tsl::cli::Shard one{1, 2};
    const tsl::cli::Shard two{2, 2};
    const QString digest = tsl::cli::listDigest({"/d/1.ods", "/d/2.ods"});
    const QByteArray first =
        tsl::cli::shardStartRecord({one, 2, digest}) +
        R"({"address":"J\u00d8rgen@Example.dk","file":1,"path":"\u002fd/1.ods","sheet":1,)"
        R"("sheet_name":"S","row":1,"column":1})"
        "\n" +
        tsl::cli::shardEndRecord({one, 1, 1, {}});
    const QByteArray second =
        tsl::cli::shardStartRecord({two, 2, digest}) +
        tsl::cli::jsonlRecord(QString::fromUtf8("j\u00f8rgen@example.dk"), rec("", 2).where) +
        tsl::cli::jsonlRecord(QStringLiteral("new@example.dk"), rec("", 2).where) +
        tsl::cli::shardEndRecord({two, 1, 2, {}});
    // In CSV format, the escaped path comes back plain in the path column.
    const Merged m = merge({second, first}, false, tsl::cli::Format::Csv);
    EXPECT_EQ(m.status, tsl::cli::kOk) << m.err;
    EXPECT_EQ(m.out,
              "address,file,path,sheet,sheet_name,cell,row,column,where\r\n"
              "J\xc3\x98rgen@Example.dk,1,/d/1.ods,1,S,A1,1,1,cell\r\n"
              "new@example.dk,2,/d/2.ods,1,S,A1,1,1,cell\r\n");
}

TEST(RunMerge, UnreadableInputsAndBadLinesMakeTheSetIncomplete) {
    QTemporaryDir dir;
    const QString one = dir.filePath("1.jsonl");
    const QString two = dir.filePath("2.jsonl");
    // Shards 1/2 (files 1 and 3) and 2/2 (file 2) of a list of three.
    const QString list = tsl::cli::listDigest({"/d/1.ods", "/d/2.ods", "/d/3.ods"});
    {
        QFile f(one);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(tsl::cli::shardStartRecord({{1, 2}, 3, list}));
        f.write(tsl::cli::jsonlRecord("a@x.com", rec("", 1).where));
        f.write("not json\n\n");
        f.write(tsl::cli::jsonlRecord("c@x.com", rec("", 3).where));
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
    // The status is kMergeIncomplete either way. Without --partial nothing is written; with it, a,
    // b and c come out in whole-list order.
    for (const bool partial : {false, true}) {
        tsl::test::CapturedOutput captured;
        const auto writer = tsl::cli::makeRecordWriter(tsl::cli::Format::Lines, captured.output());
        tsl::cli::MergeSetup setup;
        setup.inputs = {one, dir.filePath("missing.jsonl"), two};
        setup.writer = writer.get();
        setup.output = &captured.output();
        setup.partial = partial;
        ::testing::internal::CaptureStderr();
        // The missing input is reported with the system's reason. Only shard 1, the one with the
        // bad line, is named to run again, since shard 2 is whole.
        EXPECT_EQ(tsl::cli::runMerge(setup), tsl::cli::kMergeIncomplete);
        QString err = QString::fromStdString(::testing::internal::GetCapturedStderr());
        err.replace(dir.path() + '/', QString());
        EXPECT_EQ(err.split('\n', Qt::SkipEmptyParts),
                  (QStringList{"tessaloom-extract: 1.jsonl:3: not a jsonl record of "
                               "tessaloom-extract",
                               "tessaloom-extract: missing.jsonl: No such file or directory",
                               "tessaloom-extract: shards to run again: 1"}));
        // --partial prints what the shards give: the bad line passed over.
        EXPECT_EQ(captured.text(), partial ? "a@x.com\nb@x.com\nc@x.com\n" : "");
    }

    // An empty shard output (its machine was lost before it started) leaves shard 1 missing.
    const Merged m = merge({QByteArray(), shardOutput(2, 2, 3, {rec("b@x.com", 2)})});
    // The empty input is reported as not being a shard's output, so shard 1 counts as missing and
    // nothing is written.
    EXPECT_EQ(m.status, tsl::cli::kMergeIncomplete);
    EXPECT_EQ(m.out, "");
    EXPECT_NE(m.err.find("s1.jsonl: empty, not the output of a shard"), std::string::npos) << m.err;
    EXPECT_NE(m.err.find("shard 1/2 is missing"), std::string::npos) << m.err;
}

// Names are shown as they are, whatever they hold: "%1" in a name is no place holder.
TEST(RunMerge, NamesWithPercentSignsAreShownAsTheyAre) {
    QTemporaryDir dir;
    // %1 and %2 in the file name must appear in the messages literally.
    const QString odd = dir.filePath("x%1 %2.jsonl");
    {
        QFile f(odd);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(shardOutput(1, 2, 2, {rec("a@x.com", 1)}).split('\n').first() + "\nno record\n");
    }
    tsl::test::CapturedOutput captured;
    const auto writer = tsl::cli::makeRecordWriter(tsl::cli::Format::Lines, captured.output());
    tsl::cli::MergeSetup setup;
    setup.inputs = {odd};
    setup.writer = writer.get();
    setup.output = &captured.output();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(tsl::cli::runMerge(setup), tsl::cli::kMergeIncomplete);
    QString err = QString::fromStdString(::testing::internal::GetCapturedStderr());
    err.replace(dir.path() + '/', QString());
    // One input yields the bad line, the shard with no closing record, the shard never given
    // (2/2), and both shards to run again shown as the range 1-2.
    EXPECT_EQ(err.split('\n', Qt::SkipEmptyParts),
              (QStringList{"tessaloom-extract: x%1 %2.jsonl:2: not a jsonl record of "
                           "tessaloom-extract",
                           "tessaloom-extract: shard 1/2 in x%1 %2.jsonl is incomplete: it ends "
                           "before its last record (stopped, or still running)",
                           "tessaloom-extract: shard 2/2 is missing",
                           "tessaloom-extract: shards to run again: 1-2"}));
}

}  // namespace
