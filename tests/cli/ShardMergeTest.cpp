// The records that make a shard's output checkable, and the merge that refuses an
// incomplete set of shards.
#include "cli/FileRun.h"
#include "cli/shards/Merge.h"
#include "cli/shards/ShardRecords.h"
#include "common/FileNames.h"
#include "results/RecordWriter.h"
#include "support/QtPrinters.h"

#include "CapturedOutput.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using tsl::FoundAt;
using tsl::cli::FailedFile;
using tsl::cli::Shard;
using tsl::cli::ShardEnd;
using tsl::cli::ShardStart;

// Each record is written and then parsed back, so a field dropped or renamed on either side fails
// here.
TEST(ShardRecords, ReadBackWhatWasWritten) {
    // Shard 2 of 3, over a list of 8 files, with the digest of its file list.
    const ShardStart start{Shard{2, 3}, 8, tsl::cli::listDigest({"/a.ods", "/b.ods"})};
    ShardStart s;
    ASSERT_TRUE(tsl::cli::parseShardStart(tsl::cli::shardStartRecord(start), s));
    EXPECT_EQ(s.shard.index, 2);
    EXPECT_EQ(s.shard.count, 3);
    EXPECT_EQ(s.files, 8);
    EXPECT_EQ(s.list, start.list);

    const ShardEnd end{
        Shard{2, 3}, 3, 17, {FailedFile{5, QString::fromUtf8("/d/Ærø \"x\".ods: cannot be read")}}};
    ShardEnd e;
    ASSERT_TRUE(tsl::cli::parseShardEnd(tsl::cli::shardEndRecord(end), e));
    EXPECT_EQ(e.shard.index, 2);
    EXPECT_EQ(e.filesRead, 3);
    EXPECT_EQ(e.addresses, 17);
    ASSERT_EQ(e.failed.size(), 1);
    EXPECT_EQ(e.failed[0].file, 5);
    EXPECT_EQ(e.failed[0].message, end.failed[0].message);
    // files_failed is written as a count beside the failed list itself.
    EXPECT_TRUE(tsl::cli::shardEndRecord(end).contains("\"files_failed\":1"));

    // Two reports of one file: one failed file.
    ShardEnd twice = end;
    twice.failed.append(FailedFile{5, QStringLiteral("/d/x.ods: and more")});
    ASSERT_TRUE(tsl::cli::parseShardEnd(tsl::cli::shardEndRecord(twice), e));
    EXPECT_EQ(e.failed.size(), 2);
    EXPECT_EQ(tsl::cli::failedFiles(e), 1);

    // Each is only what it is, and neither passes for an address.
    EXPECT_FALSE(tsl::cli::parseShardEnd(tsl::cli::shardStartRecord(start), e));
    EXPECT_FALSE(tsl::cli::parseShardStart(tsl::cli::shardEndRecord(end), s));
    tsl::cli::FoundRecord r;
    EXPECT_FALSE(tsl::cli::parseJsonlRecord(tsl::cli::shardStartRecord(start), r));
    EXPECT_FALSE(tsl::cli::parseJsonlRecord(tsl::cli::shardEndRecord(end), r));
    EXPECT_FALSE(tsl::cli::shardStartRecord(start).contains("\"address\""));
    EXPECT_FALSE(tsl::cli::shardEndRecord(end).contains("\"address\""));
}

// The digest depends on each name, on their order and on where one name ends and the next begins.
TEST(ShardRecords, TheDigestTellsListsApart) {
    const QString ab = tsl::cli::listDigest({"/a", "/b"});
    EXPECT_TRUE(ab.startsWith("sha256:"));
    EXPECT_EQ(ab, tsl::cli::listDigest({"/a", "/b"}));
    EXPECT_NE(ab, tsl::cli::listDigest({"/b", "/a"}));
    // {"/a/b"} differs from {"/a", "/b"} because each name is ended by a NUL, so joining the names
    // cannot make two lists collide.
    EXPECT_NE(ab, tsl::cli::listDigest({"/a/b"}));
    EXPECT_NE(ab, tsl::cli::listDigest({"/a", "/b", "/c"}));
    // Names that are not UTF-8 count by their bytes: lists in another order differ.
    const QString fe = tsl::decodeFileName("/d/\xfe.ods");
    const QString ff = tsl::decodeFileName("/d/\xff.ods");
    EXPECT_NE(tsl::cli::listDigest({fe, ff}), tsl::cli::listDigest({ff, fe}));
    EXPECT_NE(tsl::cli::listDigest({fe}), tsl::cli::listDigest({ff}));
    // And the digest is that of the bytes, each name ended by a NUL.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The explicit length is needed because the literal holds NULs: each name is 8 bytes plus its
    // NUL, 9, and two names make 18.
    hash.addData(QByteArrayView("/d/\xfe.ods\0/d/\xff.ods\0", 18));
    EXPECT_EQ(tsl::cli::listDigest({fe, ff}), "sha256:" + hash.result().toHex());
}

