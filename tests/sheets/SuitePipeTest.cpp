// The suite's pipe: a name nobody can guess, and a socket that is not our own suite's is never
// connected to (checked before the connection is handed over). Leftovers of runs that died
// are removed, and only those.
#include "common/FileNames.h"
#include "sheets/process/SuitePipe.h"
#include "sheets/process/SuiteProcess.h"

#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

// A listening socket at path (bound by this process unless made in a child).
int listenAt(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = tsl::encodeFileName(path);
    std::memcpy(address.sun_path, bytes.constData(), static_cast<size_t>(bytes.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 8) != 0) {
        return -1;
    }
    return fd;
}

// Connections waiting on a listening socket (taken without blocking).
int acceptedCount(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    int count = 0;
    for (;;) {
        const int c = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (c < 0) {
            return count;
        }
        ::close(c);
        ++count;
    }
}

QString socketIn(const char* folder, const QString& name) {
    return QStringLiteral("%1/OSL_PIPE_%2_%3").arg(QLatin1String(folder)).arg(::getuid()).arg(name);
}

TEST(SuitePipe, NamesCarryOurProcessAnd128RandomBits) {
    QSet<QString> names;
    const QString prefix = QStringLiteral("tessaloom-pipe-%1-").arg(::getpid());
    for (int k = 0; k < 100; ++k) {
        const QString name = tsl::newSuitePipeName();
        ASSERT_TRUE(name.startsWith(prefix)) << name.toStdString();
        const QString random = name.mid(prefix.size());
        EXPECT_EQ(random.size(), 32);
        bool hex = false;
        random.left(8).toUInt(&hex, 16);
        EXPECT_TRUE(hex) << name.toStdString();
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 100);
}

TEST(SuitePipe, MissingAndNotListeningAreWaitedFor) {
    const QString path = socketIn("/tmp", tsl::newSuitePipeName());
    EXPECT_EQ(tsl::checkSuitePipe(path, ::getpid()).state, tsl::PipeState::Missing);
    const int fd = listenAt(path);
    ASSERT_GE(fd, 0);
    ::close(fd);  // the file stays, nobody listens
    EXPECT_EQ(tsl::checkSuitePipe(path, ::getpid()).state, tsl::PipeState::NotListening);
    ::unlink(tsl::encodeFileName(path).constData());
}

TEST(SuitePipe, OurSuitesSocketIsOurs) {
    // Here this test program plays the suite.
    const QString path = socketIn("/tmp", tsl::newSuitePipeName());
    const int fd = listenAt(path);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(tsl::checkSuitePipe(path, ::getpid()).state, tsl::PipeState::Ours);
    ::close(fd);
    ::unlink(tsl::encodeFileName(path).constData());
}

TEST(SuitePipe, SocketAnsweredByAnotherProcessIsForeign) {
    const QString path = socketIn("/tmp", tsl::newSuitePipeName());
    const int fd = listenAt(path);
    ASSERT_GE(fd, 0);
    // Our own user, but not the process group of the suite we started.
    const pid_t notOurSuite = 1;
    const tsl::PipeCheck check = tsl::checkSuitePipe(path, notOurSuite);
    EXPECT_EQ(check.state, tsl::PipeState::Foreign);
    EXPECT_TRUE(check.reason.contains(QStringLiteral("not by our office suite")))
        << check.reason.toStdString();
    ::close(fd);
    ::unlink(tsl::encodeFileName(path).constData());
}

TEST(SuitePipe, SocketOfAnotherUserIsForeignAndNeverConnectedTo) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make a socket of another user";
    }
    const QString path = socketIn("/tmp", tsl::newSuitePipeName());
    const int fd = listenAt(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lchown(tsl::encodeFileName(path).constData(), kNobody, kNobody), 0);
    const tsl::PipeCheck check = tsl::checkSuitePipe(path, ::getpid());
    EXPECT_EQ(check.state, tsl::PipeState::Foreign);
    EXPECT_TRUE(check.reason.contains(QStringLiteral("belongs to user 65534")))
        << check.reason.toStdString();
    EXPECT_EQ(acceptedCount(fd), 0);
    ::close(fd);
    ::unlink(tsl::encodeFileName(path).constData());
}

TEST(SuitePipe, FileThatIsNoSocketIsForeign) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("OSL_PIPE_x"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(tsl::checkSuitePipe(path, ::getpid()).state, tsl::PipeState::Foreign);
}

TEST(SuitePipe, StaleSocketsOfOurRunsGoLiveAndOthersStay) {
    const QString stale = socketIn("/tmp", tsl::newSuitePipeName());
    const QString live = socketIn("/tmp", tsl::newSuitePipeName());
    const QString otherKind = socketIn("/tmp", QStringLiteral("someone-elses-%1").arg(::getpid()));
    const int staleFd = listenAt(stale);
    const int liveFd = listenAt(live);
    const int otherFd = listenAt(otherKind);
    ASSERT_GE(staleFd, 0);
    ASSERT_GE(liveFd, 0);
    ASSERT_GE(otherFd, 0);
    ::close(staleFd);
    ::close(otherFd);
    tsl::removeStaleSuiteSockets();
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(live));
    EXPECT_TRUE(QFileInfo::exists(otherKind));  // not a name of ours
    ::close(liveFd);
    for (const QString& path : {live, otherKind}) {
        ::unlink(tsl::encodeFileName(path).constData());
    }
}

TEST(SuitePipe, StaleSocketOfAnotherUserStays) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make a socket of another user";
    }
    const QString path = socketIn("/tmp", tsl::newSuitePipeName());
    const int fd = listenAt(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(::lchown(tsl::encodeFileName(path).constData(), kNobody, kNobody), 0);
    tsl::removeStaleSuiteSockets();
    EXPECT_TRUE(QFileInfo::exists(path));
    ::unlink(tsl::encodeFileName(path).constData());
}

}  // namespace
