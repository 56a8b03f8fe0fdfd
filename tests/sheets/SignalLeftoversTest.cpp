// The window program ended by a signal takes its suite with it and leaves neither the pipes'
// sockets and their folder nor the profile lock behind.
#include "sheets/process/SuiteProfile.h"
#include "support/QtPrinters.h"
#include "support/SuiteProcesses.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace {

// Profile lock files held by process owner (a lock file starts with its owner's id).
QStringList locksOf(pid_t owner) {
    QStringList held;
    const QDir base(tsl::SuiteProfile::baseFolder());
    for (const QString& name : base.entryList({QStringLiteral("*.lock")}, QDir::Files)) {
        QFile f(base.filePath(name));
        if (f.open(QIODevice::ReadOnly) && f.readLine().trimmed() == QByteArray::number(owner)) {
            held << f.fileName();
        }
    }
    return held;
}

class SignalLeftovers : public ::testing::TestWithParam<int> {};

TEST_P(SignalLeftovers, NothingStaysBehind) {
    QProcess window;
    window.start(qEnvironmentVariable("TESSALOOM_BIN_DIR") + QStringLiteral("/tessaloom"), {});
    ASSERT_TRUE(window.waitForStarted(30000));
    const pid_t pid = static_cast<pid_t>(window.processId());
    // Up once its suite answers on the pipe and its profile is locked.
    tsl::test::waitUntil([&] {
        return (!tsl::test::ourLeftoverPipeSockets(pid).isEmpty() && !locksOf(pid).isEmpty() &&
                !tsl::test::ourSuiteProcesses(pid).empty()) ||
               window.state() != QProcess::Running;
    });
    ASSERT_FALSE(tsl::test::ourLeftoverPipeSockets(pid).isEmpty()) << "its suite never came up";
    ASSERT_FALSE(locksOf(pid).isEmpty());

    ::kill(pid, GetParam());
    ASSERT_TRUE(window.waitForFinished(60000));
    EXPECT_TRUE(tsl::test::waitUntil([pid] { return tsl::test::ourSuiteProcesses(pid).empty(); }));
    EXPECT_EQ(tsl::test::ourLeftoverPipeSockets(pid), QStringList());
    EXPECT_EQ(tsl::test::ourPipeFolders(pid), QStringList());
    EXPECT_EQ(locksOf(pid), QStringList());
}

// Where the usual cache folder cannot be used, the run's private folder goes with it.
TEST(SignalLeftoversPrivateFolder, TheRunsPrivateFolderGoesToo) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("file"));
    QFile(file).open(QIODevice::WriteOnly);
    const QString temp = dir.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CACHE_HOME"), file + QStringLiteral("/cache"));
    env.insert(QStringLiteral("TMPDIR"), temp);
    // Else Qt makes its runtime folder in TMPDIR, which is not ours to remove.
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    QProcess window;
    window.setProcessEnvironment(env);
    window.start(qEnvironmentVariable("TESSALOOM_BIN_DIR") + QStringLiteral("/tessaloom"), {});
    ASSERT_TRUE(window.waitForStarted(30000));
    const pid_t pid = static_cast<pid_t>(window.processId());
    const auto locked = [&temp] {
        const QStringList runs = QDir(temp).entryList({QStringLiteral("tessaloom-run-*")},
                                                      QDir::Dirs | QDir::NoDotAndDotDot);
        return runs.size() == 1 &&
               QFile::exists(QStringLiteral("%1/%2/suite-profile-0.lock").arg(temp, runs.front()));
    };
    tsl::test::waitUntil([&] {
        return (locked() && !tsl::test::ourSuiteProcesses(pid).empty()) ||
               window.state() != QProcess::Running;
    });
    ASSERT_TRUE(locked()) << window.readAllStandardError().toStdString();
    ::kill(pid, SIGTERM);
    ASSERT_TRUE(window.waitForFinished(60000));
    EXPECT_TRUE(tsl::test::waitUntil([pid] { return tsl::test::ourSuiteProcesses(pid).empty(); }));
    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalLeftovers, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& p) {
                             return std::string(p.param == SIGINT    ? "SIGINT"
                                                : p.param == SIGTERM ? "SIGTERM"
                                                                     : "SIGHUP");
                         });

}  // namespace
