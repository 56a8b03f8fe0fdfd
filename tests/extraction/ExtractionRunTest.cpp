/*
 * Drives ExtractionRun over FakeSuite workbooks and a recording host, and checks what reaches the
 * host: results in file, sheet, row and column order, the place of each address, a summary per
 * file, busy changes and messages. Through letUiThrough, tests can act in the middle of a run:
 * start again, clear results, add files or set the ending flag. Failures are seen through the
 * reporter's records, with labels, descriptions and counts. The fixture renews the process-wide
 * seen set first, since the expectations assume no address was seen before.
 */
#include "common/ErrorReport.h"
#include "common/Resources.h"
#include "extraction/ExtractEmails.h"
#include "extraction/ExtractionRun.h"
#include "support/FakeSuite.h"
#include "support/QtPrinters.h"
#include "support/RecordingReporter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <system_error>
#include <tuple>
#include <vector>

namespace {

using tsl::test::FakeSheet;
using tsl::test::FakeSuite;

using tsl::test::RecordingReporter;

// A window stand-in: the file list, the results list, the pointer and the messages.
struct Host : tsl::RunHost {
    // Paths handed out through FileCount and FileAt.
    QStringList files;
    QStringList results;
    // Status texts such as "Done.", in the order shown.
    QStringList messages;
    // Each setBusy argument in call order, so {true, false} means one busy period.
    std::vector<bool> busyChanges;
    int clears = 0;
    int uiCalls = 0;
    std::atomic<bool> endingNow = false;  // may be set from a reading thread
    // Optional action run on each letUiThrough, used to act in the middle of a run.
    std::function<void()> onUi;
    // Where each appended address was met, pushed in step with results by appendResultAt.
    std::vector<tsl::FoundAt> places;
    std::vector<tsl::FileSummary> summaries;

