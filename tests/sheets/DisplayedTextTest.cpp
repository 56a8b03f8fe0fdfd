// Which number formats can change a cell's shown text in a way that matters for addresses.
#ifdef TESSALOOM_HAVE_UNO
#include "sheets/workbook/DisplayedText.h"

#include <gtest/gtest.h>

namespace {

struct FormatCase {
    const char* code;
    bool addsAt;
    bool altersText;
};

class FormatCode : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatCode, IsReadForWhatItShows) {
    const FormatCase& c = GetParam();
    const tsl::uno::FormatEffect effect =
        tsl::uno::formatEffect(::rtl::OUString::createFromAscii(c.code));
    EXPECT_EQ(effect.addsAt, c.addsAt) << c.code;
    EXPECT_EQ(effect.altersText, c.altersText) << c.code;
    EXPECT_EQ(effect.any(), c.addsAt || c.altersText) << c.code;
}

INSTANTIATE_TEST_SUITE_P(
    Codes, FormatCode,
    ::testing::Values(
        // Ordinary formats show nothing of their own that could make an address.
        FormatCase{"General", false, false}, FormatCase{"0.00", false, false},
        FormatCase{"#,##0", false, false}, FormatCase{"MM/DD/YY", false, false},
        FormatCase{"@", false, false}, FormatCase{"[RED]@", false, false},
        FormatCase{"#,##0.00 [$\xe2\x82\xac-407]", false, false},
        FormatCase{"\"kr\" #,##0", false, false}, FormatCase{"0;-0;0", false, false},
        // Literal text holding "@": any value may show an address.
        FormatCase{"\"num\"0\"@example.com\"", true, false},
        FormatCase{"\"fnum\"General\"@example.org\"", true, false},
        FormatCase{"@\"@example.net\"", true, true}, FormatCase{"0\\@", true, false},
        FormatCase{"[$@host-409]0", true, false}, FormatCase{"0*@", true, false},
        // A text section that adds or replaces text: a text holding "@" may show otherwise.
        FormatCase{"@\"display.example\"", false, true}, FormatCase{"\"mail: \"@", false, true},
        FormatCase{"0;0;0;\"hidden\"", false, true}, FormatCase{"0;0;0;@", false, false},
        FormatCase{"@_)", false, true}),
    [](const auto& testInfo) { return std::to_string(testInfo.index); });

}  // namespace
#endif
