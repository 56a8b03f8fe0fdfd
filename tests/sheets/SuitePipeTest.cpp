// The suite's pipes: a folder of their own, a name nobody can guess, and a socket that is not
// our own suite's is never connected to (the connection checked is the one handed over).
// Names another user holds are told with the user; leftovers of runs that died are removed,
// and only those.
#include "common/FileNames.h"
#include "sheets/process/SuitePipe.h"
#include "sheets/process/SuiteProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The uid and gid that the root-only cases chown things to; the expected messages name them as
// "nobody (uid 65534)".
constexpr uid_t kNobody = 65534;

// A listening socket at path (bound by this process unless made in a child).
int listenAt(const QString& path) {
    // The address is zero-initialised, so the copied name stays NUL-terminated while it is shorter
    // than sun_path.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = tsl::encodeFileName(path);
    std::memcpy(address.sun_path, bytes.constData(), static_cast<size_t>(bytes.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A failing socket, bind or listen gives -1. The backlog of 8 lets several connections wait
    // unaccepted, which acceptedCount then counts.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 8) != 0) {
        return -1;
    }
    return fd;
}

// Connections waiting on a listening socket (taken without blocking).
int acceptedCount(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // With O_NONBLOCK set, accept4 fails once the queue is empty, which ends the loop; each
    // accepted connection is closed straight away.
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

// The path the suite's pipe gets in a folder: OSL_PIPE_<uid>_<name>. With uid 1000 and name n in
// /tmp, that is /tmp/OSL_PIPE_1000_n.
QString socketIn(const char* folder, const QString& name) {
    return QStringLiteral("%1/OSL_PIPE_%2_%3").arg(QLatin1String(folder)).arg(::getuid()).arg(name);
}

// Each of 100 names must start with tessaloom-pipe-<pid>- and have 32 characters after it, and all
// 100 must differ.
TEST(SuitePipe, NamesCarryOurProcessAnd128RandomBits) {
    QSet<QString> names;
    const QString prefix = QStringLiteral("tessaloom-pipe-%1-").arg(::getpid());
    for (int k = 0; k < 100; ++k) {
        const QString name = tsl::newSuitePipeName();
        ASSERT_TRUE(name.startsWith(prefix)) << name.toStdString();
        const QString random = name.mid(prefix.size());
        EXPECT_EQ(random.size(), 32);
        bool hex = false;
        // Only the first 8 characters are parsed as hex, because 32 hex digits do not fit in
        // toUInt's result.
        random.left(8).toUInt(&hex, 16);
        EXPECT_TRUE(hex) << name.toStdString();
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 100);
}

// No file gives Missing. A socket file whose listener was closed gives NotListening; both are
// states to wait on rather than errors.
TEST(SuitePipe, MissingAndNotListeningAreWaitedFor) {
    const QString path = socketIn("/tmp", tsl::newSuitePipeName());
    EXPECT_EQ(tsl::checkSuitePipe(path, ::getpid()).state, tsl::PipeState::Missing);
    const int fd = listenAt(path);
    ASSERT_GE(fd, 0);
    ::close(fd);  // the file stays, nobody listens
    EXPECT_EQ(tsl::checkSuitePipe(path, ::getpid()).state, tsl::PipeState::NotListening);
    ::unlink(tsl::encodeFileName(path).constData());
}

// The check connects, and that same connection is returned in check.connection for the caller to
// use.
TEST(SuitePipe, OurSuitesSocketIsOursAndTheCheckedConnectionIsTheOneToUse) {
    // Here this test program plays the suite.
    const QString path = socketIn("/tmp", tsl::newSuitePipeName());
    const int fd = listenAt(path);
    ASSERT_GE(fd, 0);
    tsl::PipeCheck check = tsl::checkSuitePipe(path, ::getpid());
    EXPECT_EQ(check.state, tsl::PipeState::Ours);
    ASSERT_GE(check.connection.get(), 0);
    // Writing through the returned connection and reading it on the accepted side proves both ends
    // are one connection.
    ASSERT_EQ(::write(check.connection.get(), "urp", 3), 3);
    // One connection, the checked one, and what was written through it arrives there.
    const int accepted = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(accepted, 0);
    char got[4] = {};
    EXPECT_EQ(::read(accepted, got, 3), 3);
    EXPECT_STREQ(got, "urp");
    // Zero further connections waiting shows the check opened no second one.
    EXPECT_EQ(acceptedCount(fd), 0);
    ::close(accepted);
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
    // lchown changes the socket file's owner to nobody while this process still listens on it.
    ASSERT_EQ(::lchown(tsl::encodeFileName(path).constData(), kNobody, kNobody), 0);
    const tsl::PipeCheck check = tsl::checkSuitePipe(path, ::getpid());
    EXPECT_EQ(check.state, tsl::PipeState::Foreign);
    EXPECT_TRUE(check.reason.contains(
        QStringLiteral("is taken: a socket of user nobody (uid 65534) is there")))
        << check.reason.toStdString();
    // No connection was queued, so the check refused on the owner alone without connecting.
    EXPECT_EQ(acceptedCount(fd), 0);
    ::close(fd);
    ::unlink(tsl::encodeFileName(path).constData());
}

// A regular file at a pipe name is Foreign even though our own user owns it.
TEST(SuitePipe, FileThatIsNoSocketIsForeign) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("OSL_PIPE_x"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(tsl::checkSuitePipe(path, ::getpid()).state, tsl::PipeState::Foreign);
}

// stale has lost its listener while live keeps its own; otherKind has no listener but does not
// carry a name newSuitePipeName makes.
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
    // Only the stale socket with one of our names may go.
    tsl::removeStaleSuiteSockets();
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(live));
    EXPECT_TRUE(QFileInfo::exists(otherKind));  // not a name of ours
    ::close(liveFd);
    for (const QString& path : {live, otherKind}) {
        ::unlink(tsl::encodeFileName(path).constData());
    }
}

