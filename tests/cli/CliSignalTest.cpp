// An interrupted tessaloom-extract keeps what it printed whole, takes its suite down with
// its pipe socket and profile lock, and exits with 128 + the signal.
#include "sheets/process/SuiteProfile.h"
#include "support/FlatSheet.h"
#include "support/QtPrinters.h"
#include "support/SuiteProcesses.h"
#include "support/WaitUntil.h"

#include "ToolProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

constexpr int kFiles = 60;

// A workbook of one cell holding one address of its own.
void writeFlatSheet(const QString& path, int i) {
    tsl::test::writeFlatSheet(path, QStringLiteral("S"),
                              "<table:table-row>" +
                                  tsl::test::flatCell(QStringLiteral("user%1@example.com").arg(i)) +
                                  "</table:table-row>\n");
}

// Profile locks in our cache folder still naming process pid.
QStringList locksHeldBy(qint64 pid) {
    QStringList held;
    const QDir base(tsl::SuiteProfile::baseFolder());
    for (const QString& name : base.entryList({"*.lock"}, QDir::Files | QDir::Hidden)) {
        QFile f(base.filePath(name));
        if (f.open(QIODevice::ReadOnly) && f.readLine().trimmed() == QByteArray::number(pid)) {
            held << name;
        }
    }
    return held;
}

// Whether one of the suites of process owner has the file at path open, or the working copy
// of it that the suite is given to read: named by the extension only, told by its size.
bool aSuiteHasOpen(pid_t owner, const QString& path) {
    const QFileInfo file(path);
    for (const pid_t suite : tsl::test::ourSuiteProcesses(owner)) {
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(suite));
        for (const QFileInfo& fd :
             fds.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            const QFileInfo target(fd.symLinkTarget());
            if (target.suffix() == file.suffix() && target.size() == file.size()) {
                return true;
            }
        }
    }
    return false;
}

struct SignalCase {
    int signal;
    const char* format;
};

class CliSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(CliSignal, KeepsWhatWasPrintedAndTakesItsSuiteDown) {
    const SignalCase& c = GetParam();
    QTemporaryDir dir;
    QStringList args{"--format", c.format};
    for (int i = 1; i <= kFiles; ++i) {
        const QString path = dir.filePath(QStringLiteral("book%1.fods").arg(i));
        writeFlatSheet(path, i);
        args << path;
    }
    QProcess p;
    p.start(tsl::test::toolPath(), args);
    ASSERT_TRUE(p.waitForStarted(30000));
    const qint64 toolPid = p.processId();
    // Once three addresses are out, the run is well under way.
    QByteArray out;
    tsl::test::waitUntil([&] {
        p.waitForReadyRead(0);
        out += p.readAllStandardOutput();
        return out.count('@') >= 3 || p.state() != QProcess::Running;
    });
    ASSERT_GE(out.count('@'), 3) << p.readAllStandardError().toStdString();
    ASSERT_FALSE(tsl::test::ourSuiteProcesses(static_cast<pid_t>(toolPid)).empty());
    ::kill(static_cast<pid_t>(toolPid), c.signal);
    ASSERT_TRUE(p.waitForFinished(60000));
    out += p.readAllStandardOutput();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 128 + c.signal) << p.readAllStandardError().toStdString();

    // Whole lines, the addresses of the first files in order, and not all of them.
    ASSERT_TRUE(out.endsWith('\n')) << out.toStdString();
    QStringList addresses;
    const QByteArray format(c.format);
    for (const QByteArray& line : out.trimmed().split(format == "comma" ? ',' : '\n')) {
        addresses << (format == "jsonl"
                          ? QJsonDocument::fromJson(line).object().value("address").toString()
                          : QString::fromUtf8(line));
    }
    ASSERT_LT(addresses.size(), kFiles);
    for (int i = 0; i < addresses.size(); ++i) {
        EXPECT_EQ(addresses[i], QStringLiteral("user%1@example.com").arg(i + 1));
    }

    EXPECT_TRUE(tsl::test::ourSuiteProcesses(static_cast<pid_t>(toolPid)).empty());
    EXPECT_TRUE(tsl::test::ourLeftoverPipeSockets(static_cast<pid_t>(toolPid)).isEmpty());
    EXPECT_TRUE(tsl::test::ourPipeFolders(static_cast<pid_t>(toolPid)).isEmpty());
    EXPECT_TRUE(locksHeldBy(toolPid).isEmpty()) << locksHeldBy(toolPid).join(' ').toStdString();
}

