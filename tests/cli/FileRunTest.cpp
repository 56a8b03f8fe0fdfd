// The file run of tessaloom-extract over the in-memory suite.
#include "CapturedOutput.h"
#include "cli/FileRun.h"
#include "cli/shards/ShardRecords.h"
#include "common/ErrorReport.h"
#include "support/FakeSuite.h"
#include "support/QtPrinters.h"
#include "support/RecordingReporter.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include <fcntl.h>
#include <unistd.h>

namespace {

using tsl::cli::Format;
using tsl::cli::Shard;
using tsl::test::CapturedOutput;
using tsl::test::FakeSheet;

// a.ods holds two addresses in two cells. b.ods holds one cell with two addresses, the first of
// which differs from a's first only in case. c.ods has its address in row 2, column 3 under a
// sheet name with a comma and quotes. bad.ods cannot be loaded.
class FileRunTest : public ::testing::Test {
protected:
    FileRunTest() {
        suite.addWorkbook("/d/a.ods", {FakeSheet{{"Ann@Example.com", "b@example.org"}}});
        suite.addWorkbook("/d/b.ods", {FakeSheet{{"ann@example.com c@example.net"}}});
        suite.addWorkbook("/d/c.ods", {FakeSheet{{"", ""}, {"", "", "d@example.com"}}},
                          {"Second, \"quoted\""});
        suite.addUnloadable("/d/bad.ods");
    }

    // Builds a writer for the format over the captured output, or over into when it is given. It
    // fills the setup, lets tweak change it further, and returns the status runFiles gives. The
    // writer lives until runFiles returns.
    int run(const QStringList& files, Format format, Shard shard = {},
            tsl::cli::Output* into = nullptr, tsl::cli::RunMonitor* monitor = nullptr,
            bool shardRecords = false) {
        tsl::cli::Output& out = into ? *into : captured.output();
        const auto writer = tsl::cli::makeRecordWriter(format, out);
        tsl::cli::FileRunSetup setup;
        setup.files = files;
        setup.shard = shard;
        setup.writer = writer.get();
        setup.output = &out;
        setup.monitor = monitor;
        setup.stop = &stop;
        setup.shardRecords = shardRecords;
        if (tweak) {
            tweak(setup);
        }
        return tsl::cli::runFiles(setup, suite);
    }

    // Files are read ahead of the writing: holds the reading of path (on its reading thread)
    // until ready() or the wait for it gives up.
    void holdOpening(const QString& path, std::function<bool()> ready) {
        // The callback runs on the reading thread, so waiting here blocks only the read of path;
        // the writing of earlier files goes on, which is what the predicates below look for.
        suite.onOpen([path, ready](const QString& opened) {
            if (opened == path) {
                tsl::test::waitUntil(ready);
            }
        });
    }

