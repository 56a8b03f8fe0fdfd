// What a neighbour who may write into a scanned folder does to the files there never holds a
// run: a workbook exchanged for a named pipe over and over is read or reported, each time, and
// the run ends; a signal ends it within its bound even while a file is held by another program;
// libraries left in the folder a run starts in are never loaded.
#include "support/LeaseHolder.h"
#include "support/SuiteProcesses.h"
#include "support/WaitUntil.h"

#include "ToolProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using Clock = std::chrono::steady_clock;
// The tool promises 3 s; the rest is for a busy machine's scheduling.
constexpr auto kSignalBound = std::chrono::seconds(5);

// Exchanges two names over and over (renameat2 with RENAME_EXCHANGE) until it goes.
class Exchanger {
public:
    Exchanger(const QString& a, const QString& b)
        : a_(QFile::encodeName(a)), b_(QFile::encodeName(b)), thread_([this] {
              while (!stop_) {
                  ::renameat2(AT_FDCWD, a_.constData(), AT_FDCWD, b_.constData(), RENAME_EXCHANGE);
              }
          }) {}
    ~Exchanger() {
        stop_ = true;
        thread_.join();
    }
    Exchanger(const Exchanger&) = delete;
    Exchanger& operator=(const Exchanger&) = delete;

private:
    const QByteArray a_;
    const QByteArray b_;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

// A folder of small workbooks with race.ods after each, several times, and a named pipe to
// exchange race.ods with: the list names race.ods hundreds of times, as many as a blocking open
// needed to be caught in the exchange.
struct RaceFolder {
    static constexpr int kCopies = 120;
    static constexpr int kRacesAfterEach = 3;
    QTemporaryDir dir;
    QString race = dir.filePath(QStringLiteral("race.ods"));
    QString pipe = dir.filePath(QStringLiteral("pipe"));
    QString list = dir.filePath(QStringLiteral("list"));
    int entries = 0;

    RaceFolder() {
        const QString small = tsl::test::fixture("small.ods");
        EXPECT_TRUE(QFile::copy(small, race));
        EXPECT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QFile names(list);
        EXPECT_TRUE(names.open(QIODevice::WriteOnly));
        for (int i = 1; i <= kCopies; ++i) {
            const QString copy =
                dir.filePath(QStringLiteral("book%1.ods").arg(i, 3, 10, QChar('0')));
            EXPECT_TRUE(QFile::copy(small, copy));
            names.write(QFile::encodeName(copy) + '\n');
            ++entries;
            for (int r = 0; r < kRacesAfterEach; ++r) {
                names.write(QFile::encodeName(race) + '\n');
                ++entries;
            }
        }
    }
};

TEST(CliNeighbourFiles, AWorkbookExchangedForANamedPipeInALoopIsReadOrReportedAndTheRunEnds) {
    RaceFolder folder;
    const Exchanger neighbour(folder.race, folder.pipe);
    QProcess p;
    p.start(tsl::test::toolPath(), {"--stats", "--files-from", folder.list});
    ASSERT_TRUE(p.waitForStarted(30000));
    const bool ended = p.waitForFinished(tsl::test::kWaitBoundMs * 2);
    if (!ended) {
        p.kill();
        p.waitForFinished();
        FAIL() << "the run never ended:\n" << p.readAllStandardError().toStdString();
    }
    const QByteArray err = p.readAllStandardError();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(p.exitCode() == 0 || p.exitCode() == 1) << err.toStdString();
    // Every entry has its line; every failure is race.ods found a named pipe at that moment.
    int lines = 0;
    for (const QByteArray& line : err.split('\n')) {
        if (line.startsWith("tessaloom-extract: ")) {
            EXPECT_TRUE(line == "tessaloom-extract: " + QFile::encodeName(folder.race) +
                                    ": The path is not a regular file (a named pipe)." ||
                        line == "tessaloom-extract: " + QFile::encodeName(folder.race) +
                                    ": The file was replaced while it was being opened.")
                << line.toStdString();
        } else if (!line.startsWith("total: ") && !line.isEmpty()) {
            ++lines;
        }
    }
    EXPECT_EQ(lines, folder.entries) << err.toStdString();
    EXPECT_TRUE(tsl::test::ourSuiteProcesses(static_cast<pid_t>(p.processId())).empty());
}

// Waits until the tool has written at least this many --stats lines; the lines so far.
QByteArray statsLines(QProcess& p, int atLeast) {
    QByteArray err;
    tsl::test::waitUntil([&] {
        p.waitForReadyRead(0);
        err += p.readAllStandardError();
        return err.count('\n') >= atLeast || p.state() != QProcess::Running;
    });
    return err;
}

TEST(CliNeighbourFiles, ASignalDuringTheExchangeLoopEndsTheRunInTime) {
    RaceFolder folder;
    const Exchanger neighbour(folder.race, folder.pipe);
    QProcess p;
    p.start(tsl::test::toolPath(), {"--stats", "--files-from", folder.list});
    ASSERT_TRUE(p.waitForStarted(30000));
    QByteArray err = statsLines(p, 20);
    ASSERT_EQ(p.state(), QProcess::Running) << err.toStdString();
    const auto signalled = Clock::now();
    const auto pid = static_cast<pid_t>(p.processId());
    ::kill(pid, SIGTERM);
    ASSERT_TRUE(p.waitForFinished(tsl::test::kWaitBoundMs));
    const auto took = Clock::now() - signalled;
    err += p.readAllStandardError();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 128 + SIGTERM) << err.toStdString();
    // In order: no reader was left stuck on the named pipe, the summary was written.
    EXPECT_TRUE(err.contains(", stopped\n")) << err.toStdString();
    EXPECT_TRUE(tsl::test::ourSuiteProcesses(pid).empty());
    EXPECT_LT(took, kSignalBound) << std::chrono::duration<double>(took).count() << " s";
}

