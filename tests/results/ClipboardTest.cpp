/*
 * Tests for turning a table into clipboard text and for putting that text on the clipboard. The
 * text pads every column but the last to its widest cell, separates cells with tabs and ends each
 * row with CRLF. Copying builds the whole text first and touches the clipboard only when that
 * succeeds and the list is not empty. Clearing and setting are retried against FakeClipboard,
 * which refuses a chosen number of attempts by returning false or by throwing, and counts every
 * attempt.
 */
#include "common/ErrorReport.h"
#include "results/Clipboard.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// A clipboard that refuses a number of attempts first (another program holds it open).
class FakeClipboard final : public tsl::ClipboardAccess {
public:
    int refuseClears = 0;
    int refuseSets = 0;
    bool refuseByThrowing = false;
    int clearAttempts = 0;
    int setAttempts = 0;
    // Starts as "before" so a test can tell whether any clear or set got through.
    std::optional<QString> content = QStringLiteral("before");
    // Stays -1 until a set succeeds.
    int lastFormat = -1;

    bool clear() override {
        ++clearAttempts;
        // Attempts count from 1, so with refuseClears 5 the attempts 1 to 5 are refused and the
        // 6th clears.
        if (clearAttempts <= refuseClears) {
            return refuse();
        }
        content.reset();
        return true;
    }
    bool setText(const QString& text, int format) override {
        ++setAttempts;
        if (setAttempts <= refuseSets) {
            return refuse();
        }
        content = text;
        lastFormat = format;
        return true;
    }

private:
    // Refuses in one of two ways, so the retry tests cover both a false result and a thrown
    // tsl::Error.
    bool refuse() const {
        if (refuseByThrowing) {
            throw tsl::Error("Can't open clipboard");
        }
        return false;
    }
};

TEST(ClipboardText, TwoColumnsArePaddedAndTabbed) {
    const tsl::StringTable list({{"AB", "X"}, {"ABCD", "YZ"}}, 2);
    // The first column is as wide as "ABCD" (4), so "AB" gets two spaces; the last column is never
    // padded.
    EXPECT_EQ(tsl::clipboardTextOf(list).value(), "AB  \tX\r\nABCD\tYZ\r\n");
}

TEST(ClipboardText, OneColumnIsOneAddressPerLineWithoutPadding) {
    const tsl::StringTable list(QStringList{"a@b.cd", "Longer.Name@example.org", "x@y.z"});
    EXPECT_EQ(tsl::clipboardTextOf(list).value(), "a@b.cd\r\nLonger.Name@example.org\r\nx@y.z\r\n");
}

// Only the tab after the last cell goes; an empty last cell still leaves the tab before it.
TEST(ClipboardText, BlanksOfTheLastColumnNeverShowButInnerOnesStay) {
    // Column widths are 3 ("BBB") and 4 ("LONG"), so the empty middle cell of row 0 becomes four
    // spaces, while row 1's empty last cell leaves only its tab.
    const tsl::StringTable list({{"A", "", "Q"}, {"BBB", "LONG", ""}, {"C", "M", "RR"}}, 3);
    EXPECT_EQ(tsl::clipboardTextOf(list).value(),
              "A  \t    \tQ\r\nBBB\tLONG\t\r\nC  \tM   \tRR\r\n");
}

TEST(ClipboardText, LetsTheWindowThroughPerCellInBothPassesAndPerRow) {
    const tsl::StringTable list({{"a", "b"}, {"c", "d"}, {"e", "f"}}, 2);
    int yields = 0;
    tsl::clipboardTextOf(list, [&] {
        ++yields;
        return true;
    });
    // Six cells in the pass that measures widths, six in the pass that writes them, and one per
    // row for the three rows: 15.
    EXPECT_EQ(yields, 6 + 3 + 6);
}

TEST(CopyListToClipboard, ProgramEndingWhileBuildingLeavesTheClipboardAlone) {
    FakeClipboard clip;
    int yields = 0;
    // The callback returns false on its third call, which ends the building.
    tsl::CopyListToClipboard(tsl::StringTable(QStringList{"a@b.cd", "e@f.gh"}), clip,
                             [&] { return ++yields < 3; });
    EXPECT_EQ(yields, 3);
    EXPECT_EQ(clip.content, "before");
    // Neither a clear nor a set was tried, so the clipboard keeps "before".
    EXPECT_EQ(clip.clearAttempts + clip.setAttempts, 0);
}