    int FileCount() override { return static_cast<int>(files.size()); }
    // The run numbers files from 1, so index i reads files[i - 1].
    QString FileAt(int i) override { return files.at(i - 1); }
    void clearResults() override {
        ++clears;
        results.clear();
    }
    void appendResult(const QString& a) override { results.append(a); }
    // Records the place and then goes through appendResult, so results and places stay the same
    // length.
    void appendResultAt(const QString& a, const tsl::FoundAt& where) override {
        places.push_back(where);
        appendResult(a);
    }
    void fileFinished(const tsl::FileSummary& s) override { summaries.push_back(s); }
    void setBusy(bool b) override { busyChanges.push_back(b); }
    void showMessage(const QString& t) override { messages.append(t); }
    // Counts every call, including calls made while onUi is unset, so tests can also check how
    // many candidates were offered.
    void letUiThrough() override {
        ++uiCalls;
        if (onUi) {
            onUi();
        }
    }
    bool ending() const override { return endingNow; }
};

// The run is declared after the suite it is built from, so the suite already exists when the run
// is constructed.
class ExtractionRunTest : public ::testing::Test {
protected:
    // The seen set outlives single runs and tests, so it is emptied before each test.
    void SetUp() override { tsl::renewSeenAddresses(); }
    FakeSuite suite;
    Host host;
    RecordingReporter reporter;
    tsl::ExtractionRun run{suite};
};

// With no files, the run only shows a message: nothing is cleared, busy is not set and no
// connection is made.
TEST_F(ExtractionRunTest, EmptyListOnlySaysNoFilesAdded) {
    host.results = {"kept@example.com"};
    run.start(host);
    EXPECT_EQ(host.messages, QStringList{"No files added."});
    EXPECT_EQ(host.results, QStringList{"kept@example.com"});
    EXPECT_EQ(host.clears, 0);
    EXPECT_TRUE(host.busyChanges.empty());
    EXPECT_EQ(suite.connects, 0);
    EXPECT_FALSE(run.IsExtracting());
}

TEST_F(ExtractionRunTest, OrderIsFilesSheetsRowsColumnsAndFirstCaseWins) {
    suite.addWorkbook(
        "/d/one.ods",
        {FakeSheet{{"x", "Ann@Example.com"}, {"b1@example.org", "no at here"}},
         FakeSheet{{"c@example.net d@example.net"}}, FakeSheet{{"", "", "e@example.com"}}});
    suite.addWorkbook("/d/two.ods", {FakeSheet{{"ann@example.com", "f@example.com"}}});
    host.files = {"/d/one.ods", "/d/two.ods"};
    host.results = {"old@example.com"};
    run.start(host);
    EXPECT_EQ(host.results, (QStringList{"Ann@Example.com", "b1@example.org", "c@example.net",
                                         "d@example.net", "e@example.com", "f@example.com"}));
    EXPECT_EQ(host.messages, QStringList{"Done."});
    EXPECT_EQ(host.busyChanges, (std::vector<bool>{true, false}));
    EXPECT_TRUE(reporter.reports.empty());
    EXPECT_EQ(suite.connects, 2);  // a connection per file
    EXPECT_EQ(suite.closes, 2);
    EXPECT_EQ(suite.openDocuments, 0);
    EXPECT_EQ(tsl::seenAddresses().size(), 0);  // renewed at the end
}

// Rows and columns are zero-based (row 2, column 27 is AB3) and sheets are zero-based, while files
// count from 1 in list order, so two.ods is file 3. Summary of one.ods: 1 + 3 × 30 = 91 cells, 2
// found and 2 added. Summary of two.ods: a 2 × 2 used area gives 4 cells and 2 found, but only 1
// added, since "X@" repeats "x@". The missing file still gets a failed summary.
TEST_F(ExtractionRunTest, EachAddressComesWithWhereItWasFirstMetAndEachFileWithItsSummary) {
    FakeSheet wide(3, std::vector<QString>(30));
    wide[2][27] = "ab@example.com x@example.com";  // column AB, row 3
    suite.addWorkbook("/d/one.ods", {FakeSheet{{"plain"}}, wide}, {"Notes", "Contacts 2024"});
    suite.addWorkbook("/d/two.ods", {FakeSheet{{"", "X@example.com"}, {"new@example.com"}}});
    host.files = {"/d/one.ods", "/d/missing.ods", "/d/two.ods"};
    run.start(host);
    ASSERT_EQ(host.results, (QStringList{"ab@example.com", "x@example.com", "new@example.com"}));
    ASSERT_EQ(host.places.size(), 3u);
    const auto& p0 = host.places[0];
    EXPECT_EQ(std::tuple(p0.file, p0.path, p0.sheet, p0.sheetName, p0.row, p0.column),
              std::tuple(1, QString("/d/one.ods"), 1, QString("Contacts 2024"), 2, 27));
    EXPECT_EQ(host.places[1].column, 27);  // same cell
    const auto& p2 = host.places[2];
    EXPECT_EQ(std::tuple(p2.file, p2.path, p2.sheet, p2.sheetName, p2.row, p2.column),
              std::tuple(3, QString("/d/two.ods"), 0, QString("Sheet1"), 1, 0));

    ASSERT_EQ(host.summaries.size(), 3u);
    const auto& s0 = host.summaries[0];
    EXPECT_EQ(std::tuple(s0.file, s0.sheets, s0.cellsRead, s0.found, s0.added, s0.failed),
              std::tuple(1, 2, int64_t{1 + 90}, int64_t{2}, int64_t{2}, false));
    EXPECT_TRUE(host.summaries[1].failed);
    EXPECT_EQ(host.summaries[1].path, "/d/missing.ods");
    const auto& s2 = host.summaries[2];
    EXPECT_EQ(std::tuple(s2.file, s2.sheets, s2.cellsRead, s2.found, s2.added, s2.failed),
              std::tuple(3, 1, int64_t{4}, int64_t{2}, int64_t{1}, false));
}

// 5 rows by 3 columns give a 15-cell block. The second copy of the file is loaded again but adds
// nothing. The second start finds the address again because the seen set was renewed when the
// first run ended.
TEST_F(ExtractionRunTest, LastUsedCellIsReadAndRepeatedFilesAddNothing) {
    FakeSheet sheet(5, std::vector<QString>(3));
    sheet[4][2] = "corner@example.com";  // used area ends at C5: 15 cells
    suite.addWorkbook("/d/c5.ods", {sheet});
    host.files = {"/d/c5.ods", "/d/c5.ods"};
    run.start(host);
    EXPECT_EQ(host.results, QStringList{"corner@example.com"});
    EXPECT_EQ(suite.loads, 2);
    EXPECT_EQ(suite.largestBlock, 15);

    run.start(host);  // again: same list, not an empty one
    EXPECT_EQ(host.results, QStringList{"corner@example.com"});
    EXPECT_EQ(host.messages, (QStringList{"Done.", "Done."}));
}

// Only the middle cell holds "@", so letUiThrough runs once for each of its two candidates; the
// dotted cell is never split.
TEST_F(ExtractionRunTest, OnlyCellsWithAtSignAreScanned) {
    suite.addWorkbook("/d/a.ods", {FakeSheet{{"a.b c.d e.f", "g@h.ij k@l.mn", "plain"}}});
    host.files = {"/d/a.ods"};
    run.start(host);
    EXPECT_EQ(host.uiCalls, 2);  // one per candidate of the one cell with "@"
    EXPECT_EQ(host.results, (QStringList{"g@h.ij", "k@l.mn"}));
}

// 40,001 rows by 3 columns give 120,003 cells, read in blocks of at most kMaxBlockCells and at
// most 12 reads, with results still in row order.
TEST_F(ExtractionRunTest, BigSheetsAreReadInBoundedBlocksInOrder) {
    FakeSheet sheet(40001, std::vector<QString>(3));
    sheet[0][0] = "first@example.com";
    sheet[33333][2] = "middle@example.com";
    sheet[33334][0] = "next@example.com";
    sheet[40000][2] = "last@example.com";
    suite.addWorkbook("/d/big.ods", {sheet});
    host.files = {"/d/big.ods"};
    run.start(host);
    EXPECT_EQ(host.results, (QStringList{"first@example.com", "middle@example.com",
                                         "next@example.com", "last@example.com"}));
    EXPECT_LE(suite.largestBlock, tsl::ExtractionRun::kMaxBlockCells);
    EXPECT_LE(suite.blocksRead, 12);
}

TEST_F(ExtractionRunTest, LongTextsShrinkTheBlocksToTheByteBudget) {
    // 20,000 rows of one 5,000-character text: 200 MB in blocks of whole rows by count.
    const QString longText = QString(5000, 'x') + " tail@example.com";
    FakeSheet sheet(20000, std::vector<QString>{longText});
    sheet[19999][0] = "last@example.com";
    suite.addWorkbook("/d/long.ods", {sheet});
    host.files = {"/d/long.ods"};
    run.start(host);
    EXPECT_EQ(host.results, (QStringList{"tail@example.com", "last@example.com"}));
    EXPECT_LE(suite.largestBlockBytes, 2 * tsl::kBlockTextBudgetBytes);
}

// Files that cannot be loaded, are missing, are not spreadsheets or give no document each yield
// one report under the same location, with the path as a prefix; the non-spreadsheet gets a
// different label from the other three. The good files on both sides are still read, "Done." is
// shown, failedFiles() counts 4 and no document stays open.
TEST_F(ExtractionRunTest, FailingFilesGiveOneReportEachAndTheRunGoesOn) {
    suite.addWorkbook("/d/good1.ods", {FakeSheet{{"a@example.com"}}});
    suite.addUnloadable("/d/corrupt.ods");
    suite.addNonSpreadsheet("/d/notes.txt");
    suite.addNoDocument("/d/locked.ods");
    suite.addWorkbook("/d/good2.ods", {FakeSheet{{"b@example.com"}}});
    host.files = {"/d/good1.ods", "/d/corrupt.ods", "/d/missing.ods",
                  "/d/notes.txt", "/d/locked.ods",  "/d/good2.ods"};
    run.start(host);
    EXPECT_EQ(host.results, (QStringList{"a@example.com", "b@example.com"}));
    EXPECT_EQ(host.messages, QStringList{"Done."});
    ASSERT_EQ(reporter.reports.size(), 4u);
    const std::vector<std::pair<QString, int>> expected = {{"/d/corrupt.ods", 122},
                                                           {"/d/missing.ods", 122},
                                                           {"/d/notes.txt", 124},
                                                           {"/d/locked.ods", 122}};
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(reporter.reports[k].location, "Form1.PushButton2_Click");
        EXPECT_EQ(reporter.reports[k].line, expected[k].second);
        EXPECT_TRUE(reporter.reports[k].description.startsWith(expected[k].first + ": "))
            << reporter.reports[k].description.toStdString();
    }
    EXPECT_EQ(run.failedFiles(), 4);
    EXPECT_EQ(suite.openDocuments, 0);  // the non-spreadsheet was closed too
    EXPECT_FALSE(run.IsExtracting());
}

