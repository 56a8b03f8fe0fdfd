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
    EXPECT_EQ(tsl::MatchesPattern(QString::fromUtf8(GetParam().name), GetParam().pattern),
              GetParam().matches)
        << GetParam().name << " vs " << GetParam().pattern;
}

const PatternCase kCases[] = {
    {"book.ods", "*.ods", true},   {"BOOK.ODS", "*.ods", true},      {"Book.OdS", "*.ODS", true},
    {"book.xlsx", "*.ods", false}, {"book.ods.bak", "*.ods", false}, {"ods", "*.ods", false},
    {".ods", "*.ods", true},       {"a.b.ods", "*.ods", true},       {"README", "*.*", true},
    {"a.txt", "*.*", true},        {".hidden", "*.*", true},         {"x.o1", "*.o?", true},
    {"x.o12", "*.o?", false},      {"ÄRGER.ÖDS", "*.öds", true},     {"report.ods", "rep*.*", true},
    {"rep", "rep*.*", true},       {"a.txt", "*.txt", true},         {"a.txt", "*.", false},
};

INSTANTIATE_TEST_SUITE_P(Patterns, PatternTable, ::testing::ValuesIn(kCases));

}  // namespace
