// The window program ended by a signal takes its suite with it and leaves neither the pipes'
// sockets and their folder nor the profile lock behind.
#include "sheets/process/SuiteProfile.h"
#include "support/QtPrinters.h"
#include "support/SuiteProcesses.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QProcess>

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

INSTANTIATE_TEST_SUITE_P(Signals, SignalLeftovers, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& p) {
                             return std::string(p.param == SIGINT    ? "SIGINT"
                                                : p.param == SIGTERM ? "SIGTERM"
                                                                     : "SIGHUP");
                         });

}  // namespace