// The first three connections die at connect, load and read; each kills only its own file. File 4,
// on a fresh connection, is read normally, and the three reports carry three different labels.
TEST_F(ExtractionRunTest, DeadConnectionFailsOnlyItsFileAndKeepsWhatWasFound) {
    FakeSheet sheet(3, std::vector<QString>(1));
    sheet[0][0] = "x@example.com";
    suite.addWorkbook("/d/1.ods", {FakeSheet{{"one@example.com"}}});
    suite.addWorkbook("/d/2.ods", {FakeSheet{{"two@example.com"}}, sheet});
    suite.addWorkbook("/d/3.ods", {FakeSheet{{"three@example.com"}}});
    suite.addWorkbook("/d/4.ods", {FakeSheet{{"four@example.com"}}});
    suite.connectionDiesAt(1, FakeSuite::DeathPoint::Connect);
    suite.connectionDiesAt(2, FakeSuite::DeathPoint::Load);
    suite.connectionDiesAt(3, FakeSuite::DeathPoint::Read);
    host.files = {"/d/1.ods", "/d/2.ods", "/d/3.ods", "/d/4.ods"};
    run.start(host);
    EXPECT_EQ(host.results, QStringList{"four@example.com"});
    ASSERT_EQ(reporter.reports.size(), 3u);
    EXPECT_EQ(reporter.reports[0].line, 118);
    EXPECT_EQ(reporter.reports[1].line, 122);
    EXPECT_EQ(reporter.reports[2].line, 136);
    EXPECT_EQ(host.messages, QStringList{"Done."});
}