class NotAShardRecord : public ::testing::TestWithParam<const char*> {};

// Each string is given to both parsers, and both must refuse it.
TEST_P(NotAShardRecord, IsRefused) {
    ShardStart s;
    ShardEnd e;
    EXPECT_FALSE(tsl::cli::parseShardStart(GetParam(), s)) << GetParam();
    EXPECT_FALSE(tsl::cli::parseShardEnd(GetParam(), e)) << GetParam();
}

// Refused: empty text, no fields, a shard numbered 0 or above its count, a negative file count, an
// empty list, an address field, an end marked incomplete, a failed count with no entries, an entry
// for file 0, and JSON cut short.
INSTANTIATE_TEST_SUITE_P(
    Table, NotAShardRecord,
    ::testing::Values(
        "", "{}", R"({"shard":"0/3","files":3,"list":"x"})",
        R"({"shard":"4/3","files":3,"list":"x"})", R"({"shard":"1/3","files":-1,"list":"x"})",
        R"({"shard":"1/3","files":3,"list":""})",
        R"({"shard":"1/3","files":3,"list":"x","address":"a@b.co"})",
        R"({"shard":"1/3","complete":false,"files_read":1,"files_failed":0,"addresses":0,"failed":[]})",
        R"({"shard":"1/3","complete":true,"files_read":1,"files_failed":1,"addresses":0,"failed":[]})",
        R"({"shard":"1/3","complete":true,"files_read":1,"files_failed":1,"addresses":0,"failed":[{"file":0,"message":"m"}]})",
        R"({"shard":"1/3","files":3,"list":"x")"));

// A shard's output as the tool writes it; whole is false for one cut short.
struct FakeShard {
    int index;
    // Each fake shard is one of 3 unless set otherwise.
    int count = 3;
    // Four files by default; the file numbered 3 always fails in shardOutput.
    QStringList list{"/1.ods", "/2.ods", "/3.ods", "/4.ods"};
    bool whole = true;
    // Left as given, a made-by-default shard; made() and older() give the others.
    tsl::cli::ShardMake make{};
};

// How a shard was made, other than by default.
tsl::cli::ShardMake made(bool deep, bool international = false, QStringList kinds = {},
                         const char* version = nullptr) {
    tsl::cli::ShardMake m;
    m.deep = deep;
    m.international = international;
    if (!kinds.isEmpty()) {
        m.kinds = kinds;
    }
    if (version) {
        m.version = QString::fromLatin1(version);
    }
    return m;
}

// A shard of an older tool, whose first record says nothing of how it was made.
tsl::cli::ShardMake older() {
    tsl::cli::ShardMake m;
    // known false makes the start record say nothing of how the shard was made.
    m.known = false;
    return m;
}

// Writes a start record, then for each file the shard owns two jsonl records or one failure, then
// an end record. File positions count from one, hence p - 1, and file 3 always fails with a
// message. A shard that is not whole returns after its first read file, leaving no end record.
QByteArray shardOutput(const FakeShard& f) {
    const Shard shard{f.index, f.count};
    QByteArray out = tsl::cli::shardStartRecord(
        ShardStart{shard, static_cast<int>(f.list.size()), tsl::cli::listDigest(f.list), f.make});
    // Counts start at zero and grow as files are read.
    ShardEnd end{shard, 0, 0, {}};
    for (const int p : tsl::cli::shardPositions(static_cast<int>(f.list.size()), shard)) {
        // Counted before the failure check, so a failed file still counts as read.
        ++end.filesRead;
        if (p == 3) {
            end.failed.append(FailedFile{p, QStringLiteral("/3.ods: The file does not exist.")});
            continue;
        }
        FoundAt w;
        w.file = p;
        w.path = f.list.at(p - 1);
        w.sheetName = QStringLiteral("S");
        out += tsl::cli::jsonlRecord(QStringLiteral("a%1@x.com").arg(p), w);
        // The same address in every file: the merge keeps only its first.
        out += tsl::cli::jsonlRecord(QStringLiteral("All@x.com"), w);
        end.addresses += 2;
        // Cut short after the first file that gave addresses: no end record follows, which the
        // merge reports as incomplete.
        if (!f.whole) {
            return out;
        }
    }
    return out + tsl::cli::shardEndRecord(end);
}

