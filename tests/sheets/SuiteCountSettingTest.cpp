/*
 * Checks that the suite count read from the "Suites" setting stays within one to four. Each case
 * writes its stored text, or writes nothing, into temporary settings and compares
 * suiteCountSetting() with the expected count. Text that is zero, negative, not a number or empty
 * falls back to the core count clamped to 1..4.
 */
#include "common/Settings.h"
#include "sheets/SuitePool.h"
#include "support/TempSettings.h"

#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct CountCase {
    const char* stored;  // nullptr: not set
    int expected;        // 0: the number of cores, at most 4
};

class SuiteCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(SuiteCount, ComesFromTheSettingWithinOneToFour) {
    tsl::test::TempSettings settings;
    if (GetParam().stored) {
        tsl::settings::write("Suites", QString::fromLatin1(GetParam().stored));
    }
    // For example, 8 cores give 4, 2 cores give 2, and a reported 0 or less gives 1.
    const int cores = std::clamp(QThread::idealThreadCount(), 1, 4);
    EXPECT_EQ(tsl::suiteCountSetting(), GetParam().expected ? GetParam().expected : cores);
}

INSTANTIATE_TEST_SUITE_P(Values, SuiteCount,
                         ::testing::Values(CountCase{nullptr, 0}, CountCase{"1", 1},
                                           CountCase{"3", 3}, CountCase{"4", 4}, CountCase{"16", 4},
                                           CountCase{"0", 0}, CountCase{"-2", 0},
                                           CountCase{"two", 0}, CountCase{"", 0}));

}  // namespace
