// The watchdog is armed around every call into the suite; it must still fire on time
// when a short bound follows a long one, and never fire for a call that returned.
#include "sheets/Watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Waits (generously) for the action to have run; a failing watchdog never sets it.
bool ranWithin(const std::atomic<bool>& ran, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!ran && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(1ms);
    }
    return ran;
}

struct BoundCase {
    const char* name;
    std::chrono::milliseconds before;  // bound of an earlier arm, disarmed at once
};

class ShortBoundAfter : public ::testing::TestWithParam<BoundCase> {};

TEST_P(ShortBoundAfter, FiresAndReportsIt) {
    tsl::Watchdog watchdog;
    std::atomic<bool> ran = false;
    if (GetParam().before.count() > 0) {
        // The thread now sleeps towards this far deadline.
        watchdog.arm(GetParam().before, [] {});
        EXPECT_FALSE(watchdog.disarm());
    }
    watchdog.arm(5ms, [&ran] { ran = true; });
    EXPECT_TRUE(ranWithin(ran, 30s));
    EXPECT_TRUE(watchdog.disarm());
    // Reported once: the next round starts clean.
    EXPECT_FALSE(watchdog.disarm());
}

INSTANTIATE_TEST_SUITE_P(Bounds, ShortBoundAfter,
                         ::testing::Values(BoundCase{"FirstArm", 0ms},
                                           BoundCase{"AfterALongOne", std::chrono::hours(1)}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(Watchdog, ManyCallsThatReturnNeverFire) {
    tsl::Watchdog watchdog;
    std::atomic<int> fired = 0;
    for (int call = 0; call < 10000; ++call) {
        watchdog.arm(std::chrono::hours(1), [&fired] { ++fired; });
        ASSERT_FALSE(watchdog.disarm());
    }
    EXPECT_EQ(fired, 0);
}

TEST(Watchdog, EndsWhileArmedWithoutRunningTheAction) {
    std::atomic<bool> ran = false;
    {
        tsl::Watchdog watchdog;
        watchdog.arm(std::chrono::hours(1), [&ran] { ran = true; });
    }
    EXPECT_FALSE(ran);
}

}  // namespace