// A workbook big enough that the suite takes a while to load it.
void writeBigFlatSheet(const QString& path, int rows) {
    QByteArray body;
    for (int i = 0; i < rows; ++i) {
        body += "<table:table-row>" +
                tsl::test::flatCell(QStringLiteral("row %1 with some words").arg(i)) +
                tsl::test::flatCell(QStringLiteral("big%1@example.com").arg(i)) +
                "</table:table-row>\n";
    }
    tsl::test::writeFlatSheet(path, QStringLiteral("Big"), body);
}

TEST(CliSignalDuringLoad, EndsTheSuiteUnderTheCallWithoutReportingTheFile) {
    QTemporaryDir dir;
    const QString small = dir.filePath("small.fods");
    const QString big = dir.filePath("big.fods");
    writeFlatSheet(small, 1);
    writeBigFlatSheet(big, 150000);
    QProcess p;
    p.start(tsl::test::toolPath(), {"--stats", small, big});
    ASSERT_TRUE(p.waitForStarted(30000));
    const qint64 toolPid = p.processId();
    // The first file's line is out and a suite holds the big one open: it closes the file
    // once it has loaded it, so the load is under way.
    QByteArray err;
    bool loading = false;
    tsl::test::waitUntil([&] {
        p.waitForReadyRead(0);
        err += p.readAllStandardError();
        loading = err.contains("1/2 ") && aSuiteHasOpen(static_cast<pid_t>(toolPid), big);
        return loading || p.state() != QProcess::Running;
    });
    ASSERT_TRUE(err.contains("1/2 ")) << err.toStdString();
    ASSERT_TRUE(loading) << "no suite was seen loading the big workbook\n" << err.toStdString();
    ::kill(static_cast<pid_t>(toolPid), SIGINT);
    ASSERT_TRUE(p.waitForFinished(120000));
    err += p.readAllStandardError();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 128 + SIGINT) << err.toStdString();
    EXPECT_EQ(p.readAllStandardOutput(), "user1@example.com\n");
    // Ending the suite under a call is not the file's fault: no report of it.
    EXPECT_FALSE(err.contains("Form1.PushButton2_Click")) << err.toStdString();
    EXPECT_FALSE(err.contains("2/2 ")) << err.toStdString();
    EXPECT_TRUE(tsl::test::ourSuiteProcesses(static_cast<pid_t>(toolPid)).empty());
    EXPECT_TRUE(tsl::test::ourLeftoverPipeSockets(static_cast<pid_t>(toolPid)).isEmpty());
    EXPECT_TRUE(tsl::test::ourPipeFolders(static_cast<pid_t>(toolPid)).isEmpty());
    EXPECT_TRUE(locksHeldBy(toolPid).isEmpty()) << locksHeldBy(toolPid).join(' ').toStdString();
}

// Where the usual cache folder cannot be used, the run's private folder goes with it.
TEST(CliSignalPrivateFolder, TheRunsPrivateFolderGoesToo) {
    QTemporaryDir dir;
    QStringList args;
    for (int i = 1; i <= kFiles; ++i) {
        const QString path = dir.filePath(QStringLiteral("book%1.fods").arg(i));
        writeFlatSheet(path, i);
        args << path;
    }
    const QString file = dir.filePath(QStringLiteral("file"));
    QFile(file).open(QIODevice::WriteOnly);
    const QString temp = dir.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CACHE_HOME"), file + QStringLiteral("/cache"));
    env.insert(QStringLiteral("TMPDIR"), temp);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(tsl::test::toolPath(), args);
    ASSERT_TRUE(p.waitForStarted(30000));
    const qint64 toolPid = p.processId();
    QByteArray out;
    tsl::test::waitUntil([&] {
        p.waitForReadyRead(0);
        out += p.readAllStandardOutput();
        return out.count('@') >= 3 || p.state() != QProcess::Running;
    });
    ASSERT_GE(out.count('@'), 3) << p.readAllStandardError().toStdString();
    const QStringList made = QDir(temp).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(made.size(), 1);
    EXPECT_TRUE(made.front().startsWith(QStringLiteral("tessaloom-run-")));
    ::kill(static_cast<pid_t>(toolPid), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 128 + SIGTERM);
    EXPECT_TRUE(tsl::test::ourSuiteProcesses(static_cast<pid_t>(toolPid)).empty());
    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

INSTANTIATE_TEST_SUITE_P(Signals, CliSignal,
                         ::testing::Values(SignalCase{SIGINT, "lines"},
                                           SignalCase{SIGTERM, "comma"},
                                           SignalCase{SIGHUP, "jsonl"}),
                         [](const auto& param) {
                             return std::string(param.param.signal == SIGINT    ? "SIGINT"
                                                : param.param.signal == SIGTERM ? "SIGTERM"
                                                                                : "SIGHUP") +
                                    "_" + param.param.format;
                         });

}  // namespace