// The first block read passes and every later one throws, so the second sheet fails after the
// first sheet's address was appended. The report is "path: message" and the document is closed.
TEST_F(ExtractionRunTest, AddressesBeforeAFailureStay) {
    // The second sheet dies while being read; the first sheet's address stays.
    suite.addWorkbook("/d/1.ods",
                      {FakeSheet{{"kept@example.com"}}, FakeSheet{{"lost@example.com"}}});
    int blocks = 0;
    suite.onReadBlock([&] {
        if (++blocks == 1) {
            return;
        }
        throw tsl::SuiteError("Sheet vanished");
    });
    host.files = {"/d/1.ods"};
    run.start(host);
    EXPECT_EQ(host.results, QStringList{"kept@example.com"});
    ASSERT_EQ(reporter.reports.size(), 1u);
    EXPECT_EQ(reporter.reports[0].description, "/d/1.ods: Sheet vanished");
    EXPECT_EQ(suite.openDocuments, 0);
}

// Each of the two candidates calls start from inside the run, and both calls are ignored: one
// clear, one load, one "Done." and unchanged results.
TEST_F(ExtractionRunTest, SecondStartFromInsideTheRunIsIgnored) {
    suite.addWorkbook("/d/1.ods", {FakeSheet{{"a@example.com b@example.com"}}});
    host.files = {"/d/1.ods"};
    int inner = 0;
    host.onUi = [&] {
        EXPECT_TRUE(run.IsExtracting());
        ++inner;
        run.start(host);  // a second click while running
    };
    run.start(host);
    EXPECT_EQ(inner, 2);
    EXPECT_EQ(host.messages, QStringList{"Done."});
    EXPECT_EQ(host.clears, 1);
    EXPECT_EQ(suite.loads, 1);
    EXPECT_EQ(host.results, (QStringList{"a@example.com", "b@example.com"}));
}

// The host's list is cleared after "a" is appended and before "b" is checked, and the run then
// appends "b" to the emptied list without clearing again.
TEST_F(ExtractionRunTest, ClearResultsDuringTheRunKeepsAppendingAfterIt) {
    suite.addWorkbook("/d/1.ods", {FakeSheet{{"a@example.com", "b@example.com"}}});
    host.files = {"/d/1.ods"};
    host.onUi = [&] {
        if (host.results.size() == 1) {
            host.results.clear();
        }
    };
    run.start(host);
    EXPECT_EQ(host.results, QStringList{"b@example.com"});
}

TEST_F(ExtractionRunTest, EndingStopsAtOnceAndSilently) {
    suite.addWorkbook(
        "/d/1.ods", {FakeSheet{{"a@example.com", "b@example.com c@example.com", "x@example.com"}}});
    suite.addWorkbook("/d/2.ods", {FakeSheet{{"d@example.com"}}});
    host.files = {"/d/1.ods", "/d/2.ods"};
    host.onUi = [&] {
        if (host.uiCalls == 2) {
            host.endingNow = true;  // the window is being closed
        }
    };
    run.start(host);
    EXPECT_EQ(host.results, QStringList{"a@example.com"});
    EXPECT_EQ(host.uiCalls, 2);
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_TRUE(reporter.reports.empty());
    // The next file may have been read ahead meanwhile; it is closed and the suite ended.
    EXPECT_EQ(suite.openDocuments, 0);
    EXPECT_GE(suite.aborts, 1);
    EXPECT_GE(suite.shutdowns, 1);
    EXPECT_FALSE(run.IsExtracting());
}