struct MergeCase {
    const char* name;
    std::vector<FakeShard> shards;
    bool partial;
    int status;
    const char* out;
    // Compared against stderr split into lines, each with the tool's name in front.
    std::vector<const char*> complaints;  // each a whole line of stderr
};

class MergeOfShards : public ::testing::TestWithParam<MergeCase> {};

// Writes each fake shard to s1.jsonl, s2.jsonl and so on, in the table's order, then merges them
// into a Lines writer and compares status, output and complaints.
TEST_P(MergeOfShards, TellsWhatIsLackingAndPrintsOnlyWhatItMay) {
    const MergeCase& c = GetParam();
    QTemporaryDir dir;
    QStringList inputs;
    for (size_t i = 0; i < c.shards.size(); ++i) {
        const QString path = dir.filePath(QStringLiteral("s%1.jsonl").arg(i + 1));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(shardOutput(c.shards[i]));
        inputs << path;
    }
    tsl::test::CapturedOutput captured;
    const auto writer = tsl::cli::makeRecordWriter(tsl::cli::Format::Lines, captured.output());
    tsl::cli::MergeSetup setup;
    setup.inputs = inputs;
    setup.writer = writer.get();
    setup.output = &captured.output();
    setup.partial = c.partial;
    ::testing::internal::CaptureStderr();
    const int status = tsl::cli::runMerge(setup);
    QString err = QString::fromStdString(::testing::internal::GetCapturedStderr());
    // Drops the temporary directory from every path in stderr, so complaints name files only as
    // s1.jsonl and so on.
    err.replace(dir.path() + '/', QString());
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(captured.text(), c.out);
    QStringList expected;
    for (const char* line : c.complaints) {
        // VERSION in a table line stands for the running tool's version, so the same table holds
        // for any version.
        expected << QStringLiteral("tessaloom-extract: ") +
                        QString::fromUtf8(line).replace("VERSION", tsl::cli::toolVersion());
    }
    // SkipEmptyParts drops the empty part after the last line feed.
    EXPECT_EQ(err.split('\n', Qt::SkipEmptyParts), expected);
}

// Only the last path differs from kList, which gives a different digest.
const QStringList kOtherList{"/1.ods", "/2.ods", "/3.ods", "/5.ods"};
const QStringList kList{"/1.ods", "/2.ods", "/3.ods", "/4.ods"};