// How a run is told to stop: which signal, and whether the user sends it twice.
struct Stop {
    int signal;
    bool twice;
};

class CliHeldFile : public ::testing::TestWithParam<Stop> {};

// Another program holds the only file with a lease and never lets go: the kernel makes a
// blocking open of it wait until it takes the lease away (45 s by default). A signal, or two,
// still ends the run in order within its bound, before the kernel has taken the lease away.
TEST_P(CliHeldFile, ASignalEndsTheRunInOrderWhileTheFileIsHeld) {
    const Stop stop = GetParam();
    QTemporaryDir dir;
    const QString held = dir.filePath(QStringLiteral("held.ods"));
    ASSERT_TRUE(QFile::copy(tsl::test::fixture("small.ods"), held));
    const tsl::test::LeaseHolder holder(held, false);
    ASSERT_TRUE(holder.held) << "no lease could be taken here";
    QProcess p;
    p.start(tsl::test::toolPath(), {"--stats", held});
    ASSERT_TRUE(p.waitForStarted(30000));
    // The tool has tried to open it: the holder was told to let go.
    ASSERT_TRUE(tsl::test::waitUntil(
        [&] { return holder.toldToLetGo() || p.state() != QProcess::Running; }));
    ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
    const auto signalled = Clock::now();
    const auto pid = static_cast<pid_t>(p.processId());
    ::kill(pid, stop.signal);
    if (stop.twice) {
        ::kill(pid, stop.signal);
    }
    ASSERT_TRUE(p.waitForFinished(tsl::test::kWaitBoundMs));
    const auto took = Clock::now() - signalled;
    const QByteArray err = p.readAllStandardError();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 128 + stop.signal) << err.toStdString();
    // In order: the reader waiting for the file was stopped, the run's summary was written.
    EXPECT_TRUE(err.contains(", stopped\n")) << err.toStdString();
    EXPECT_TRUE(holder.stillHolds()) << "the run waited for the kernel to break the lease";
    EXPECT_LT(took, kSignalBound) << std::chrono::duration<double>(took).count() << " s";
    EXPECT_TRUE(tsl::test::ourSuiteProcesses(pid).empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, CliHeldFile,
                         ::testing::Values(Stop{SIGTERM, false}, Stop{SIGINT, false},
                                           Stop{SIGHUP, false}, Stop{SIGTERM, true}),
                         [](const ::testing::TestParamInfo<Stop>& param) {
                             const char* name = param.param.signal == SIGTERM  ? "Term"
                                                : param.param.signal == SIGINT ? "Int"
                                                                               : "Hup";
                             return std::string(name) + (param.param.twice ? "Twice" : "Once");
                         });

// A run started in a folder where a neighbour left files named like every library the tool
// loads (empty: loading one fails at once) loads none of them.
TEST(CliNeighbourFiles, LibrariesLeftInTheFolderARunStartsInAreNeverLoaded) {
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {tsl::test::toolPath()});
    ASSERT_TRUE(ldd.waitForFinished(30000));
    QTemporaryDir folder;
    int planted = 0;
    for (const QByteArray& line : ldd.readAllStandardOutput().split('\n')) {
        const QByteArray name = line.trimmed().split(' ').value(0);
        if (name.contains(".so") && !name.contains('/')) {
            QFile file(folder.filePath(QFile::decodeName(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ++planted;
        }
    }
    ASSERT_GT(planted, 5);
    QProcess p;
    p.setWorkingDirectory(folder.path());
    p.start(tsl::test::toolPath(), {QStringLiteral("--version")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(p.readAllStandardOutput().startsWith("tessaloom-extract "));
}

}  // namespace