// Our name and no listener, but chowned to another user: removeStaleSuiteSockets must leave it.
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

// One line of the kernel's Unix socket table with the inode and path expected from it; an empty
// string means none.
struct LineCase {
    const char* name;
    const char* line;
    const char* inode;
    const char* path;
};

class UnixSocketTable : public ::testing::TestWithParam<LineCase> {};

// The inode is the seventh whitespace-separated field, and the path is everything after it, kept
// as it is.
TEST_P(UnixSocketTable, IsReadByFields) {
    const tsl::UnixSocketLine parsed = tsl::parseUnixSocketLine(GetParam().line);
    EXPECT_EQ(parsed.inode, QByteArray(GetParam().inode));
    EXPECT_EQ(parsed.path, QByteArray(GetParam().path));
}

// Padding before the inode is skipped, while spaces inside the path, even doubled, stay. An
// unbound socket has no path, the heading row parses like any row, and a line too short for the
// fields gives both empty.
INSTANTIATE_TEST_SUITE_P(
    Lines, UnixSocketTable,
    ::testing::Values(
        LineCase{"Bound", "0000000000000000: 00000002 00000000 00010000 0001 01 123456 /tmp/a",
                 "123456", "/tmp/a"},
        // The kernel pads the inode to five places and prints the path as it is.
        LineCase{"PaddedInodeAndSpaces",
                 "0000000000000000: 00000002 00000000 00010000 0001 01   813 /tmp/tsl a/b  c",
                 "813", "/tmp/tsl a/b  c"},
        LineCase{"Unbound", "0000000000000000: 00000003 00000000 00000000 0001 03 4711", "4711",
                 ""},
        LineCase{"Abstract", "0000000000000000: 00000002 00000000 00010000 0001 01 99 @bus", "99",
                 "@bus"},
        LineCase{"Heading", "Num       RefCount Protocol Flags    Type St Inode Path", "Inode",
                 "Path"},
        LineCase{"Short", "0000000000000000: 00000002", "", ""}),
    [](const auto& p) { return std::string(p.param.name); });

struct SingleCase {
    const char* name;
    const char* profile;
    const char* pipe;  // as LibreOffice 7.4 made it for that profile
};