INSTANTIATE_TEST_SUITE_P(
    Table, MergeOfShards,
    ::testing::Values(
        MergeCase{"whole",
                  {{3}, {1}, {2}},
                  false,
                  tsl::cli::kSomeFileFailed,
                  "a1@x.com\nAll@x.com\na2@x.com\na4@x.com\n",
                  {"/3.ods: The file does not exist."}},
        MergeCase{"lost",
                  {{1}, {3}},
                  false,
                  tsl::cli::kMergeIncomplete,
                  "",
                  {"shard 2/3 is missing", "shards to run again: 2"}},
        MergeCase{
            "lostPartial",
            {{1}, {3}},
            true,
            tsl::cli::kMergeIncomplete,
            "a1@x.com\nAll@x.com\na4@x.com\n",
            {"shard 2/3 is missing", "shards to run again: 2", "/3.ods: The file does not exist."}},
        // Missing shards are named in ranges, whatever N a record claims, and none is
        // listed one by one.
        MergeCase{"gaps",
                  {{1, 8}, {4, 8}, {8, 8}},
                  false,
                  tsl::cli::kMergeIncomplete,
                  "",
                  {"shards 2-3 of 8 are missing", "shards 5-7 of 8 are missing",
                   "shards to run again: 2-3,5-7"}},
        MergeCase{"hugeCount",
                  {{1, 2000000}},
                  false,
                  tsl::cli::kMergeIncomplete,
                  "",
                  {"shards 2-2000000 of 2000000 are missing", "shards to run again: 2-2000000"}},
        MergeCase{
            "hugeCountPartial",
            {{300000000, 300000000}},
            true,
            tsl::cli::kMergeIncomplete,
            "",
            {"shards 1-299999999 of 300000000 are missing", "shards to run again: 1-299999999"}},
        MergeCase{"twice",
                  {{1}, {2}, {1}, {3}},
                  false,
                  tsl::cli::kMergeIncomplete,
                  "",
                  {"shard 1/3 is given more than once, in identical copies (s1.jsonl, s3.jsonl)"}},
        MergeCase{"cut",
                  {{1}, {2, 3, kList, false}, {3}},
                  false,
                  tsl::cli::kMergeIncomplete,
                  "",
                  {"shard 2/3 in s2.jsonl is incomplete: it ends before its last record "
                   "(stopped, or still running)",
                   "shards to run again: 2"}},
        MergeCase{"cutAndRunAgain",
                  {{1}, {2, 3, kList, false}, {3}, {2}},
                  true,
                  tsl::cli::kMergeIncomplete,
                  "a1@x.com\nAll@x.com\na2@x.com\na4@x.com\n",
                  {"shard 2/3 is given more than once, in copies that differ (s2.jsonl, s4.jsonl)",
                   "/3.ods: The file does not exist."}},
        MergeCase{"otherList",
                  {{1}, {2, 3, kOtherList}, {3}},
                  false,
                  tsl::cli::kMergeIncomplete,
                  "",
                  {"shard 2/3 in s2.jsonl is of another list than shard 1/3 in s1.jsonl",
                   "shards to run again: 2"}},
        MergeCase{"otherCount",
                  {{1}, {2, 2}, {3}},
                  false,
                  tsl::cli::kMergeIncomplete,
                  "",
                  {"shard 2/2 in s2.jsonl is of the same list as shard 1/3 in s1.jsonl but cut "
                   "into 2 shards, not 3",
                   "shard 2/3 is missing", "shards to run again: 2"}},
        // Made otherwise: never merged, whichever way round.
        MergeCase{"deepAmongPlain",
                  {{1}, {2, 3, kList, true, made(true)}, {3}},
                  false,
                  tsl::cli::kMergeIncomplete,
                  "",
                  {"shard 2/3 in s2.jsonl was made with --deep, shard 1/3 in s1.jsonl without "
                   "--deep (shards made differently are never merged)",
                   "shards to run again: 2"}},
        MergeCase{"plainBesideDeep",
                  {{1, 2, kList, true, made(true)}, {2, 2}},
                  true,
                  tsl::cli::kMergeIncomplete,
                  "a1@x.com\nAll@x.com\n",
                  {"shard 2/2 in s2.jsonl was made without --deep, shard 1/2 in s1.jsonl with "
                   "--deep (shards made differently are never merged)",
                   "shards to run again: 2", "/3.ods: The file does not exist."}},
        MergeCase{"everyDifferenceNamed",
                  {{1}, {2, 3, kList, true, made(false, true, {"ods"}, "0.0.9")}, {3}},
                  false,
                  tsl::cli::kMergeIncomplete,
                  "",
                  {"shard 2/3 in s2.jsonl was made by tessaloom-extract 0.0.9 and with "
                   "--international and with --ext ods, shard 1/3 in s1.jsonl by "
                   "tessaloom-extract VERSION and without --international and without --ext "
                   "(shards made differently are never merged)",
                   "shards to run again: 2"}},
        MergeCase{"olderAmongNew",
                  {{1, 3, kList, true, older()}, {2}, {3}},
                  false,
                  tsl::cli::kMergeIncomplete,
                  "",
                  {"shard 1/3 in s1.jsonl was made by an older tessaloom-extract, which does not "
                   "record how it made a shard: run it again",
                   "shards to run again: 1"}},
        // A set made wholly by an older tool: refused, yet --partial prints it.
        MergeCase{"allOlderPartial",
                  {{1, 2, kList, true, older()}, {2, 2, kList, true, older()}},
                  true,
                  tsl::cli::kMergeIncomplete,
                  "a1@x.com\nAll@x.com\na2@x.com\na4@x.com\n",
                  {"shard 1/2 in s1.jsonl was made by an older tessaloom-extract, which does not "
                   "record how it made a shard: run it again",
                   "shard 2/2 in s2.jsonl was made by an older tessaloom-extract, which does not "
                   "record how it made a shard: run it again",
                   "shards to run again: 1-2", "/3.ods: The file does not exist."}}),
    [](const ::testing::TestParamInfo<MergeCase>& p) { return std::string(p.param.name); });

}  // namespace