// Ending is flagged while the first file opens, so no cell is read and nothing is appended or
// reported, yet the opened document is closed.
TEST_F(ExtractionRunTest, EndingDuringALoadStopsBeforeReading) {
    suite.addWorkbook("/d/1.ods", {FakeSheet{{"a@example.com"}}});
    suite.addWorkbook("/d/2.ods", {FakeSheet{{"b@example.com"}}});
    host.files = {"/d/1.ods", "/d/2.ods"};
    suite.onOpen([&](const QString&) { host.endingNow = true; });
    run.start(host);
    EXPECT_TRUE(host.results.isEmpty());
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_TRUE(reporter.reports.empty());
    EXPECT_EQ(suite.openDocuments, 0);
    EXPECT_GE(suite.aborts, 1);
}

// The file added during the run is not loaded; only the first file is read.
TEST_F(ExtractionRunTest, FileAddedDuringTheRunIsNotProcessed) {
    suite.addWorkbook("/d/1.ods", {FakeSheet{{"a@example.com"}}});
    suite.addWorkbook("/d/2.ods", {FakeSheet{{"b@example.com"}}});
    host.files = {"/d/1.ods"};
    host.onUi = [&] { host.files.append("/d/2.ods"); };
    run.start(host);
    EXPECT_EQ(host.results, QStringList{"a@example.com"});
    EXPECT_EQ(suite.loads, 1);
}

// A thread, a process or a descriptor refused while the second file is opened (the reading
// starting a suite, say): every later file would fail alike, so the run ends there with one
// report, without "Done.", and the next run starts afresh.
class RefusedResource : public ExtractionRunTest,
                        public ::testing::WithParamInterface<std::function<void()>> {};

// The refusal comes while file 2 opens. The run stops with one report and no "Done.", and only
// file 1 is summarized. The second run, without the refusal, clears the flag, reads files 1 to 3
// again and reports the unloadable file 4.
TEST_P(RefusedResource, EndsTheRunWithOneReport) {
    suite.addWorkbook("/d/1.ods", {FakeSheet{{"a@example.com"}}});
    suite.addWorkbook("/d/2.ods", {FakeSheet{{"b@example.com"}}});
    suite.addWorkbook("/d/3.ods", {FakeSheet{{"c@example.com"}}});
    suite.addUnloadable("/d/4.ods");
    host.files = {"/d/1.ods", "/d/2.ods", "/d/3.ods", "/d/4.ods"};
    bool refuse = true;
    suite.onOpen([&](const QString& path) {
        if (refuse && path == "/d/2.ods") {
            GetParam()();
        }
    });
    run.start(host);
    EXPECT_EQ(host.results, QStringList{"a@example.com"});
    ASSERT_EQ(reporter.reports.size(), 1u);
    EXPECT_EQ(reporter.reports[0].line, 114);
    EXPECT_TRUE(reporter.reports[0].description.startsWith("Out of resources: "))
        << reporter.reports[0].description.toStdString();
    EXPECT_TRUE(reporter.reports[0].description.contains("(ulimit -u)"));
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_EQ(host.busyChanges, (std::vector<bool>{true, false}));
    ASSERT_EQ(host.summaries.size(), 1u);
    EXPECT_EQ(host.summaries[0].path, "/d/1.ods");
    EXPECT_TRUE(run.endedOutOfResources());
    EXPECT_FALSE(run.IsExtracting());
    EXPECT_EQ(suite.openDocuments, 0);

    refuse = false;
    reporter.reports.clear();
    host.messages.clear();
    run.start(host);
    EXPECT_FALSE(run.endedOutOfResources());
    EXPECT_EQ(host.results, (QStringList{"a@example.com", "b@example.com", "c@example.com"}));
    EXPECT_EQ(host.messages, QStringList{"Done."});
    EXPECT_EQ(reporter.reports.size(), 1u);  // the unloadable file, as always
}

// The two ways a refusal reaches the run: a std::system_error for EAGAIN, and the project's
// throwOutOfResources with the same errno.
INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedResource,
    ::testing::Values(
        [] {
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        },
        [] { tsl::throwOutOfResources(QStringLiteral("a process for LibreOffice"), EAGAIN); }));

}  // namespace
