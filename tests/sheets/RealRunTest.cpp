// The extraction run end to end over the real suite.
#include "common/ErrorReport.h"
#include "extraction/ExtractEmails.h"
#include "extraction/ExtractionRun.h"
#include "sheets/SuiteFactory.h"
#ifdef TESSALOOM_HAVE_UNO
#include "sheets/uno/UnoSuite.h"
#endif
#include "support/FixtureAddresses.h"
#include "support/QtPrinters.h"
#include "support/RecordingReporter.h"
#include "support/SuiteProcesses.h"
#include "support/TempSettings.h"

#include <QStringList>

#include <functional>

#include <gtest/gtest.h>

#include <csignal>

namespace {

QString fixture(const char* name) {
    return qEnvironmentVariable("TESSALOOM_TEST_DATA") + QStringLiteral("/sheets/") +
           QString::fromUtf8(name);
}

using tsl::test::RecordingReporter;

class Host final : public tsl::RunHost {
public:
    QStringList files;
    QStringList results;
    QStringList messages;
    std::function<void(int file)> onScan;  // called while candidates of a file are scanned

    int FileCount() override { return static_cast<int>(files.size()); }
    QString FileAt(int i) override { return files.at(i - 1); }
    void clearResults() override { results.clear(); }
    void appendResult(const QString& a) override { results.append(a); }
    void setBusy(bool) override {}
    void showMessage(const QString& text) override { messages.append(text); }
    void fileStarted(int i, int, const QString&) override { current_ = i; }
    void letUiThrough() override {
        if (onScan) {
            onScan(current_);
        }
    }

private:
    int current_ = 0;
};

#ifdef TESSALOOM_HAVE_UNO
// Read call by call from here, so that the kill falls between two calls for one file (our
// reader inside the suite reads a small file in one call).
TEST(RealRun, SuiteKilledInTheMiddleOfAFileFailsThatFileOnceAndTheNextWorks) {
    tsl::test::TempSettings settings;
    RecordingReporter reporter;
    std::unique_ptr<tsl::OfficeSuite> suite =
        std::make_unique<tsl::uno::UnoSuite>(tsl::uno::Reading::FromHere);
    Host host;
    host.files = {fixture("small.ods"), fixture("book.ods"), fixture("book.xlsx")};
    bool killed = false;
    host.onScan = [&](int file) {
        if (file == 2 && !killed) {
            killed = true;
            for (pid_t pid : tsl::test::ourSuiteProcesses()) {
                ::kill(pid, SIGKILL);
            }
        }
    };
    tsl::ExtractionRun run(*suite);
    run.start(host);

    EXPECT_TRUE(killed);
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("Done.")});
    ASSERT_EQ(reporter.reports.size(), 1u);
    EXPECT_EQ(reporter.reports[0].location, QStringLiteral("Form1.PushButton2_Click"));
    EXPECT_TRUE(reporter.reports[0].description.contains(fixture("book.ods")));
    EXPECT_EQ(run.failedFiles(), 1);

    // What the broken file gave before the kill stays; the third file gives the rest.
    // The cell texts in reading order, through the scanner: what the run must give.
    const QStringList expected = tsl::test::smallThenXlsxAddresses();
    EXPECT_EQ(host.results, expected);

    suite.reset();
    EXPECT_TRUE(tsl::test::ourSuiteProcesses().empty());
}

#endif

TEST(RealRun, PasswordProtectedWorkbookFailsOnceAndTheRunGoesOn) {
    tsl::test::TempSettings settings;
    RecordingReporter reporter;
    auto suite = tsl::createOfficeSuite();
    Host host;
    host.files = {fixture("small.ods"), fixture("encrypted.ods"), fixture("book.xlsx")};
    tsl::ExtractionRun run(*suite);
    run.start(host);

    EXPECT_EQ(host.messages, QStringList{QStringLiteral("Done.")});
    ASSERT_EQ(reporter.reports.size(), 1u);
    EXPECT_EQ(reporter.reports[0].location, QStringLiteral("Form1.PushButton2_Click"));
    EXPECT_TRUE(reporter.reports[0].description.contains(fixture("encrypted.ods")))
        << reporter.reports[0].description.toStdString();
    EXPECT_EQ(run.failedFiles(), 1);

    // Both good files were read; nothing came out of the locked one.
    const QStringList expected = tsl::test::smallThenXlsxAddresses();
    EXPECT_EQ(host.results, expected);

    suite.reset();
    EXPECT_TRUE(tsl::test::ourSuiteProcesses().empty());
}

}  // namespace
