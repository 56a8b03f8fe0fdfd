// Suite process groups are signalled only while recorded, i.e. before their leader is
// reaped; a signal to us takes the suites and the files they leave behind with it.
#include "sheets/process/SuiteSignals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// A child in a process group of its own that just waits to be ended.
pid_t sleeper() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        for (;;) {
            ::pause();
        }
    }
    ::setpgid(pid, pid);
    return pid;
}

// How the child ended: the signal that ended it, or 0 while it still runs.
int endedBy(pid_t pid, bool wait) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, wait ? 0 : WNOHANG);
    return r == pid && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

TEST(SuiteGroups, RecordedGroupIsSignalled) {
    const pid_t child = sleeper();
    ASSERT_GT(child, 0);
    ASSERT_TRUE(tsl::registerSuiteProcessGroup(child, {}));
    EXPECT_TRUE(tsl::signalSuiteProcessGroup(child, SIGKILL));
    EXPECT_EQ(endedBy(child, true), SIGKILL);
    tsl::forgetSuiteProcessGroup(child);
}

TEST(SuiteGroups, ForgottenGroupIsNeverSignalled) {
    const pid_t child = sleeper();
    ASSERT_GT(child, 0);
    ASSERT_TRUE(tsl::registerSuiteProcessGroup(child, {}));
    tsl::forgetSuiteProcessGroup(child);
    // As the watchdog would after the leader was reaped: nothing is sent.
    EXPECT_FALSE(tsl::signalSuiteProcessGroup(child, SIGKILL));
    ::usleep(20000);
    EXPECT_EQ(endedBy(child, false), 0);
    ::kill(child, SIGKILL);
    EXPECT_EQ(endedBy(child, true), SIGKILL);
}

TEST(SuiteGroups, SlotsAreReusedOnceForgotten) {
    // Far more starts than there are slots, as a long run with restarts makes.
    for (pid_t fake = 1000000; fake < 1000100; ++fake) {
        ASSERT_TRUE(tsl::registerSuiteProcessGroup(fake, {QStringLiteral("/nonexistent/socket")}));
        tsl::forgetSuiteProcessGroup(fake);
    }
}

TEST(SuiteGroups, KillingAllTakesTheGroupsTheirSocketsTheirFolderAndTheLeftoverFiles) {
    QTemporaryDir dir;
    // The suite's pipe folder with its two sockets, and a profile lock elsewhere.
    const QString pipes = dir.filePath(QStringLiteral("tsl-1-abcdef"));
    ASSERT_TRUE(QDir().mkdir(pipes));
    const QString socket = pipes + QStringLiteral("/OSL_PIPE_0_x");
    const QString single = pipes + QStringLiteral("/OSL_PIPE_0_SingleOfficeIPC_y");
    const QString lock = dir.filePath(QStringLiteral("suite-profile-0.lock"));
    for (const QString& path : {socket, single, lock}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const pid_t child = sleeper();
    ASSERT_TRUE(tsl::registerSuiteProcessGroup(child, {socket, single, pipes}));
    ASSERT_TRUE(tsl::registerLeftoverFile(lock));

    tsl::killAllSuiteProcessGroups();

    EXPECT_EQ(endedBy(child, true), SIGKILL);
    for (const QString& path : {socket, single, pipes, lock}) {
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    }
    tsl::forgetSuiteProcessGroup(child);
    tsl::forgetLeftoverFile(lock);
}

TEST(SuiteGroups, KillingAllLeavesAFolderThatIsNotEmptyAndFilesOfOthers) {
    QTemporaryDir dir;
    const QString pipes = dir.filePath(QStringLiteral("tsl-1-abcdef"));
    ASSERT_TRUE(QDir().mkdir(pipes));
    const QString unknown = pipes + QStringLiteral("/not-a-name-we-gave");
    const QString othersFile = dir.filePath(QStringLiteral("OSL_PIPE_0_x"));
    for (const QString& path : {unknown, othersFile}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(::chown(QFile::encodeName(othersFile).constData(), 65534, 65534), 0);
    }
    const pid_t child = sleeper();
    ASSERT_TRUE(tsl::registerSuiteProcessGroup(child, {othersFile, pipes}));

    tsl::killAllSuiteProcessGroups();

    EXPECT_EQ(endedBy(child, true), SIGKILL);
    EXPECT_TRUE(QFileInfo::exists(unknown));
    EXPECT_TRUE(QFileInfo(pipes).isDir());
    // Only a file of our own is removed (as root another user's could be).
    EXPECT_EQ(QFileInfo::exists(othersFile), asRoot);
    tsl::forgetSuiteProcessGroup(child);
}

TEST(SuiteGroups, ForgottenLeftoverFileStays) {
    QTemporaryDir dir;
    const QString lock = dir.filePath(QStringLiteral("suite-profile-1.lock"));
    QFile f(lock);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(tsl::registerLeftoverFile(lock));
    tsl::forgetLeftoverFile(lock);
    tsl::killAllSuiteProcessGroups();
    EXPECT_TRUE(QFile::exists(lock));
}

}  // namespace
