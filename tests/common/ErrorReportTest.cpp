/*
 * Checks the exact text of an error report, and that a Trap reports each step that throws, with
 * its line and location, and then carries on with the next. The settings tests hold a TempSettings
 * for their whole body.
 */
#include "common/ErrorReport.h"
#include "common/Settings.h"
#include "support/TempSettings.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Keeps every report in order, so the test can check what Trap handed over.
struct RecordingReporter : tsl::ErrorReporter {
    std::vector<tsl::ErrorReport> reports;
    void report(const tsl::ErrorReport& r) override { reports.push_back(r); }
};

TEST(ErrorReport, TextLayoutIsExact) {
    tsl::test::TempSettings store;
    tsl::settings::write("SupportAddress", "help@example.org");
    const tsl::ErrorReport r{"File not found", "Form1.PushButton2_Click", 122};
    // Lines end in CR LF, two bare CRs come before the support note, and a report without a prefix
    // of its own gets a default one in front of the location.
    EXPECT_EQ(tsl::formatErrorReport(r),
              "File not found\r\nin Quorvane2021/08/31.Form1.PushButton2_Click at line 122\r\r"
              "Please email screenshot of this message to help@example.org");
}

TEST(ErrorReport, WalkUsesItsOwnPrefix) {
    tsl::test::TempSettings store;
    const tsl::ErrorReport r{"x", "AddFolder.GetSubDirectories2016", 104, "Corvessa2021/08/31."};
    const QString text = tsl::formatErrorReport(r);
    EXPECT_TRUE(
        text.contains("\r\nin Corvessa2021/08/31.AddFolder.GetSubDirectories2016 at line 104\r\r"))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(tsl::supportAddress()));
    EXPECT_FALSE(tsl::supportAddress().isEmpty());
}

TEST(Trap, ReportsFailingStepAndResumesWithTheNext) {
    RecordingReporter rec;
    tsl::setErrorReporter(&rec);
    tsl::Trap trap("Form1.Form_Load");
    std::vector<int> ran;
    EXPECT_TRUE(trap.step(100, [&] { ran.push_back(100); }));
    EXPECT_FALSE(trap.step(102, [&] { throw tsl::Error("Overflow"); }));
    // A thrown value that is not an Error still counts as a failure: step returns false and the
    // next step runs.
    EXPECT_FALSE(trap.step(104, [&] { throw 42; }));
    EXPECT_TRUE(trap.step(106, [&] { ran.push_back(106); }));
    tsl::setErrorReporter(nullptr);

    EXPECT_EQ(ran, (std::vector<int>{100, 106}));
    ASSERT_EQ(rec.reports.size(), 2u);
    EXPECT_EQ(rec.reports[0].description, "Overflow");
    EXPECT_EQ(rec.reports[0].line, 102);
    EXPECT_EQ(rec.reports[0].location, "Form1.Form_Load");
    EXPECT_EQ(rec.reports[1].line, 104);
    EXPECT_EQ(trap.failures(), 2);
}

TEST(Settings, ReadsDefaultThenWrittenValue) {
    tsl::test::TempSettings store;
    EXPECT_EQ(tsl::settings::read("Extension", "ods"), "ods");
    tsl::settings::write("Extension", " TXT ");
    EXPECT_EQ(tsl::settings::read("Extension", "ods"), " TXT ");
}

}  // namespace
