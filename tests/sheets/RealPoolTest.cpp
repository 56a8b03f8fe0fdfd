// Pools of real suites: started from one thread, reading side by side, the same as one suite.
#include "common/Settings.h"
#include "extraction/ExtractionRun.h"
#include "sheets/IsInstalled.h"
#include "sheets/bridge/SuiteFactory.h"
#include "sheets/process/SuiteSpawner.h"
#include "support/RunRecord.h"
#include "support/SuiteProcesses.h"
#include "support/TempSettings.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <stdexcept>
#include <thread>
#include <vector>

#include <sys/wait.h>

namespace {

using tsl::test::ourSuiteProcesses;

// The path is built from TESSALOOM_TEST_DATA plus "/sheets/" plus the name; when the variable is
// unset it becomes "/sheets/<name>".
QString fixture(const char* name) {
    return qEnvironmentVariable("TESSALOOM_TEST_DATA") + QStringLiteral("/sheets/") +
           QString::fromUtf8(name);
}

// True once our child process has ended and can be reaped (left for its suite to reap).
bool dead(pid_t pid) {
    // WNOHANG returns at once and WNOWAIT leaves the child unreaped; si_pid stays zero while the
    // child is still running, which is why it is compared with pid.
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

// Four threads each hand a job to the spawner, and every job records its thread id; all the ids
// must match the one seen later and differ from the test thread, and an exception thrown in a job
// reaches the caller.
TEST(SuiteSpawner, RunsEveryJobOnOneThreadOfItsOwnAndPassesFailuresBack) {
    std::vector<std::thread::id> ran(4);
    std::vector<std::thread> callers;
    for (size_t k = 0; k < ran.size(); ++k) {
        callers.emplace_back([&ran, k] {
            tsl::onSpawnerThread([&ran, k] { ran[k] = std::this_thread::get_id(); });
        });
    }
    // The threads are joined before ran is read, so every job has finished writing its slot.
    for (std::thread& t : callers) {
        t.join();
    }
    std::thread::id here;
    tsl::onSpawnerThread([&] { here = std::this_thread::get_id(); });
    EXPECT_NE(here, std::this_thread::get_id());
    for (const std::thread::id& id : ran) {
        EXPECT_EQ(id, here);
    }
    EXPECT_THROW(tsl::onSpawnerThread([] { throw std::runtime_error("no"); }), std::runtime_error);
}

TEST(RealPool, ASuiteStartedFromAThreadThatEndsLivesOn) {
    tsl::test::TempSettings settings;
    auto suite = tsl::createOfficeSuite();
    // The suite is started from a thread that ends right away, and the file is then read from the
    // test thread.
    std::thread([&] { EXPECT_TRUE(tsl::CheckOfficeSuite(*suite)); }).join();
    const auto started = ourSuiteProcesses();
    ASSERT_EQ(started.size(), 1u);
    // Were it killed with the thread that asked for it, this file would need a new one.
    tsl::test::RecordingHost host;
    host.files = {fixture("small.ods")};
    tsl::ExtractionRun run(*suite);
    const auto outcome = tsl::test::recordRun(run, host);
    EXPECT_TRUE(outcome.reports.empty());
    EXPECT_EQ(outcome.results, QStringList{"Ann@Example.com"});
    // The same process list afterwards means the suite kept its first process and did not start
    // another.
    EXPECT_EQ(ourSuiteProcesses(), started);
    // shutdown must end the suite's process, leaving none of ours.
    suite->shutdown();
    EXPECT_TRUE(ourSuiteProcesses().empty());
}

TEST(RealPool, EachSuiteOfAPoolTalksToAProcessOfItsOwn) {
    tsl::test::TempSettings settings;
    auto pool = tsl::createSuitePool(2);
    ASSERT_TRUE(tsl::CheckOfficeSuites(*pool));  // both started at once
    ASSERT_EQ(pool->size(), 2);
    const std::vector<pid_t> started = ourSuiteProcesses();
    ASSERT_EQ(started.size(), 2u);
    // Killing one process fails no file: its suite starts a new one, the other one's
    // connection is untouched.
    for (const pid_t victim : started) {
        ::kill(victim, SIGKILL);
        // Waiting until the victim has exited ensures that the reads below meet a dead connection,
        // not one that is still closing.
        ASSERT_TRUE(tsl::test::waitUntil([victim] { return dead(victim); }));
        // Both suites read after each kill: the killed one has to restart, and the other one has
        // to carry on untouched.
        for (int k = 0; k < pool->size(); ++k) {
            tsl::test::RecordingHost host;
            host.files = {fixture("small.ods")};
            tsl::ExtractionRun run(pool->at(k));
            const auto outcome = tsl::test::recordRun(run, host);
            EXPECT_TRUE(outcome.reports.empty())
                << "suite " << k << " after killing " << victim << ": "
                << (outcome.reports.empty() ? std::string()
                                            : std::get<0>(outcome.reports[0]).toStdString());
            EXPECT_EQ(outcome.results, QStringList{"Ann@Example.com"});
        }
        const std::vector<pid_t> now = ourSuiteProcesses();
        EXPECT_EQ(now.size(), 2u);
        // A new process replaces the victim: still two in all, and the victim's pid is not among
        // them.
        EXPECT_EQ(std::count(now.begin(), now.end(), victim), 0);
    }
    pool.reset();
    EXPECT_TRUE(ourSuiteProcesses().empty());
}

TEST(RealPool, SuitesRestartingSideBySideNeverCrossTheirConnections) {
    tsl::test::TempSettings settings;
    // With RestartAfterFiles at 1, each suite starts a new process after every file, so both
    // suites restart again and again side by side.
    tsl::settings::write(QStringLiteral("RestartAfterFiles"), QStringLiteral("1"));
    auto pool = tsl::createSuitePool(2);
    ASSERT_TRUE(tsl::CheckOfficeSuites(*pool));
    tsl::test::RecordingHost host;
    for (int k = 0; k < 12; ++k) {
        // Even k gives book.ods and odd k gives small.ods, so the two fixtures alternate across
        // the twelve files.
        host.files << fixture(k % 2 ? "small.ods" : "book.ods");
    }
    tsl::ExtractionRun run(*pool);
    const auto outcome = tsl::test::recordRun(run, host);
    EXPECT_TRUE(outcome.reports.empty())
        << (outcome.reports.empty() ? std::string()
                                    : std::get<0>(outcome.reports[0]).toStdString());
    // One summary per file, with no reports, shows that no file was lost or mixed up while the
    // suites were restarting.
    EXPECT_EQ(outcome.summaries.size(), 12u);
    pool.reset();
    EXPECT_TRUE(ourSuiteProcesses().empty());
}

// Suites of a pool start side by side, each one's environment made on the spawner thread
// while the others bring up their side of UNO: nothing may change the environment then.
TEST(RealPool, PoolsStartedOverAndOverStartEverySuite) {
    tsl::test::TempSettings settings;
    constexpr int kSuites = 3;
    // Three rounds of three suites each; every round must start all of them and leave no process
    // after reset.
    for (int round = 0; round < 3; ++round) {
        auto pool = tsl::createSuitePool(kSuites);
        ASSERT_TRUE(tsl::CheckOfficeSuites(*pool)) << "round " << round;
        EXPECT_EQ(pool->size(), kSuites) << "round " << round;
        EXPECT_EQ(ourSuiteProcesses().size(), size_t{kSuites}) << "round " << round;
        pool.reset();
        EXPECT_TRUE(ourSuiteProcesses().empty()) << "round " << round;
    }
}

TEST(RealPool, TwoSuitesGiveWhatOneGivesAndGoWithThePool) {
    tsl::test::TempSettings settings;
    const QStringList files = {fixture("small.ods"),     fixture("book.ods"),
                               fixture("encrypted.ods"), fixture("book.xlsx"),
                               fixture("missing.ods"),   fixture("cell-macro.ods"),
                               fixture("small.xlsx"),    fixture("book.ods")};
    // missing.ods must not exist, since it is meant to produce one of the two expected reports.
    ASSERT_FALSE(QFile::exists(fixture("missing.ods")));
    tsl::test::RunOutcome expected;
    {
        // The single suite lives only inside this block, so it has gone before the pool starts and
        // the process counts below cover the pool alone.
        auto one = tsl::createOfficeSuite();
        expected = tsl::test::oneAtATime(*one, files);
    }
    ASSERT_EQ(expected.reports.size(), 2u);  // the locked one and the missing one
    ASSERT_GE(expected.results.size(), 7);

    {
        auto pool = tsl::createSuitePool(2);
        ASSERT_TRUE(tsl::CheckOfficeSuites(*pool));
        ASSERT_EQ(pool->size(), 2);
        EXPECT_EQ(ourSuiteProcesses().size(), 2u);
        tsl::ExtractionRun run(*pool);
        tsl::test::RecordingHost host;
        host.files = files;
        // The pool's whole outcome, with reports, results and summaries, must equal the one-suite
        // outcome read one file at a time.
        EXPECT_EQ(tsl::test::recordRun(run, host), expected);
        EXPECT_EQ(ourSuiteProcesses().size(), 2u);  // kept for the next run
    }
    // Once the pool is destroyed, no process, pipe socket or pipe folder of ours may remain.
    EXPECT_TRUE(ourSuiteProcesses().empty());
    EXPECT_TRUE(tsl::test::ourLeftoverPipeSockets().isEmpty());
    EXPECT_TRUE(tsl::test::ourPipeFolders().isEmpty());
}

}  // namespace
