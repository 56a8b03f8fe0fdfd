// Work on a user's file runs where a file system that never answers cannot hold the reader:
// the reader waits for it only until the file's deadline or until the waits are called off.
#include "sheets/UserFileWork.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A read that blocks until the test lets it go: what a hung network mount does to a reader.
struct Blocker {
    int fds[2] = {-1, -1};
    Blocker() { EXPECT_EQ(::pipe(fds), 0); }
    ~Blocker() {
        release();
        ::close(fds[0]);
    }
    void block() const {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(fds[0], &c, 1);
    }
    void release() {
        if (fds[1] >= 0) {
            ::close(fds[1]);
            fds[1] = -1;
        }
    }
};

// Counts itself while alive, so that a test sees where a result was destroyed.
struct Counted {
    explicit Counted(std::shared_ptr<std::atomic<int>> alive) : alive_(std::move(alive)) {
        ++*alive_;
    }
    ~Counted() { --*alive_; }
    std::shared_ptr<std::atomic<int>> alive_;
};

TEST(UserFileWork, HandsOverWhatTheWorkReturnsOrThrows) {
    EXPECT_EQ(tsl::runUserFileWork<int>(Clock::now() + 60s, QStringLiteral("late"),
                                        [](const tsl::GivenUp&) { return 42; }),
              42);
    try {
        tsl::runUserFileWork<int>(Clock::now() + 60s, QStringLiteral("late"),
                                  [](const tsl::GivenUp&) -> int {
                                      throw tsl::SuiteError(QStringLiteral("no such file"));
                                  });
        FAIL() << "nothing thrown";
    } catch (const tsl::SuiteError& e) {
        EXPECT_STREQ(e.what(), "no such file");
    }
}

TEST(UserFileWork, AReaderWaitsNoLongerThanTheDeadlineAndTheWorkIsGivenUp) {
    const auto blocker = std::make_shared<Blocker>();
    const auto givenUpSeen = std::make_shared<std::atomic<bool>>(false);
    const auto alive = std::make_shared<std::atomic<int>>(0);
    const auto started = Clock::now();
    try {
        tsl::runUserFileWork<std::shared_ptr<Counted>>(
            started + 300ms, QStringLiteral("took too long"),
            [blocker, givenUpSeen, alive](const tsl::GivenUp& givenUp) {
                blocker->block();
                *givenUpSeen = givenUp();
                return std::make_shared<Counted>(alive);
            });
        FAIL() << "a blocked work was waited for";
    } catch (const tsl::SuiteError& e) {
        EXPECT_STREQ(e.what(), "took too long");
    }
    // Well before the test's own patience: the reader did not wait for the work.
    EXPECT_LT(Clock::now() - started, 30s);
    blocker->release();
    // The work, once let go, knows no one waits; what it made is undone on its own thread.
    EXPECT_TRUE(tsl::test::waitUntil([&] { return givenUpSeen->load(); }));
    EXPECT_TRUE(tsl::test::waitUntil([&] { return alive->load() == 0; }));
}

TEST(UserFileWork, CallingTheWaitsOffStopsAReaderAtOnceButNotLaterOnes) {
    const auto blocker = std::make_shared<Blocker>();
    std::atomic<bool> stopped = false;
    std::thread reader([&] {
        try {
            tsl::runUserFileWork<int>(Clock::now() + 3600s, QStringLiteral("late"),
                                      [blocker](const tsl::GivenUp&) {
                                          blocker->block();
                                          return 1;
                                      });
        } catch (const tsl::ReadStopped&) {
            stopped = true;
        }
    });
    // The reader is waiting (or about to): calling off stops it, however often it takes.
    EXPECT_TRUE(tsl::test::waitUntil([&] {
        tsl::callOffUserFileWaits();
        return stopped.load();
    }));
    reader.join();
    blocker->release();
    // A wait begun afterwards is not called off by what came before.
    EXPECT_EQ(tsl::runUserFileWork<int>(Clock::now() + 60s, QStringLiteral("late"),
                                        [](const tsl::GivenUp&) { return 7; }),
              7);
}

}  // namespace
