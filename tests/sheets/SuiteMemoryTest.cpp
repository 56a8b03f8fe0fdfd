// The memory bound of a suite: shared by the pool by default, and never a number that
// overflows once made bytes.
#include "sheets/SuitePool.h"
#include "sheets/process/SuiteMemory.h"
#include "support/TempSettings.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

namespace {

int64_t machineMB() {
    return (static_cast<int64_t>(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGESIZE)) >> 20;
}

TEST(SuiteMemory, DefaultIsAQuarterOfTheMachineForTheWholePool) {
    tsl::test::TempSettings settings;
    for (const int suites : {1, 2, 4}) {
        tsl::settings::write(QStringLiteral("Suites"), QString::number(suites));
        EXPECT_EQ(tsl::suiteMemoryLimitMB(tsl::suiteCountSetting()),
                  std::max(machineMB() / 4 / suites, tsl::kSuiteMemoryDefaultFloorMB))
            << suites;
    }
}

TEST(SuiteMemory, HugeSettingIsTheMachinesMemory) {
    tsl::test::TempSettings settings;
    tsl::settings::write(QStringLiteral("SuiteMemoryLimitMB"), QStringLiteral("8796093022208"));
    const int64_t limit = tsl::suiteMemoryLimitMB(tsl::suiteCountSetting());
    EXPECT_EQ(limit, machineMB());
    EXPECT_GT(limit << 20, int64_t{0});
}

TEST(SuiteMemory, TinySettingIsTheMinimum) {
    tsl::test::TempSettings settings;
    tsl::settings::write(QStringLiteral("SuiteMemoryLimitMB"), QStringLiteral("1"));
    EXPECT_EQ(tsl::suiteMemoryLimitMB(tsl::suiteCountSetting()), tsl::kSuiteMemoryMinimumMB);
}

}  // namespace
