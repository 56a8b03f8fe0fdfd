// Text tables are imported as a user would pick in the import dialog.
#ifdef TESSALOOM_HAVE_UNO
#include "sheets/workbook/TextTableOptions.h"

#include <rtl/textenc.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// One head of a text file and what guessTextTable should make of it; name also labels the
// generated test.
struct GuessCase {
    const char* name;
    std::string head;
    sal_Unicode separator;
    bool table;
    rtl_TextEncoding charset;
};

class TextTables : public ::testing::TestWithParam<GuessCase> {};

TEST_P(TextTables, SeparatorAndCharacterSetFromTheContent) {
    const GuessCase& c = GetParam();
    const tsl::uno::TextTableGuess guess = tsl::uno::guessTextTable(c.head);
    EXPECT_EQ(guess.separator, c.separator);
    EXPECT_EQ(guess.table, c.table);
    EXPECT_EQ(guess.charset, c.charset);
}

// In Utf16 the length 18 is needed because the literal holds NUL bytes, and without it the string
// would end after "a": 2 byte-order bytes plus 8 two-byte characters give 18. ProseIsNoTable still
// expects a comma as separator, only with table false.
const GuessCase kCases[] = {
    {"Tabs", "Name\tMail\nBob\tbob@example.com\n", '\t', true, RTL_TEXTENCODING_UTF8},
    {"Commas", "a,b,c\r\n1,2,3\r\n", ',', true, RTL_TEXTENCODING_UTF8},
    // Decimal commas do not stand on every line as often: the semicolons do.
    {"SemicolonsWithDecimalCommas", "Name;Amount;Mail\nAnn;1,5;a@x.org\nBo;2;b@x.org\n", ';', true,
     RTL_TEXTENCODING_UTF8},
    {"QuotedCommasDoNotCount", "\"a, b\"\tc\n\"d, e\"\tf\n", '\t', true, RTL_TEXTENCODING_UTF8},
    {"ProseIsNoTable", "plain text, not a workbook\n", ',', false, RTL_TEXTENCODING_UTF8},
    {"ByteOrderMark", "\xEF\xBB\xBFName;Mail\nJos\xC3\xA9;j@x.org\n", ';', true,
     RTL_TEXTENCODING_UTF8},
    {"NotUtf8", "Name;Mail\nRen\xE9;r@x.org\n", ';', true, RTL_TEXTENCODING_MS_1252},
    {"Utf16",
     std::string("\xFF\xFE"
                 "a\0,\0b\0\n\0c\0,\0d\0\n\0",
                 18),
     ',', true, RTL_TEXTENCODING_UNICODE},
};

// Each instance is named after its case's name, so names must stay unique and usable as test
// names.
INSTANTIATE_TEST_SUITE_P(Heads, TextTables, ::testing::ValuesIn(kCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(TextTableOptions, NameSeparatorQuoteCharacterSetAndFirstLine) {
    tsl::uno::TextTableGuess guess;
    guess.separator = '\t';
    guess.charset = RTL_TEXTENCODING_UTF8;
    // The options come as one comma-joined string in the order the test's name gives; the tab set
    // above appears as its code 9 first.
    EXPECT_EQ(tsl::uno::textImportOptions(guess), "9,34,76,1");
}

}  // namespace
#endif