class SingleInstanceName : public ::testing::TestWithParam<SingleCase> {};

// Compared as whole strings, so any difference in which characters of the profile path are escaped
// changes the name and fails.
TEST_P(SingleInstanceName, IsTheSuitesOwn) {
    EXPECT_EQ(tsl::singleInstancePipeName(QString::fromUtf8(GetParam().profile)),
              QString::fromUtf8(GetParam().pipe));
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, SingleInstanceName,
    ::testing::Values(
        // Which characters its URL keeps, and that "%" is escaped even before hex digits.
        SingleCase{"Escapes", "/tmp/tsl cache \u00e4#%$-abc/p0",
                   "SingleOfficeIPC_50dc38adb6b3c449f9822364c43dd92"},
        SingleCase{"EveryMark", "/tmp/tsl x!$&'()*+,;=:@~#%[]^\u00e4`{}|\"<>?-q/p0",
                   "SingleOfficeIPC_483249b9fbb424cfdefdca62edef53"},
        SingleCase{"PercentBeforeHex", "/tmp/tsl y%41%4a%zz/p0",
                   "SingleOfficeIPC_c7cb61fda9e69b87ad6a88749379d26"}),
    [](const auto& p) { return std::string(p.param.name); });

// makePipeFolder must give /tmp/tsl-<pid>-..., owned by our uid, with mode exactly 0700 and no
// special bits.
TEST(SuitePipe, PipeFolderIsPrivateAndShortEnoughForEverySocketName) {
    const QString folder = tsl::makePipeFolder();
    const QFileInfo info(folder);
    EXPECT_TRUE(folder.startsWith(QStringLiteral("/tmp/tsl-%1-").arg(::getpid())))
        << folder.toStdString();
    ASSERT_TRUE(info.isDir());
    EXPECT_EQ(info.ownerId(), ::getuid());
    struct stat st {};
    ASSERT_EQ(::stat(tsl::encodeFileName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // The longest names our suites' sockets get, with the longest user id.
    const QString accept = QStringLiteral("tessaloom-pipe-4194304-") + QString(32, u'f');
    const QString single = QStringLiteral("SingleOfficeIPC_") + QString(32, u'f');
    for (const QString& name : {accept, single}) {
        const QString longest =
            tsl::pipeSocketIn(folder, name)
                .replace(QStringLiteral("_%1_").arg(::getuid()), QStringLiteral("_4294967294_"));
        EXPECT_LT(longest.size(), 108) << longest.toStdString();
    }
    // Removed with our sockets in it; never with something else there.
    const QString socket = tsl::pipeSocketIn(folder, tsl::newSuitePipeName());
    const int fd = listenAt(socket);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const QString other = folder + QStringLiteral("/not-a-socket");
    QFile(other).open(QIODevice::WriteOnly);
    // The first call removes our socket but keeps the folder, because a non-socket is in it. Once
    // that file is gone, the second call removes the folder.
    tsl::removePipeFolder(folder);
    EXPECT_FALSE(QFileInfo::exists(socket));
    EXPECT_TRUE(QFileInfo::exists(other));
    QFile::remove(other);
    tsl::removePipeFolder(folder);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// What is at a name the suite must make, and by whom.
enum class Thing { Nothing, Socket, File, Link };

// Places the chosen kind of thing at path and returns the path for use inline. A socket is closed
// at once, leaving only its file; the link points at /etc/passwd.
QString make(Thing thing, const QString& path) {
    const QByteArray bytes = tsl::encodeFileName(path);
    switch (thing) {
        case Thing::Nothing:
            break;
        case Thing::Socket:
            ::close(listenAt(path));
            break;
        case Thing::File:
            QFile(path).open(QIODevice::WriteOnly);
            break;
        case Thing::Link:
            QFile::link(QStringLiteral("/etc/passwd"), path);
            break;
    }
    return path;
}

// Which thing to place, whether it is chowned to nobody, and the text heldByAnother must return
// for it.
struct HeldCase {
    const char* name;
    Thing thing;
    bool another;      // made by another user
    const char* told;  // empty: free for us
};

class HeldBy : public ::testing::TestWithParam<HeldCase> {};

TEST_P(HeldBy, AnotherUsersThingIsToldWithTheUser) {
    if (GetParam().another && ::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make a file of another user";
    }
    QTemporaryDir dir;
    const QString path = make(GetParam().thing, dir.filePath(QStringLiteral("OSL_PIPE_x")));
    if (GetParam().another) {
        // lchown changes the owner of a symbolic link itself, not of /etc/passwd.
        ASSERT_EQ(::lchown(tsl::encodeFileName(path).constData(), kNobody, kNobody), 0);
    }
    // An empty result means the name is free for us, whether nothing is there or something of our
    // own.
    EXPECT_EQ(tsl::heldByAnother(path), QString::fromUtf8(GetParam().told));
}

INSTANTIATE_TEST_SUITE_P(Things, HeldBy,
                         ::testing::Values(HeldCase{"Nothing", Thing::Nothing, false, ""},
                                           HeldCase{"OurSocket", Thing::Socket, false, ""},
                                           HeldCase{"OurFile", Thing::File, false, ""},
                                           HeldCase{"AnothersFile", Thing::File, true,
                                                    "a file of user nobody (uid 65534)"},
                                           HeldCase{"AnothersSocket", Thing::Socket, true,
                                                    "a socket of user nobody (uid 65534)"},
                                           HeldCase{"AnothersLink", Thing::Link, true,
                                                    "a symbolic link of user nobody (uid 65534)"}),
                         [](const auto& p) { return std::string(p.param.name); });

// The process id of a program that has ended.
pid_t endedProcess() {
    // The child is reaped before returning, so the pid names no running process unless the system
    // reuses it.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

// A pipe folder's state: whether its maker runs, whether a socket in it listens, its mode and
// owner, and whether removeStaleSuiteSockets must delete it.
struct FolderCase {
    const char* name;
    bool makerAlive;
    bool listening;
    unsigned mode;
    bool another;
    bool removed;
};

class StalePipeFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(StalePipeFolder, IsRemovedOnlyWhenOursAndDead) {
    const FolderCase& c = GetParam();
    if (c.another && ::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make a folder of another user";
    }
    // getppid() is the process that started this test and is alive throughout; endedProcess()
    // gives a pid with nothing behind it.
    const pid_t maker = c.makerAlive ? ::getppid() : endedProcess();
    // Named the way makePipeFolder names its folders, so removeStaleSuiteSockets takes it as one
    // of ours.
    QByteArray folder = "/tmp/tsl-" + QByteArray::number(maker) + "-XXXXXX";
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const QString path = QString::fromLatin1(folder);
    const QString socket = tsl::pipeSocketIn(path, tsl::newSuitePipeName());
    const int fd = listenAt(socket);
    ASSERT_GE(fd, 0);
    if (!c.listening) {
        ::close(fd);
    }
    // chmod runs after the socket is made, so the folder was writable while the socket was
    // created.
    ASSERT_EQ(::chmod(folder.constData(), c.mode), 0);
    if (c.another) {
        ASSERT_EQ(::lchown(folder.constData(), kNobody, kNobody), 0);
    }
    tsl::removeStaleSuiteSockets();
    // Only a folder that is ours, mode 0700, whose maker is gone and where nobody listens, may be
    // removed.
    EXPECT_EQ(!QFileInfo::exists(path), c.removed);
    if (c.listening) {
        ::close(fd);
    }
    ::unlink(tsl::encodeFileName(socket).constData());
    ::rmdir(folder.constData());
}

// Each case differs from LeftByARunThatDied in one field, and each such change keeps the folder.
INSTANTIATE_TEST_SUITE_P(
    Folders, StalePipeFolder,
    ::testing::Values(FolderCase{"LeftByARunThatDied", false, false, 0700, false, true},
                      FolderCase{"ItsProgramRuns", true, false, 0700, false, false},
                      FolderCase{"SomeoneListens", false, true, 0700, false, false},
                      FolderCase{"NotPrivate", false, false, 0755, false, false},
                      FolderCase{"AnotherUsers", false, false, 0700, true, false}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
