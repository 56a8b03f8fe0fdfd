// What a suite process may do once confined, tried in a child of our own in its place:
// no socket but a local one, no file outside the system and its own profile.
#include "sheets/process/SuiteFileSandbox.h"
#include "sheets/process/SuiteNetworkFilter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs check in a forked child after f confined it; returns its exit code (or -1).
template <class Confine, class Check>
int inConfinedChild(Confine confine, Check check) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!confine()) {
            ::_exit(100);
        }
        ::_exit(check());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// 0 when socket(domain) worked, else its errno (capped).
int socketError(int domain) {
    const int fd = ::socket(domain, SOCK_STREAM, 0);
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    return errno & 0x7F;
}

struct DomainCase {
    const char* name;
    int domain;
    int expected;  // errno, 0 for allowed
};

class NetworkFilter : public ::testing::TestWithParam<DomainCase> {};

TEST_P(NetworkFilter, LeavesOnlyLocalSockets) {
    const tsl::SuiteNetworkFilter filter;
    const int domain = GetParam().domain;
    EXPECT_EQ(
        inConfinedChild([&] { return filter.applyInChild(); }, [&] { return socketError(domain); }),
        GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Domains, NetworkFilter,
                         ::testing::Values(DomainCase{"Local", AF_UNIX, 0},
                                           DomainCase{"Internet", AF_INET, EAFNOSUPPORT},
                                           DomainCase{"Internet6", AF_INET6, EAFNOSUPPORT},
                                           DomainCase{"Netlink", AF_NETLINK, EAFNOSUPPORT},
                                           DomainCase{"Packet", AF_PACKET, EAFNOSUPPORT}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(NetworkFilter, UnconfinedChildCanMakeInternetSockets) {
    // Shows the check above means something here.
    EXPECT_EQ(inConfinedChild([] { return true; }, [] { return socketError(AF_INET); }), 0);
}

// 0 when path opens for reading, else its errno.
int openError(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    return errno & 0x7F;
}

TEST(FileSandbox, SystemAndProfileOpenUsersFilesDoNot) {
    QTemporaryDir profile;
    QTemporaryDir user;
    const tsl::SuiteFileSandbox sandbox(QStringLiteral("/usr/lib/libreoffice/program"),
                                        profile.path());
    if (!sandbox.available()) {
        GTEST_SKIP() << "this kernel has no Landlock";
    }
    const QByteArray own = QFile::encodeName(profile.filePath(QStringLiteral("own.txt")));
    const QByteArray users = QFile::encodeName(user.filePath(QStringLiteral("secret.txt")));
    for (const QByteArray& path : {own, users}) {
        QFile f(QFile::decodeName(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    const auto confine = [&] { return sandbox.applyInChild(); };
    EXPECT_EQ(inConfinedChild(confine, [&] { return openError(own); }), 0);
    EXPECT_EQ(inConfinedChild(confine, [] { return openError("/etc/passwd"); }), 0);
    EXPECT_EQ(inConfinedChild(confine, [&] { return openError(users); }), EACCES);
    // Not through /proc either: the rules follow the file, not the path that names it.
    const QByteArray viaProc = "/proc/self/root" + users;
    EXPECT_EQ(inConfinedChild(confine, [&] { return openError(viaProc); }), EACCES);
    // And unconfined the same file opens: the refusal above is the sandbox's.
    EXPECT_EQ(inConfinedChild([] { return true; }, [&] { return openError(users); }), 0);
}

}  // namespace
