// tessaloom-extract over real workbooks through the real suite.
#include "extraction/ExtractEmails.h"
#include "sheets/IsInstalled.h"
#include "support/FixtureAddresses.h"
#include "support/QtPrinters.h"
#include "support/SuiteProcesses.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

QString fixture(const char* name) {
    return qEnvironmentVariable("TESSALOOM_TEST_DATA") + QStringLiteral("/sheets/") +
           QString::fromUtf8(name);
}

QString tool() {
    return qEnvironmentVariable("TESSALOOM_BIN_DIR") + "/tessaloom-extract";
}

struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Outcome runTool(const QStringList& args,
                const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(tool(), args);
    EXPECT_TRUE(p.waitForStarted(30000));
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(300000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

TEST(CliFiles, AddressesInFileOrderAndEachFailingFileReportedOnce) {
    QTemporaryDir dir;
    const QString awkward = dir.filePath(QStringLiteral("Mail list #2 50% Ærø.ods"));
    ASSERT_TRUE(QFile::copy(fixture("small.ods"), awkward));
    const QString truncated = dir.filePath(QStringLiteral("truncated.xlsx"));
    {
        QFile in(fixture("book.xlsx"));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QFile out(truncated);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(in.readAll().left(1500));
    }
    const QString missing = dir.filePath(QStringLiteral("missing.ods"));
    const QString notes = dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile out(notes);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("plain text, not a workbook\n");
    }

    const Outcome r =
        runTool({awkward, truncated, fixture("book.ods"), missing, notes, fixture("book.xlsx")});
    EXPECT_EQ(r.exitCode, 1);

    // The cell texts in reading order, through the scanner: what the run must give.
    const QStringList expected = tsl::test::smallThenXlsxAddresses();
    EXPECT_EQ(QString::fromUtf8(r.out), expected.join('\n') + '\n');

    const QList<QByteArray> lines = r.err.trimmed().split('\n');
    // One line per failing file, in run order.
    const QStringList failing{truncated, missing, notes};
    ASSERT_EQ(lines.size(), failing.size()) << r.err.toStdString();
    for (int i = 0; i < failing.size(); ++i) {
        const QString line = QString::fromUtf8(lines[i]);
        EXPECT_TRUE(line.contains(failing[i])) << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral("Form1.PushButton2_Click"))) << line.toStdString();
    }
    EXPECT_TRUE(lines[0].contains("at line 122")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("at line 122")) << lines[1].toStdString();
}

TEST(CliFiles, PasswordProtectedWorkbookIsOneFailureAmongGoodOnes) {
    const Outcome r =
        runTool({fixture("small.ods"), fixture("encrypted.ods"), fixture("book.xlsx")});
    EXPECT_EQ(r.exitCode, 1);

    const QStringList expected = tsl::test::smallThenXlsxAddresses();
    EXPECT_EQ(QString::fromUtf8(r.out), expected.join('\n') + '\n');

    const QList<QByteArray> lines = r.err.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1) << r.err.toStdString();
    const QString line = QString::fromUtf8(lines[0]);
    EXPECT_TRUE(line.contains(fixture("encrypted.ods"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("Form1.PushButton2_Click"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("at line 122"))) << line.toStdString();
}

TEST(CliFiles, CommaLineAndSuccessWhenEveryFileWasRead) {
    const Outcome r = runTool({"--comma", fixture("small.xlsx"), fixture("small.ods")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Ann@Example.com\n");
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

TEST(CliFiles, MissingSuiteExitsWithThreeAndTheMessage) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TESSALOOM_SOFFICE", "/nonexistent/program/soffice.bin");
    const Outcome r = runTool({fixture("small.ods")}, env);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(QString::fromUtf8(r.err), tsl::officeSuiteMissingMessage() + '\n');
}

class CliSignal : public ::testing::TestWithParam<int> {};

TEST_P(CliSignal, InterruptedToolTakesItsSuiteDown) {
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < 200; ++i) {
        const QString copy = dir.filePath(QStringLiteral("book%1.ods").arg(i));
        ASSERT_TRUE(QFile::copy(fixture("book.ods"), copy));
        files << copy;
    }
    QProcess p;
    p.start(tool(), files);
    ASSERT_TRUE(p.waitForStarted(30000));
    const pid_t toolPid = static_cast<pid_t>(p.processId());
    QDeadlineTimer deadline(120000);
    while (tsl::test::ourSuiteProcesses(toolPid).empty() && !deadline.hasExpired() &&
           p.state() == QProcess::Running) {
        QThread::msleep(50);
    }
    const auto suites = tsl::test::ourSuiteProcesses(toolPid);
    ASSERT_FALSE(suites.empty()) << "the tool never started its suite";
    ::kill(toolPid, GetParam());
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
    QDeadlineTimer gone(10000);
    while (!tsl::test::ourSuiteProcesses(toolPid).empty() && !gone.hasExpired()) {
        QThread::msleep(50);
    }
    EXPECT_TRUE(tsl::test::ourSuiteProcesses(toolPid).empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, CliSignal, ::testing::Values(SIGINT, SIGTERM), [](const auto& p) {
    return std::string(p.param == SIGINT ? "SIGINT" : "SIGTERM");
});

}  // namespace
