// Time bounds from the settings: "no limit" written in any natural way means a day, never
// an overflow that fails every file at once.
#include "common/Settings.h"
#include "support/TempSettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using std::chrono::milliseconds;
constexpr milliseconds kDay = std::chrono::hours(24);

// stored is written as the setting's text before reading; nullptr leaves the key unwritten, so the
// default applies.
struct SecondsCase {
    const char* name;
    const char* stored;  // nullptr: key absent
    milliseconds expected;
};

class TimeoutSetting : public ::testing::TestWithParam<SecondsCase> {};

TEST_P(TimeoutSetting, IsReadAsABoundOfAtMostADay) {
    tsl::test::TempSettings settings;
    if (GetParam().stored) {
        tsl::settings::write(QStringLiteral("LoadTimeoutSeconds"),
                             QString::fromLatin1(GetParam().stored));
    }
    // 120 is the default in seconds; the result is in milliseconds and is capped at a day.
    EXPECT_EQ(tsl::settings::readSeconds(QStringLiteral("LoadTimeoutSeconds"), 120),
              GetParam().expected);
}

// Absent and empty give the 120 s default, and a fraction keeps its milliseconds (0.25 s is 250
// ms). Zero, negative, infinite, not-a-number, too large and wordy values all become a day.
INSTANTIATE_TEST_SUITE_P(
    Values, TimeoutSetting,
    ::testing::Values(SecondsCase{"Absent", nullptr, milliseconds(120000)},
                      SecondsCase{"Empty", "", milliseconds(120000)},
                      SecondsCase{"Whole", "30", milliseconds(30000)},
                      SecondsCase{"Fraction", "0.25", milliseconds(250)},
                      SecondsCase{"ExactlyADay", "86400", kDay},
                      SecondsCase{"MoreThanADay", "90000", kDay}, SecondsCase{"Huge", "1e10", kDay},
                      SecondsCase{"Infinite", "inf", kDay}, SecondsCase{"NotANumber", "nan", kDay},
                      SecondsCase{"Zero", "0", kDay}, SecondsCase{"Negative", "-5", kDay},
                      SecondsCase{"Words", "no limit", kDay}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(PositiveSetting, AnythingButAPositiveWholeNumberGivesTheDefault) {
    tsl::test::TempSettings settings;
    const QString key = QStringLiteral("SuiteMemoryLimitMB");
    EXPECT_EQ(tsl::settings::readPositive(key, 4096), 4096);
    // A fraction or blank text is not a whole number, so like zero and negatives it falls back to
    // 4096.
    for (const char* bad : {"0", "-1", "lots", "1.5", ""}) {
        tsl::settings::write(key, QString::fromLatin1(bad));
        EXPECT_EQ(tsl::settings::readPositive(key, 4096), 4096) << bad;
    }
    tsl::settings::write(key, QStringLiteral("512"));
    EXPECT_EQ(tsl::settings::readPositive(key, 4096), 512);
}

TEST(PositiveSetting, NumbersOutsideTheRangeAreTakenAsItsNearerEnd) {
    tsl::test::TempSettings settings;
    const QString key = QStringLiteral("SuiteMemoryLimitMB");
    const struct {
        const char* stored;
        int64_t expected;
    } cases[] = {
        {"8796093022208", 65536},               // 2^43: would overflow once made bytes
        {"99999999999999999999999999", 65536},  // past what a whole number holds
        {"+12", 256},                           // below the floor
        {"1000", 1000},
    };
    // With bounds 256 and 65536, values outside are clamped instead of replaced by the default,
    // and a leading plus sign still parses.
    for (const auto& c : cases) {
        tsl::settings::write(key, QString::fromLatin1(c.stored));
        EXPECT_EQ(tsl::settings::readPositive(key, 4096, 256, 65536), c.expected) << c.stored;
    }
}

}  // namespace
