// A real suite on a machine shared with other users: another user taking the name of its pipe
// changes nothing (that socket is never connected to), and a suite leaves no socket behind.
#include "SheetReading.h"
#include "common/FileNames.h"
#include "sheets/bridge/SuiteFactory.h"
#include "sheets/process/SuitePipe.h"
#include "sheets/process/SuiteProcess.h"
#include "support/SuiteProcesses.h"
#include "support/TempSettings.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using tsl::test::ourSuiteProcesses;
using tsl::test::readWorkbook;

namespace {

constexpr uid_t kNobody = 65534;

QString fixture(const char* name) {
    return qEnvironmentVariable("TESSALOOM_TEST_DATA") + QStringLiteral("/sheets/") +
           QString::fromUtf8(name);
}

TEST(RealSuiteSafety, NoSocketIsLeftOnceTheSuiteEnds) {
    tsl::test::TempSettings settings;
    auto suite = tsl::createOfficeSuite();
    ASSERT_EQ(readWorkbook(*suite, fixture("small.ods")).size(), 1u);
    const auto pids = ourSuiteProcesses();
    ASSERT_EQ(pids.size(), 1u);
    const QStringList sockets = tsl::socketFilesBoundBy(pids.front());
    // Its pipe to us and its own single-instance pipe.
    ASSERT_GE(sockets.size(), 2) << sockets.join(' ').toStdString();
    EXPECT_FALSE(sockets.filter(QStringLiteral("SingleOfficeIPC_")).isEmpty())
        << sockets.join(' ').toStdString();
    suite.reset();
    for (const QString& socket : sockets) {
        EXPECT_FALSE(QFileInfo::exists(socket)) << socket.toStdString();
    }
}

// Another user watching for our suite: as soon as its command line shows the pipe's name, it
// binds that name first and counts who connects to it.
class Squatter {
public:
    Squatter() {
        if (::pipe2(stop_, O_CLOEXEC) != 0 || ::pipe2(result_, O_CLOEXEC) != 0) {
            return;
        }
        const pid_t owner = ::getpid();
        const uid_t ourUid = ::getuid();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(stop_[1]);
            ::close(result_[0]);
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
                ::_exit(3);
            }
            const Report report = squat(owner, ourUid, stop_[0]);
            ::_exit(::write(result_[1], &report, sizeof report) == sizeof report ? 0 : 4);
        }
        ::close(stop_[0]);
        ::close(result_[1]);
    }
    ~Squatter() { finish(); }

    struct Report {
        bool bound = false;
        int accepted = 0;
        char path[108] = {};
    };

    // Stops it and tells what it did.
    Report finish() {
        if (pid_ > 0) {
            ::close(stop_[1]);
            ::read(result_[0], &report_, sizeof report_);
            ::close(result_[0]);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = 0;
            if (report_.path[0]) {
                ::unlink(report_.path);
            }
        }
        return report_;
    }

private:
    static Report squat(pid_t owner, uid_t ourUid, int stop) {
        Report report;
        int listener = -1;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < until) {
            pollfd fds[2] = {{stop, POLLIN, 0}, {listener, POLLIN, 0}};
            if (::poll(fds, listener >= 0 ? 2 : 1, 1) > 0) {
                if (fds[0].revents) {
                    break;
                }
                if (listener >= 0 && (fds[1].revents & POLLIN)) {
                    const int c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                    if (c >= 0) {
                        ++report.accepted;
                        ::close(c);
                    }
                }
            }
            if (listener >= 0) {
                continue;
            }
            for (const pid_t pid : ourSuiteProcesses(owner)) {
                QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
                if (!cmdline.open(QIODevice::ReadOnly)) {
                    continue;
                }
                const QByteArray all = cmdline.readAll();
                const qsizetype at = all.indexOf("--accept=pipe,name=");
                if (at < 0) {
                    continue;
                }
                const QByteArray name = all.mid(at + 19).split(';').front();
                const QByteArray path = "/tmp/OSL_PIPE_" + QByteArray::number(ourUid) + "_" + name;
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
                listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    ::listen(listener, 16) == 0) {
                    report.bound = true;
                    std::memcpy(report.path, path.constData(), static_cast<size_t>(path.size()));
                } else {
                    ::close(listener);
                    listener = -2;  // lost the race: the suite was first; try no more
                }
                break;
            }
            if (listener == -2) {
                break;
            }
        }
        return report;
    }

    pid_t pid_ = 0;
    int stop_[2] = {-1, -1};
    int result_[2] = {-1, -1};
    Report report_;
};

TEST(RealSuiteSafety, PipeNameTakenByAnotherUserIsNeverConnectedTo) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to play another user";
    }
    tsl::test::TempSettings settings;
    const auto expected = [] {
        auto plain = tsl::createOfficeSuite();
        return readWorkbook(*plain, fixture("small.ods"));
    }();
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings << text; });
    Squatter squatter;
    auto suite = tsl::createOfficeSuite();
    const auto sheets = readWorkbook(*suite, fixture("small.ods"));
    const Squatter::Report report = squatter.finish();
    qInstallMessageHandler(previous);
    if (report.bound) {
        // It took the name before the suite could: the suite was started again, and why is said.
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings.front().contains(QStringLiteral("belongs to user 65534")))
            << warnings.front().toStdString();
    }
    ASSERT_EQ(sheets.size(), expected.size());
    EXPECT_EQ(sheets.front().cells, expected.front().cells);
    EXPECT_EQ(report.accepted, 0) << "connected to " << report.path;
    suite.reset();
    EXPECT_TRUE(ourSuiteProcesses().empty());
}

}  // namespace
