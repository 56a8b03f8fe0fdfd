// The progress line on a terminal.
#include "cli/Progress.h"
#include "support/QtPrinters.h"

#include "CapturedOutput.h"

#include <gtest/gtest.h>

namespace {

using tsl::cli::Progress;

struct LeftCase {
    int done;
    int total;
    double elapsed;
    const char* expected;
};

class TimeLeft : public ::testing::TestWithParam<LeftCase> {};

TEST_P(TimeLeft, FollowsTheFilesDoneSoFar) {
    const LeftCase& c = GetParam();
    EXPECT_EQ(Progress::timeLeft(c.done, c.total, c.elapsed), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Table, TimeLeft,
                         ::testing::Values(LeftCase{0, 10, 5.0, ""},  // nothing to go by yet
                                           LeftCase{10, 10, 5.0, ""},
                                           LeftCase{1, 10, 2.0, "about 18 s left"},
                                           LeftCase{2, 10, 30.0, "about 2 min 00 s left"},
                                           LeftCase{3, 10, 15.5, "about 36 s left"},
                                           LeftCase{1, 4, 25.0, "about 1 min 15 s left"},
                                           LeftCase{1, 1000, 10.0, "about 2 h 46 min left"}));

TEST(ProgressText, ShowsFilesAddressesAndTimeLeft) {
    EXPECT_EQ(Progress::text(0, 200, 0, 1.0), "0 of 200 files, 0 addresses");
    EXPECT_EQ(Progress::text(50, 200, 1234, 100.0),
              "50 of 200 files, 1234 addresses, about 5 min 00 s left");
}

TEST(Progress, RedrawsInPlaceAtMostAFewTimesASecondAndClearsItsLine) {
    std::FILE* terminal = std::tmpfile();
    double now = -7;  // before the run starts: not counted
    {
        Progress p(terminal, [&now] { return now; });
        now = 0;
        p.start();
        p.update(0, 4, 0, true);
        now = 0.05;
        p.update(0, 4, 1);  // too soon: not drawn
        now = 10.0;
        p.update(1, 4, 2);
        p.clear();
        p.clear();  // nothing shown: nothing to erase
    }
    const std::string text = tsl::test::readBack(terminal);
    std::fclose(terminal);
    EXPECT_EQ(text,
              "\r\033[K0 of 4 files, 0 addresses"
              "\r\033[K1 of 4 files, 2 addresses, about 30 s left"
              "\r\033[K");
}

}  // namespace
