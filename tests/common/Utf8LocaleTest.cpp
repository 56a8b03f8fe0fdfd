// A program we start gets a UTF-8 character type whatever ours is, and keeps the rest.
#include "common/Utf8Locale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Env = std::vector<std::string>;

// An environment given to useUtf8CharacterType and what it must become, as NAME=value strings.
struct LocaleCase {
    const char* name;
    Env given;
    Env expected;  // in any order
};

class ChildLocale : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(ChildLocale, CharacterTypeIsUtf8) {
    Env env = GetParam().given;
    tsl::useUtf8CharacterType(env);
    Env expected = GetParam().expected;
    // Sorting both sides makes the comparison ignore where the function adds or removes entries.
    std::sort(env.begin(), env.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(env, expected);
}

// Without a UTF-8 LC_CTYPE, LC_CTYPE=C.UTF-8 is set, while a UTF-8 LANG or LC_CTYPE is kept.
// LC_ALL would override every category, so it is removed and its value copied into each category
// other than LC_CTYPE.
INSTANTIATE_TEST_SUITE_P(
    Environments, ChildLocale,
    ::testing::Values(
        LocaleCase{"NoLocale", {"HOME=/h"}, {"HOME=/h", "LC_CTYPE=C.UTF-8"}},
        LocaleCase{"LangC", {"LANG=C"}, {"LANG=C", "LC_CTYPE=C.UTF-8"}},
        LocaleCase{"LangUtf8", {"LANG=de_DE.UTF-8"}, {"LANG=de_DE.UTF-8"}},
        LocaleCase{
            "CtypeUtf8", {"LANG=C", "LC_CTYPE=en_US.utf8"}, {"LANG=C", "LC_CTYPE=en_US.utf8"}},
        LocaleCase{"CtypeLatin1", {"LC_CTYPE=de_DE.ISO-8859-1"}, {"LC_CTYPE=C.UTF-8"}},
        LocaleCase{"AllPosix",
                   {"LC_ALL=POSIX", "LANG=en_US.UTF-8"},
                   {"LANG=en_US.UTF-8", "LC_COLLATE=POSIX", "LC_MESSAGES=POSIX",
                    "LC_MONETARY=POSIX", "LC_NUMERIC=POSIX", "LC_TIME=POSIX", "LC_CTYPE=C.UTF-8"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
