// The namespaces a suite runs in, entered in a child of ours in its place: where the kernel
// allows a mount namespace, /tmp and /var/tmp are read-only there but for the folders the
// suite must write, and nothing of it shows outside; where it does not, the child says that
// its sockets go to /tmp as they always did.
#include "sheets/process/SuiteNamespaces.h"
#include "support/NoNamespaces.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using tsl::SocketPlace;
using tsl::test::NamespaceRefusal;

enum class System { Allows, NoNamespaces, NoMounts };

// What the child found once in its namespaces.
struct Seen {
    char place = 0;
    int tmpError = -1;     // making a file in /tmp: 0, or its errno
    int varTmpError = -1;  // in /var/tmp
    int keptError = -1;    // in the folder kept writable
    bool ownNetwork = false;
};

int makeFileError(const std::string& folder) {
    const std::string path = folder + "/tsl-ns-test-" + std::to_string(::getpid());
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        return errno;
    }
    ::close(fd);
    ::unlink(path.c_str());
    return 0;
}

ino_t networkNamespace() {
    struct stat st {};
    return ::stat("/proc/self/ns/net", &st) == 0 ? st.st_ino : 0;
}

Seen enterInChild(const tsl::SuiteNamespaces& namespaces, System system, const QString& kept) {
    const NamespaceRefusal refusal(system == System::NoMounts ? NamespaceRefusal::NoMounts
                                                              : NamespaceRefusal::NoNamespaces);
    const std::string keptPath = QFile::encodeName(kept).toStdString();
    const ino_t ours = networkNamespace();
    int fds[2];
    if (::pipe(fds) != 0) {
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (system != System::Allows && !refusal.applyInChild()) {
            ::_exit(2);
        }
        Seen seen;
        seen.place = static_cast<char>(namespaces.enterInChild());
        seen.tmpError = makeFileError("/tmp");
        seen.varTmpError = makeFileError("/var/tmp");
        seen.keptError = makeFileError(keptPath);
        seen.ownNetwork = networkNamespace() != ours;
        ::_exit(::write(fds[1], &seen, sizeof seen) == sizeof seen ? 0 : 3);
    }
    ::close(fds[1]);
    Seen seen;
    const bool got = ::read(fds[0], &seen, sizeof seen) == sizeof seen;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return got ? seen : Seen{};
}

QByteArray mountTable() {
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    return table.open(QIODevice::ReadOnly) ? table.readAll() : QByteArray();
}

struct Case {
    const char* name;
    System system;
    SocketPlace place;
    bool ownNetwork;
};

class Namespaces : public ::testing::TestWithParam<Case> {};

TEST_P(Namespaces, SocketsGoToTheOwnFolderOnlyWhereTempCanBeMadeReadOnly) {
    if (::access("/tmp", W_OK) != 0) {
        GTEST_SKIP() << "/tmp cannot be written here";
    }
    // Under /tmp, like a pipe folder, or a profile when HOME is there.
    QTemporaryDir kept(QStringLiteral("/tmp/tsl-ns-test-XXXXXX"));
    ASSERT_TRUE(kept.isValid());
    const QByteArray before = mountTable();
    const tsl::SuiteNamespaces namespaces({kept.path()}, true);
    const Seen seen = enterInChild(namespaces, GetParam().system, kept.path());
    ASSERT_NE(seen.place, 0) << "the child said nothing";
    EXPECT_EQ(seen.place, static_cast<char>(GetParam().place));
    EXPECT_EQ(seen.ownNetwork, GetParam().ownNetwork);
    EXPECT_EQ(seen.keptError, 0);
    if (GetParam().place == SocketPlace::OwnFolder) {
        EXPECT_EQ(seen.tmpError, EROFS);
        EXPECT_EQ(seen.varTmpError, EROFS);
    } else {
        EXPECT_EQ(seen.tmpError, 0);
    }
    // Nothing of the child's mounts shows here (as root they would, unless made private).
    EXPECT_EQ(mountTable(), before);
    EXPECT_EQ(makeFileError("/tmp"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Systems, Namespaces,
    ::testing::Values(Case{"Allowing", System::Allows, SocketPlace::OwnFolder, true},
                      Case{"WithoutNamespaces", System::NoNamespaces, SocketPlace::Tmp, false},
                      Case{"WithoutMounts", System::NoMounts, SocketPlace::Tmp, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Namespaces, NothingSpreadsBackWhereMountsAreShared) {
    // Many systems share / (systemd does), so that mounts made in a namespace copied from it
    // as root would show, and stay, outside. Played in a namespace of the test's own.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "as an ordinary user the suite's namespace is in a user namespace, "
                        "which never spreads its mounts back";
    }
    QTemporaryDir kept(QStringLiteral("/tmp/tsl-ns-test-XXXXXX"));
    const tsl::SuiteNamespaces namespaces({kept.path()}, true);
    const pid_t host = ::fork();
    if (host == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_SHARED, nullptr) != 0) {
            ::_exit(2);
        }
        const QByteArray before = mountTable();
        const Seen seen = enterInChild(namespaces, System::Allows, kept.path());
        if (seen.place != static_cast<char>(SocketPlace::OwnFolder)) {
            ::_exit(3);
        }
        ::_exit(mountTable() == before ? 0 : 4);
    }
    int status = 0;
    ::waitpid(host, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no namespace to play in, 3: no own folder, "
                                         "4: the child's mounts showed outside";
}

TEST(Namespaces, WithoutPrivateTempNothingIsMounted) {
    if (::access("/tmp", W_OK) != 0) {
        GTEST_SKIP() << "/tmp cannot be written here";
    }
    QTemporaryDir kept(QStringLiteral("/tmp/tsl-ns-test-XXXXXX"));
    const tsl::SuiteNamespaces namespaces({kept.path()}, false);
    const Seen seen = enterInChild(namespaces, System::Allows, kept.path());
    EXPECT_EQ(seen.place, static_cast<char>(SocketPlace::Tmp));
    EXPECT_EQ(seen.tmpError, 0);
    EXPECT_TRUE(seen.ownNetwork);
}

}  // namespace