    tsl::test::FakeSuite suite;
    tsl::test::RecordingReporter reporter;
    CapturedOutput captured;
    // Shared with the run through setup.stop and set from inside the hold callbacks while the run
    // reads it, hence atomic.
    std::atomic<bool> stop{false};
    std::function<void(tsl::cli::FileRunSetup&)> tweak;  // options beyond those of run()
};

TEST_F(FileRunTest, EachAddressIsWrittenWhileTheNextFileIsStillBeingRead) {
    // The second file is not read until the first one's addresses are out.
    holdOpening("/d/b.ods", [&] { return captured.text() == "Ann@Example.com\nb@example.org\n"; });
    EXPECT_EQ(run({"/d/a.ods", "/d/b.ods"}, Format::Lines), tsl::cli::kOk);
    EXPECT_EQ(suite.loads, 2);
    EXPECT_EQ(captured.text(), "Ann@Example.com\nb@example.org\nc@example.net\n");
    EXPECT_TRUE(reporter.reports.empty());
}

// In Comma format the line stays open, with no line feed, while b is held. The failing file still
// lets the later one be written, gives one report starting with its path, and turns the status
// into kSomeFileFailed.
TEST_F(FileRunTest, CommaLineGrowsAndAFailingFileGivesStatusOne) {
    holdOpening("/d/b.ods", [&] { return captured.text() == "Ann@Example.com,b@example.org"; });
    EXPECT_EQ(run({"/d/a.ods", "/d/bad.ods", "/d/b.ods"}, Format::Comma),
              tsl::cli::kSomeFileFailed);
    EXPECT_EQ(suite.loads, 2);
    EXPECT_EQ(captured.text(), "Ann@Example.com,b@example.org,c@example.net\n");
    ASSERT_EQ(reporter.reports.size(), 1u);
    EXPECT_TRUE(reporter.reports[0].description.startsWith("/d/bad.ods: "));
}

TEST_F(FileRunTest, ShardReportsPositionsOfTheWholeList) {
    const QStringList files{"/d/a.ods", "/d/bad.ods", "/d/c.ods", "/d/b.ods"};
    // Shard 1 of 2 over four files takes positions 1 and 3 (a and c). The file column gives those
    // whole-list positions, not 1 and 2. bad.ods is position 2, in the other shard, so no failure
    // is seen. c's sheet name is quoted with its quotes doubled.
    EXPECT_EQ(run(files, Format::Csv, Shard{1, 2}), tsl::cli::kOk);
    EXPECT_EQ(captured.text(),
              "address,file,path,sheet,sheet_name,cell,row,column,where\r\n"
              "Ann@Example.com,1,/d/a.ods,1,Sheet1,A1,1,1,cell\r\n"
              "b@example.org,1,/d/a.ods,1,Sheet1,B1,1,2,cell\r\n"
              "d@example.com,3,/d/c.ods,1,\"Second, \"\"quoted\"\"\",C2,2,3,cell\r\n");
    EXPECT_EQ(suite.loads, 2);  // the other shard's files are not opened
}

TEST_F(FileRunTest, AnEmptyShardStillWritesTheCsvHeader) {
    // Shard 2 of 2 over one file has no positions, yet the header is written; connects 0 shows
    // that the suite is not even started when there is nothing to read.
    EXPECT_EQ(run({"/d/a.ods"}, Format::Csv, Shard{2, 2}), tsl::cli::kOk);
    EXPECT_EQ(captured.text(), "address,file,path,sheet,sheet_name,cell,row,column,where\r\n");
    EXPECT_EQ(suite.connects, 0);
}

TEST_F(FileRunTest, AShardsJsonlIsFramedByItsFirstAndLastRecords) {
    const QStringList files{"/d/a.ods", "/d/c.ods", "/d/bad.ods", "/d/x.ods", "/d/b.ods"};
    EXPECT_EQ(run(files, Format::Jsonl, Shard{1, 2}, nullptr, nullptr, true),
              tsl::cli::kSomeFileFailed);
    const QList<QByteArray> lines = QByteArray::fromStdString(captured.text()).split('\n');
    ASSERT_EQ(lines.size(), 6);  // first, 3 addresses, last, and the empty rest
    tsl::cli::ShardStart start;
    ASSERT_TRUE(tsl::cli::parseShardStart(lines[0], start)) << lines[0].toStdString();
    EXPECT_EQ(start.shard.index, 1);
    EXPECT_EQ(start.shard.count, 2);
    EXPECT_EQ(start.files, 5);
    EXPECT_EQ(start.list, tsl::cli::listDigest(files));
    tsl::cli::ShardEnd end;
    ASSERT_TRUE(tsl::cli::parseShardEnd(lines[4], end)) << lines[4].toStdString();
    EXPECT_EQ(end.filesRead, 3);
    EXPECT_EQ(end.addresses, 3);
    ASSERT_EQ(end.failed.size(), 1);
    EXPECT_EQ(end.failed[0].file, 3);
    ASSERT_EQ(reporter.reports.size(), 1u);
    EXPECT_EQ(end.failed[0].message, reporter.reports[0].description);
    EXPECT_TRUE(lines[1].contains("\"address\":\"Ann@Example.com\""));
    EXPECT_TRUE(lines[3].contains("\"file\":5"));
}

TEST_F(FileRunTest, AStoppedShardHasNoLastRecord) {
    holdOpening("/d/b.ods", [&] {
        if (QByteArray::fromStdString(captured.text()).contains("b@example.org")) {
            stop = true;
        }
        return suite.aborts > 0;
    });
    run({"/d/a.ods", "/d/b.ods", "/d/c.ods"}, Format::Jsonl, Shard{1, 1}, nullptr, nullptr, true);
    const QByteArray text = QByteArray::fromStdString(captured.text());
    // The start record is still written first; only the closing record, the one with "complete",
    // is missing, which marks the shard as unfinished.
    EXPECT_TRUE(text.startsWith("{\"deep\":false,\"files\":3,")) << text.toStdString();
    EXPECT_TRUE(text.contains("b@example.org"));
    EXPECT_FALSE(text.contains("\"complete\"")) << text.toStdString();
}

// --international: the addresses beyond ASCII found or, without it, counted once in the stats;
// either way the shard's first record says which.
TEST_F(FileRunTest, InternationalAddressesAreFoundOrCountedAndTheShardNamesIt) {
    suite.addWorkbook("/d/i.ods", {FakeSheet{{QString::fromUtf8("j\u00f8rgen@nielsen.dk x@y.org"),
                                              QString::fromUtf8("J\u00d8RGEN@Nielsen.dk"),
                                              QString::fromUtf8("info@m\u00fcller.de")}}});
    for (const bool international : {false, true}) {
        SCOPED_TRACE(international);
        CapturedOutput out;
        std::FILE* stats = std::tmpfile();
        // Stats go to a temporary file, and a clock fixed at 0 makes the time read 0.00 s.
        tsl::cli::RunMonitor monitor(stats, nullptr, [] { return 0.0; });
        // The kinds are given with a duplicate in another case; the start record reports them
        // lower-cased with the duplicate dropped.
        tweak = [&](tsl::cli::FileRunSetup& setup) {
            setup.international = international;
            setup.kinds = {"ODS", "xlsx", "ods"};
        };
        EXPECT_EQ(run({"/d/i.ods"}, Format::Jsonl, Shard{1, 1}, &out.output(), &monitor, true),
                  tsl::cli::kOk);
        const QList<QByteArray> lines = QByteArray::fromStdString(out.text()).split('\n');
        tsl::cli::ShardStart start;
        ASSERT_TRUE(tsl::cli::parseShardStart(lines.front(), start)) << out.text();
        EXPECT_TRUE(start.make.known);
        EXPECT_EQ(start.make.version, tsl::cli::toolVersion());
        EXPECT_EQ(start.make.international, international);
        EXPECT_FALSE(start.make.deep);
        EXPECT_EQ(start.make.kinds, (QStringList{"ods", "xlsx"}));
        const std::string said = tsl::test::readBack(stats);
        std::fclose(stats);
        // With the flag, both non-ASCII addresses are written. Their case variant folds to the
        // same key and is not written again, and the stats say nothing about skipping.
        if (international) {
            EXPECT_NE(out.text().find("\"address\":\"j\xc3\xb8rgen@nielsen.dk\""),
                      std::string::npos);
            EXPECT_NE(out.text().find("m\xc3\xbcller.de"), std::string::npos);
            EXPECT_EQ(out.text().find("J\xc3\x98RGEN"), std::string::npos);  // folded: the same
            EXPECT_EQ(said.find("international"), std::string::npos) << said;
        } else {
            EXPECT_EQ(out.text().find("\xc3"), std::string::npos) << out.text();
            EXPECT_NE(out.text().find("x@y.org"), std::string::npos);
            // Two distinct addresses passed over, said once, after the total.
            EXPECT_NE(said.find("total: files 1, failed 0, sheets 1, cells 3, found 1, new 1, "
                                "0.00 s\n2 international addresses skipped; --international "
                                "reads them\n"),
                      std::string::npos)
                << said;
        }
    }
}

// The noun follows the count: "address" for 1, "addresses" otherwise.
TEST(StatsLines, InternationalSkippedSaysOneOrMany) {
    EXPECT_EQ(tsl::cli::internationalSkippedLine(1),
              "1 international address skipped; --international reads them");
    EXPECT_EQ(tsl::cli::internationalSkippedLine(12),
              "12 international addresses skipped; --international reads them");
}

TEST_F(FileRunTest, StopEndsTheRunAndLeavesTheCommaLineEnded) {
    // Stopped once the first file's addresses are out, while the second one loads: that
    // load is cut short (the suite is ended) and nothing more is read.
    holdOpening("/d/b.ods", [&] {
        if (captured.text() == "Ann@Example.com,b@example.org") {
            stop = true;
        }
        return suite.aborts > 0;
    });
    // Stopping still ends the open comma line with its line feed. openDocuments 0 shows that the
    // aborted load left nothing open, and only a was ever loaded.
    run({"/d/a.ods", "/d/b.ods", "/d/c.ods"}, Format::Comma);
    EXPECT_EQ(captured.text(), "Ann@Example.com,b@example.org\n");
    EXPECT_EQ(suite.openDocuments, 0);
    EXPECT_EQ(suite.loadedPaths, QStringList{"/d/a.ods"});
    EXPECT_TRUE(reporter.reports.empty());
}

TEST_F(FileRunTest, AFailedWriteEndsTheRunWithItsOwnStatus) {
    // Every write to /dev/full fails, so the first address written already fails.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    tsl::cli::Output out(full);
    // The second file's load waits for the run to end the suite: it never completes.
    holdOpening("/d/b.ods", [&] { return suite.aborts > 0; });
    // A failed write has its own status, distinct from a failing file, and Output keeps the error
    // text. loads 1 counts only a, since b's load is held until the abort.
    EXPECT_EQ(run({"/d/a.ods", "/d/b.ods", "/d/c.ods"}, Format::Lines, {}, &out),
              tsl::cli::kWriteFailed);
    EXPECT_TRUE(out.failed());
    EXPECT_FALSE(out.error().isEmpty());
    EXPECT_EQ(suite.loads, 1);  // nothing more is read once nothing can be written
    EXPECT_EQ(suite.openDocuments, 0);
    ::close(full);
}

TEST_F(FileRunTest, StatsLinesCarryWholeListPositionsAndATotal) {
    std::FILE* stats = std::tmpfile();
    double now = 10.0;
    // The clock starts at 10 and moves on 0.5 s with each call, so every timing is non-zero.
    tsl::cli::RunMonitor monitor(stats, nullptr, [&now] { return now += 0.5; });
    run({"/d/a.ods", "/d/bad.ods", "/d/b.ods"}, Format::Lines, Shard{1, 1}, nullptr, &monitor);
    const std::string text = tsl::test::readBack(stats);
    std::fclose(stats);
    const QStringList lines = QString::fromStdString(text).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << text;
    EXPECT_TRUE(lines[0].startsWith("1/3 /d/a.ods: sheets 1, cells 2, found 2, new 2, "))
        << lines[0].toStdString();
    // The failed file keeps its position and shows "failed" with all counts zero. b finds 2
    // addresses but only 1 is new, because ann repeats a's first one.
    EXPECT_TRUE(lines[1].startsWith("2/3 /d/bad.ods: failed, sheets 0, cells 0, found 0, new 0"))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("3/3 /d/b.ods: sheets 1, cells 1, found 2, new 1, "))
        << lines[2].toStdString();
    // The total sums the lines above: 3 files, 1 failed, sheets 1+0+1, cells 2+0+1, found 2+0+2,
    // new 2+0+1.
    EXPECT_TRUE(
        lines[3].startsWith("total: files 3, failed 1, sheets 2, cells 3, found 4, new 3, "))
        << lines[3].toStdString();
    EXPECT_TRUE(lines[3].endsWith(" s")) << lines[3].toStdString();
}

// count is the length of the whole list, and positions are the expected 1-based positions the
// shard takes from it.
struct ShardCase {
    int count;
    Shard shard;
    QList<int> positions;
};

class ShardPositions : public ::testing::TestWithParam<ShardCase> {};

// A shard k of n takes each position p with (p-1) mod n equal to k-1. For {1,3} over 7 files this
// gives 1, 4 and 7. A shard beyond the list, or an empty list, gets nothing.
TEST_P(ShardPositions, AreThoseWithTheShardsRemainder) {
    const ShardCase& c = GetParam();
    EXPECT_EQ(tsl::cli::shardPositions(c.count, c.shard), c.positions);
}

INSTANTIATE_TEST_SUITE_P(Table, ShardPositions,
                         ::testing::Values(ShardCase{7, {1, 3}, {1, 4, 7}},
                                           ShardCase{7, {2, 3}, {2, 5}},
                                           ShardCase{7, {3, 3}, {3, 6}}, ShardCase{2, {3, 3}, {}},
                                           ShardCase{4, {1, 1}, {1, 2, 3, 4}},
                                           ShardCase{0, {1, 1}, {}}));

}  // namespace
