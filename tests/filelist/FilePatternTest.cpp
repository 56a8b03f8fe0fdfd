/*
 * Checks tsl::MatchesPattern and the prepared tsl::FilePatterns against one table of name and
 * pattern pairs. Each case is run three ways: matched directly, through a FilePatterns holding
 * only that pattern, and through one that also holds "*.zzz", which must change no result.
 */
#include "filelist/FilePattern.h"

#include <gtest/gtest.h>

namespace {

struct PatternCase {
    const char* name;
    const char* pattern;
    bool matches;
};

class PatternTable : public ::testing::TestWithParam<PatternCase> {};

TEST_P(PatternTable, Matches) {
    const QString name = QString::fromUtf8(GetParam().name);
    EXPECT_EQ(tsl::MatchesPattern(name, GetParam().pattern), GetParam().matches)
        << GetParam().name << " vs " << GetParam().pattern;
    // The walk's patterns, made ready once, tell the same (with another pattern beside it).
    const QString pattern = QString::fromUtf8(GetParam().pattern);
    EXPECT_EQ(tsl::FilePatterns({pattern}).matches(name), GetParam().matches)
        << GetParam().name << " vs " << GetParam().pattern;
    EXPECT_EQ(tsl::FilePatterns({QStringLiteral("*.zzz"), pattern}).matches(name),
              GetParam().matches)
        << GetParam().name << " vs " << GetParam().pattern;
}

// Letter case never matters, non-ASCII letters included. "*.*" accepts names without a dot and
// "rep*.*" accepts a bare "rep", so a trailing ".*" may match nothing, while "*.o?" takes exactly
// one character after the "o".
const PatternCase kCases[] = {
    {"book.ods", "*.ods", true},
    {"BOOK.ODS", "*.ods", true},
    {"Book.OdS", "*.ODS", true},
    {"book.xlsx", "*.ods", false},
    {"book.ods.bak", "*.ods", false},
    {"ods", "*.ods", false},
    {".ods", "*.ods", true},
    {"a.b.ods", "*.ods", true},
    {"README", "*.*", true},
    {"a.txt", "*.*", true},
    {".hidden", "*.*", true},
    {"x.o1", "*.o?", true},
    {"x.o12", "*.o?", false},
    {"ÄRGER.ÖDS", "*.öds", true},
    {"report.ods", "rep*.*", true},
    {"rep", "rep*.*", true},
    {"a.txt", "*.txt", true},
    {"a.txt", "*.", false},
    {"book.od\u017f", "*.ods", true},
    {"book.odt", "*.ODS", false},
    {"s", "*.ods", false},
};

INSTANTIATE_TEST_SUITE_P(Patterns, PatternTable, ::testing::ValuesIn(kCases));

}  // namespace