TEST(CopyListToClipboard, PutsTheTextAsPlainTextAfterClearing) {
    FakeClipboard clip;
    tsl::CopyListToClipboard(tsl::StringTable(QStringList{"a@b.cd", "e@f.gh"}), clip);
    EXPECT_EQ(clip.content, "a@b.cd\r\ne@f.gh\r\n");
    // Without a format argument the text goes out with format 0.
    EXPECT_EQ(clip.lastFormat, 0);
    EXPECT_EQ(clip.clearAttempts, 1);
    EXPECT_EQ(clip.setAttempts, 1);
}

TEST(CopyListToClipboard, EmptyListLeavesTheClipboardAlone) {
    FakeClipboard clip;
    tsl::CopyListToClipboard(tsl::StringTable(QStringList{}), clip);
    EXPECT_EQ(clip.content, "before");
    EXPECT_EQ(clip.clearAttempts, 0);
    EXPECT_EQ(clip.setAttempts, 0);
}

TEST(CopyListToClipboard, VanishedRowFailsBeforeTheClipboardIsTouched) {
    // Reports two rows while its text comes from a one-row table, so row 1 cannot be read; the
    // copy must throw before any clear or set.
    class Vanishing final : public tsl::ListTable {
    public:
        int rowCount() const override { return 2; }
        int columnCount() const override { return 1; }
        QString text(int row, int column) const override {
            return tsl::StringTable(QStringList{"only@one.row"}).text(row, column);
        }
    } list;
    FakeClipboard clip;
    EXPECT_THROW(tsl::CopyListToClipboard(list, clip), tsl::Error);
    EXPECT_EQ(clip.content, "before");
    EXPECT_EQ(clip.clearAttempts + clip.setAttempts, 0);
}

struct RetryCase {
    int refused;
    bool throwing;
    int expectedAttempts;
    bool expectedResult;
};

class ClipboardRetries : public ::testing::TestWithParam<RetryCase> {};

TEST_P(ClipboardRetries, StopAtFirstSuccessOrAfterAThousandAndNeverThrow) {
    const RetryCase& c = GetParam();
    FakeClipboard clip;
    clip.refuseClears = clip.refuseSets = c.refused;
    clip.refuseByThrowing = c.throwing;

    EXPECT_NO_THROW(tsl::ClearClipboard(clip));
    // Starts opposite to the expected value so a call that never assigns makes the check fail.
    bool result = !c.expectedResult;
    EXPECT_NO_THROW(result = tsl::SetClipboardText(clip, "text", 0));

    EXPECT_EQ(clip.clearAttempts, c.expectedAttempts);
    EXPECT_EQ(clip.setAttempts, c.expectedAttempts);
    EXPECT_EQ(result, c.expectedResult);
    EXPECT_EQ(clip.content,
              c.expectedResult ? std::optional<QString>("text") : std::optional<QString>("before"));
}

// With 999 throwing refusals the 1000th attempt succeeds; 1000 refusals give false after 1000
// attempts; with 100000 throwing refusals it still stops at 1000 and throws nothing. Clear and set
// are counted separately and must match.
INSTANTIATE_TEST_SUITE_P(HeldOpenByAnotherProgram, ClipboardRetries,
                         ::testing::Values(RetryCase{0, false, 1, true},
                                           RetryCase{5, false, 6, true},
                                           RetryCase{999, true, 1000, true},
                                           RetryCase{1000, false, 1000, false},
                                           RetryCase{100000, true, 1000, false}));

TEST(SetClipboardText, PassesTheFormatNumberOn) {
    FakeClipboard clip;
    // The format number is handed to the clipboard unchanged.
    EXPECT_TRUE(tsl::SetClipboardText(clip, "x", 49161));
    EXPECT_EQ(clip.lastFormat, 49161);
}

}  // namespace
