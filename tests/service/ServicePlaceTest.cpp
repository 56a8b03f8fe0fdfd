// Where the service listens and who may be on either end. A client never connects to a
// socket that is not its own user's, in a folder only its own user may enter, and hangs up on
// one answered by another user; the service never takes over a socket someone listens on.
#include "common/FileNames.h"
#include "service/ServicePlace.h"
#include "support/AsNobody.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace tsl;
using namespace tsl::service;

constexpr uid_t kNobody = 65534;

// True when a connection waits to be accepted on the listening socket.
bool someoneCalled(int listenFd) {
    pollfd p{listenFd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
}

// What reachService(socket) finds as the user nobody: its state and reason.
std::optional<std::pair<Reach, QString>> reachedAsNobody(const QString& socket) {
    const auto seen = test::asNobody([&] {
        const Reached reached = reachService(socket);
        return QStringList{QString::number(static_cast<int>(reached.state)), reached.reason};
    });
    if (!seen) {
        return std::nullopt;
    }
    return std::make_pair(static_cast<Reach>(seen->value(0).toInt()), seen->value(1));
}

QString folderOf(const QTemporaryDir& dir) {
    return dir.filePath(QStringLiteral("tessaloom"));
}

TEST(ServicePlace, ALiveServiceIsNeverTakenOverAndAStaleSocketIs) {
    QTemporaryDir dir;
    const QString socket = folderOf(dir) + QStringLiteral("/extract.sock");
    Listener first = listenForClients(socket);
    ASSERT_GE(first.fd, 0) << first.error.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(encodeFileName(folderOf(dir)).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700U);
    Listener second = listenForClients(socket);
    EXPECT_EQ(second.fd, -1);
    EXPECT_TRUE(second.error.contains(QStringLiteral("already listens")))
        << second.error.toStdString();
    // Ended without removing its socket, as a killed service does.
    ::close(first.fd);
    Listener third = listenForClients(socket);
    ASSERT_GE(third.fd, 0) << third.error.toStdString();
    const Reached reached = reachService(socket);
    ASSERT_EQ(reached.state, Reach::Connected);
    ::close(reached.fd);
    closeListener(third);
    EXPECT_FALSE(QFile::exists(socket));
    EXPECT_EQ(reachService(socket).state, Reach::Absent);
}

TEST(ServicePlace, AFolderOthersMayEnterIsNeverUsed) {
    QTemporaryDir dir;
    const QString socket = folderOf(dir) + QStringLiteral("/extract.sock");
    Listener listener = listenForClients(socket);
    ASSERT_GE(listener.fd, 0);
    ASSERT_EQ(::chmod(encodeFileName(folderOf(dir)).constData(), 0755), 0);
    const Reached reached = reachService(socket);
    EXPECT_EQ(reached.state, Reach::Foreign);
    EXPECT_TRUE(reached.reason.contains(QStringLiteral("others may enter")))
        << reached.reason.toStdString();
    EXPECT_FALSE(someoneCalled(listener.fd));
    Listener again = listenForClients(socket);  // nor does a service listen in it
    EXPECT_EQ(again.fd, -1);
    ::chmod(encodeFileName(folderOf(dir)).constData(), 0700);
    closeListener(listener);
}

// Another user's folder, another user's socket in our folder, and our socket file answered by
// another user's process: the client (an ordinary user, nobody) never uses them, and connects
// only where it must to learn who answers.
TEST(ServicePlace, AnotherUsersSocketIsNeverUsed) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as two users";
    }
    struct Case {
        const char* what;
        uid_t folderOwner;
        uid_t socketOwner;
        bool connects;  // the only way to see who answers
    };
    const Case cases[] = {
        {"the folder is another user's", 0, 0, false},
        {"the socket is another user's", kNobody, 0, false},
        {"the socket is answered by another user", kNobody, kNobody, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ::chmod(encodeFileName(dir.path()).constData(), 0755);
        const QString socket = folderOf(dir) + QStringLiteral("/extract.sock");
        Listener listener = listenForClients(socket);  // ours: root's
        ASSERT_GE(listener.fd, 0);
        ASSERT_EQ(::chown(encodeFileName(folderOf(dir)).constData(), c.folderOwner, c.folderOwner),
                  0);
        ASSERT_EQ(::chown(encodeFileName(socket).constData(), c.socketOwner, c.socketOwner), 0);
        ::chmod(encodeFileName(socket).constData(), 0666);
        const auto seen = reachedAsNobody(socket);
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(seen->first, Reach::Foreign) << seen->second.toStdString();
        EXPECT_FALSE(seen->second.isEmpty());
        EXPECT_EQ(someoneCalled(listener.fd), c.connects);
        if (c.connects) {
            // It hung up without a word.
            const int fd = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
            ASSERT_GE(fd, 0);
            EXPECT_FALSE(peerIsOurUser(fd));
            char byte = 0;
            EXPECT_EQ(::recv(fd, &byte, 1, 0), 0);
            ::close(fd);
        }
        ::chown(encodeFileName(folderOf(dir)).constData(), 0, 0);
        closeListener(listener);
    }
}

// A place this user may not even look into (another user's runtime folder, as sudo -u leaves
// XDG_RUNTIME_DIR) holds no service of ours: the run reads alone without a word.
TEST(ServicePlace, AFolderWeMayNotSearchIsNoServiceAtAll) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as two users";
    }
    QTemporaryDir dir;  // root's, 0700
    const QString socket = folderOf(dir) + QStringLiteral("/extract.sock");
    Listener listener = listenForClients(socket);
    ASSERT_GE(listener.fd, 0);
    const auto seen = reachedAsNobody(socket);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->first, Reach::Absent) << seen->second.toStdString();
    EXPECT_FALSE(someoneCalled(listener.fd));
    closeListener(listener);
}

// Under the service manager the socket is handed over: it is taken, kept from the suites, and
// the variables naming it are gone.
TEST(ServicePlace, ASocketHandedOverIsTakenAndKeptFromTheSuites) {
    QTemporaryDir dir;
    const QString socket = dir.filePath(QStringLiteral("handed.sock"));
    const int saved = ::fcntl(3, F_DUPFD_CLOEXEC, 10);  // whatever this program has at 3
    if (saved >= 0) {
        ::close(3);
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);  // as handed over: no close-on-exec
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, encodeFileName(socket).constData());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    if (fd != 3) {  // 3 was free when the socket was made: it is 3 already
        ASSERT_EQ(::dup2(fd, 3), 3);
        ::close(fd);
    }
    ::setenv("LISTEN_PID", std::to_string(::getpid()).c_str(), 1);
    ::setenv("LISTEN_FDS", "1", 1);
    ::setenv("LISTEN_FDNAMES", "tessaloom-extract.socket", 1);
    Listener listener = listenForClients(dir.filePath(QStringLiteral("unused/extract.sock")));
    EXPECT_EQ(listener.fd, 3);
    EXPECT_TRUE(listener.inherited);
    EXPECT_EQ(::fcntl(3, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    EXPECT_EQ(std::getenv("LISTEN_PID"), nullptr);
    EXPECT_EQ(std::getenv("LISTEN_FDS"), nullptr);
    EXPECT_EQ(std::getenv("LISTEN_FDNAMES"), nullptr);
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("unused"))).exists());
    closeListener(listener);
    EXPECT_TRUE(QFile::exists(socket));  // the service manager's, not ours to remove
    if (saved >= 0) {
        ::dup2(saved, 3);
        ::close(saved);
    }
}

}  // namespace
