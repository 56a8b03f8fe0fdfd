/*
 * Tests how an exception caught in flight is sorted: either it ends a run for lack of system
 * resources or it does not. Each case is thrown and then judged inside the catch block, with and
 * without memory counted. Also checks the message and the session limits it reports. The limit
 * tests lower a real rlimit of this process and restore it afterwards.
 */
#include "common/Resources.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// ofTheRun is the expected answer with memory not counted; withMemory is the answer when it is.
struct Thrown {
    const char* name;
    std::function<void()> raise;
    bool ofTheRun;    // ends a run, wherever it is met
    bool withMemory;  // above the reading of a file
};

// Asks inside the catch block, while the exception is still current; a case that throws nothing
// gives false.
bool inFlight(const Thrown& t, bool withMemory) {
    try {
        t.raise();
    } catch (...) {
        return tsl::outOfResourcesInFlight(withMemory);
    }
    return false;
}

TEST(Resources, RefusalsOfTheSystemEndARunOtherErrorsDoNot) {
    const auto code = [](int e) { return std::make_error_code(static_cast<std::errc>(e)); };
    // EAGAIN, EMFILE, ENFILE and ENOMEM end a run either way, and bad_alloc ends one only when
    // memory counts. A misused lock, a runtime_error or an int never ends a run.
    const std::vector<Thrown> table = {
        {"thread refused", [&] { throw std::system_error(code(EAGAIN)); }, true, true},
        {"descriptors", [&] { throw std::system_error(code(EMFILE)); }, true, true},
        {"system descriptors", [&] { throw std::system_error(code(ENFILE)); }, true, true},
        {"no memory for a thread", [&] { throw std::system_error(code(ENOMEM)); }, true, true},
        {"our own", [] { tsl::throwOutOfResources(QStringLiteral("a pipe"), EMFILE); }, true, true},
        {"a lock misused", [&] { throw std::system_error(code(EDEADLK)); }, false, false},
        {"a file's error", [] { throw std::runtime_error("damaged"); }, false, false},
        {"memory", [] { throw std::bad_alloc(); }, false, true},
        {"anything", [] { throw 42; }, false, false},
    };
    for (const Thrown& t : table) {
        EXPECT_EQ(inFlight(t, false), t.ofTheRun) << t.name;
        EXPECT_EQ(inFlight(t, true), t.withMemory) << t.name;
    }
}

TEST(Resources, TheMessageSaysWhatWasRefusedAndTheSessionsLimits) {
    rlimit files{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
    QString thread;
    QString pipe;
    try {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    } catch (...) {
        thread = tsl::describeOutOfResources();
    }
    try {
        tsl::throwOutOfResources(QStringLiteral("a pipe"), EMFILE);
    } catch (...) {
        pipe = tsl::describeOutOfResources();
    }
    // The message names what was refused, gives the system's text for the error, and then lists
    // the session's limits in ulimit's terms.
    EXPECT_TRUE(thread.startsWith(
        QStringLiteral("Out of resources: a thread could not be started (Resource temporarily "
                       "unavailable). This session's limits: processes (ulimit -u) ")))
        << thread.toStdString();
    // The open-files figure must be the soft limit this process reads for itself.
    EXPECT_TRUE(thread.contains(QStringLiteral("open files (ulimit -n) %1, address space (ulimit "
                                               "-v) ")
                                    .arg(files.rlim_cur)))
        << thread.toStdString();
    EXPECT_TRUE(pipe.startsWith(
        QStringLiteral("Out of resources: a pipe could not be made (Too many open files). ")))
        << pipe.toStdString();
}

TEST(Resources, SessionLimitsShowsALoweredLimitAsUlimitDoes) {
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &saved), 0);
    rlimit lowered = saved;
    // 64 GiB is 2^36 bytes, and ulimit -v counts kibibytes, so the expected figure is 2^36 / 1024
    // = 67108864.
    lowered.rlim_cur = rlim_t{64} << 30;  // 64 GiB: nothing here comes near it
    // setrlimit refuses a soft limit above the hard limit, so the test is skipped rather than
    // failing there.
    if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < lowered.rlim_cur) {
        GTEST_SKIP() << "the hard limit is below 64 GiB";
    }
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &lowered), 0);
    const QString limits = tsl::sessionLimits();
    ::setrlimit(RLIMIT_AS, &saved);
    EXPECT_TRUE(limits.endsWith(QStringLiteral("address space (ulimit -v) 67108864")))
        << limits.toStdString();
}

TEST(Resources, TaskRoomCountsThisUsersThreads) {
    if (::geteuid() == 0) {
        // Root is not held to the limit: there is no room to count.
        EXPECT_FALSE(tsl::taskRoom().has_value());
        return;
    }
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NPROC, &saved), 0);
    rlimit lowered = saved;
    lowered.rlim_cur = 4000;
    // Clamped to the hard limit, since a soft limit above it would be refused.
    if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < lowered.rlim_cur) {
        lowered.rlim_cur = saved.rlim_max;
    }
    ASSERT_EQ(::setrlimit(RLIMIT_NPROC, &lowered), 0);
    const auto before = tsl::taskRoom();
    // Three more threads of ours, parked until counted.
    std::mutex mutex;
    std::condition_variable go;
    bool done = false;
    std::vector<std::thread> parked;
    // The threads block on the condition variable, so all three are alive while taskRoom counts.
    for (int k = 0; k < 3; ++k) {
        parked.emplace_back([&] {
            std::unique_lock lock(mutex);
            go.wait(lock, [&] { return done; });
        });
    }
    const auto during = tsl::taskRoom();
    {
        // done is set under the mutex, so a thread cannot miss it between testing the predicate
        // and starting to wait.
        std::lock_guard lock(mutex);
        done = true;
    }
    go.notify_all();
    for (std::thread& t : parked) {
        t.join();
    }
    ::setrlimit(RLIMIT_NPROC, &saved);
    ASSERT_TRUE(before.has_value());
    ASSERT_TRUE(during.has_value());
    // The limit reported is the soft limit just set.
    EXPECT_EQ(during->limit, static_cast<long long>(lowered.rlim_cur));
    // Others of this user may come and go meanwhile; this process alone has one and then four.
    EXPECT_GE(before->inUse, 1);
    EXPECT_GE(during->inUse, 4);
}

}  // namespace
