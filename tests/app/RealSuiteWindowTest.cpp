// The window over the real office suite: a private suite process of this test's own.
#include "WindowFixture.h"

#include "app/lists/SaveWithWhereFound.h"
#include "common/Settings.h"
#include "sheets/bridge/SuiteFactory.h"
#include "support/SuiteProcesses.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace tsl::test {
namespace {

// Builds a fixture path under the folder named by the TESSALOOM_TEST_DATA environment variable.
QString fixture(const char* name) {
    return qEnvironmentVariable("TESSALOOM_TEST_DATA") + "/sheets/" + name;
}

// Runs a real extraction of two workbooks. Addresses are listed in the order found across the
// files, and duplicates are matched without regard to case, with the first spelling kept.
TEST(RealSuiteWindow, StartExtractingReadsRealWorkbooksAndLeavesNoSuiteBehind) {
    TempSettings settings;
    ScriptedDialogs dialogs;
    RecordingReporter errors;
    const std::unique_ptr<OfficeSuite> suite = createOfficeSuite();
    {
        Form1 form(*suite);
        ASSERT_TRUE(form.Form_Load());
        form.show();
        form.AddFileToList(fixture("book.ods"));
        form.AddFileToList(fixture("small.ods"));  // Ann@Example.com: seen already
        // The click runs the whole extraction before it returns, so the checks below already see
        // the finished list and the single "Done." message.
        QTest::mouseClick(form.pushButton(2), Qt::LeftButton);
        EXPECT_EQ(texts(*form.listView2()),
                  QStringList({"Last@Corner.example", "d10@sparse.example", "first@one.example",
                               "second@two.example", "made@formula.example", "ann@example.com",
                               "Bob@Example.org"}));
        ASSERT_EQ(dialogs.messages().size(), 1u);
        EXPECT_EQ(dialogs.messages()[0].text, "Done.");
        EXPECT_TRUE(errors.reports.empty());
        // The check right after close() passes only if closing ends the suite process before
        // close() returns.
        form.close();  // ends the suite with the window
        EXPECT_TRUE(ourSuiteProcesses().empty());
    }
}

TEST(RealSuiteWindow, ClosingMidRunEndsTheSuiteProcessAtOnce) {
    TempSettings settings;
    ScriptedDialogs dialogs;
    RecordingReporter errors;
    const std::unique_ptr<OfficeSuite> suite = createOfficeSuite();
    Form1 form(*suite);
    ASSERT_TRUE(form.Form_Load());
    form.show();
    form.AddFileToList(fixture("book.ods"));
    form.AddFileToList(fixture("small.ods"));
    // Arrives the first time the run lets the window work: while the first file is open.
    bool midRun = false;
    // The queued call runs the first time the running extraction lets events through. At that
    // moment it records that a run is active and a suite process exists, then closes the window
    // from inside the run.
    QMetaObject::invokeMethod(
        &form,
        [&] {
            midRun = form.IsExtracting() && !ourSuiteProcesses().empty();
            form.close();
        },
        Qt::QueuedConnection);
    // The click returns once the close has cut the run short. A closed run lists nothing, shows no
    // dialog and leaves no suite process.
    QTest::mouseClick(form.pushButton(2), Qt::LeftButton);
    EXPECT_TRUE(midRun);
    EXPECT_TRUE(form.isClosing());
    EXPECT_FALSE(form.IsExtracting());
    EXPECT_EQ(form.ResultCount(), 0);
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_TRUE(errors.reports.empty());
    EXPECT_TRUE(ourSuiteProcesses().empty());
}

// The window's "Save with where found" of a deep run and the command line's csv of the same
// files are the same bytes.
TEST(RealSuiteWindow, SaveWithWhereFoundEqualsTheCommandLinesCsv) {
    TempSettings settings;
    ScriptedDialogs dialogs;
    RecordingReporter errors;
    QTemporaryDir work;
    const QStringList files{fixture("deep.ods"), fixture("book.xlsx"), fixture("small.ods")};
    const QString saved = work.filePath("window.csv");
    // The setting is written before the suite and window are created so the window's run is a deep
    // one, matching the command line's --deep.
    settings::write("DeepScan", "1");
    const std::unique_ptr<OfficeSuite> suite = createOfficeSuite();
    {
        Form1 form(*suite);
        ASSERT_TRUE(form.Form_Load());
        for (const QString& f : files) {
            form.AddFileToList(f);
        }
        QTest::mouseClick(form.pushButton(2), Qt::LeftButton);
        // More than three rows makes the byte comparison below cover a real amount of output.
        ASSERT_GT(form.ResultCount(), 3);
        // The save dialog answer is queued before saveWithWhereFound asks for a path.
        dialogs.saveAnswers.push_back({{saved}, {}});
        saveWithWhereFound(form);
        form.close();
    }
    EXPECT_TRUE(errors.reports.empty());

    // The command-line tool runs after the window has closed, on the same files. Its standard
    // output is the expected file content, byte for byte.
    QProcess cli;
    cli.start(qEnvironmentVariable("TESSALOOM_BIN_DIR") + "/tessaloom-extract",
              QStringList{"--deep", "--format", "csv", "--no-progress"} + files);
    // Waits up to 300000 ms, five minutes, for the tool to finish.
    ASSERT_TRUE(cli.waitForFinished(300000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    const QByteArray expected = cli.readAllStandardOutput();
    QFile window(saved);
    ASSERT_TRUE(window.open(QIODevice::ReadOnly));
    EXPECT_EQ(window.readAll(), expected);
    // At least one row must end with the field "link" and CRLF, so the match is on real
    // where-found rows.
    EXPECT_TRUE(expected.contains(",link\r\n")) << expected.toStdString();
    EXPECT_TRUE(ourSuiteProcesses().empty());
}

}  // namespace
}  // namespace tsl::test
