// The watchdog is armed around every call into the suite; it must still fire on time
// when a short bound follows a long one, never fire for a call that returned, and end a call
// whose probe (the suite's memory) says so.
#include "sheets/process/Watchdog.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Trip = tsl::Watchdog::Trip;
using tsl::test::waitUntil;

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
        EXPECT_EQ(watchdog.disarm(), Trip::None);
    }
    watchdog.arm(5ms, [&ran] { ran = true; });
    // A failing watchdog never runs it.
    EXPECT_TRUE(waitUntil([&ran] { return ran.load(); }));
    EXPECT_EQ(watchdog.disarm(), Trip::Deadline);
    // Reported once: the next round starts clean.
    EXPECT_EQ(watchdog.disarm(), Trip::None);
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
        ASSERT_EQ(watchdog.disarm(), Trip::None);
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

TEST(Watchdog, ProbeSayingSoEndsTheCallLongBeforeItsBound) {
    tsl::Watchdog watchdog;
    std::atomic<int> looks = 0;
    watchdog.setProbe(2ms, [&looks] { return ++looks >= 3; });
    std::atomic<bool> ran = false;
    watchdog.arm(std::chrono::hours(1), [&ran] { ran = true; });
    EXPECT_TRUE(waitUntil([&ran] { return ran.load(); }));
    EXPECT_EQ(watchdog.disarm(), Trip::Probe);
    EXPECT_GE(looks, 3);
}

TEST(Watchdog, ProbeIsOnlyConsultedWhileACallIsOut) {
    tsl::Watchdog watchdog;
    std::atomic<int> looks = 0;
    watchdog.setProbe(1ms, [&looks] {
        ++looks;
        return false;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(looks, 0);
    watchdog.arm(std::chrono::hours(1), [] {});
    EXPECT_TRUE(waitUntil([&looks] { return looks >= 2; }));
    EXPECT_EQ(watchdog.disarm(), Trip::None);
    const int afterDisarm = looks;
    std::this_thread::sleep_for(50ms);
    EXPECT_LE(looks, afterDisarm + 1);  // one look may have been under way
}

}  // namespace
