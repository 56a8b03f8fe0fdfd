// The progress line on a terminal.
#include "cli/Progress.h"
#include "cli/ProgressPlacement.h"
#include "support/QtPrinters.h"

#include "CapturedOutput.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <pty.h>
#include <unistd.h>

namespace {

using tsl::cli::Progress;

// One row of the time-left table: files done, files in all, seconds since the start, and the text
// expected; an empty expected text means no estimate is shown.
struct LeftCase {
    int done;
    int total;
    double elapsed;
    const char* expected;
};

class TimeLeft : public ::testing::TestWithParam<LeftCase> {};

// Each row goes through timeLeft alone, so the warm-up and too-soon rules are checked apart from
// drawing and from the clock.
TEST_P(TimeLeft, FollowsTheFilesDoneSoFar) {
    const LeftCase& c = GetParam();
    EXPECT_EQ(Progress::timeLeft(c.done, c.total, c.elapsed), QString::fromUtf8(c.expected));
}

// Worked rows: 3 of 10 in 15.5 s is about 5.17 s a file, times 7 files left is 36.2 s, so 36 s; 5
// of 20 in 40 s is 8 s a file times 15 is 120 s, shown as 2 min 00 s; 4 of 1000 in 40 s is 10 s
// times 996 is 9960 s, or 166 min, shown as 2 h 46 min. Two files are too few even after 30 s,
// while three are enough.
INSTANTIATE_TEST_SUITE_P(Table, TimeLeft,
                         ::testing::Values(LeftCase{0, 10, 5.0, ""},  // nothing to go by yet
                                           LeftCase{10, 10, 5.0, ""},
                                           // The first files carry the warm-up: too few.
                                           LeftCase{1, 10, 2.0, ""}, LeftCase{2, 10, 30.0, ""},
                                           LeftCase{1, 1000, 10.0, ""},
                                           // Enough files, but too soon to tell.
                                           LeftCase{50, 100, 1.0, ""},
                                           LeftCase{3, 10, 15.5, "about 36 s left"},
                                           LeftCase{3, 4, 25.0, "about 8 s left"},
                                           LeftCase{5, 20, 40.0, "about 2 min 00 s left"},
                                           LeftCase{4, 1000, 40.0, "about 2 h 46 min left"}));

// With 0 files done there is no estimate, so the text ends after the addresses; with 50 of 200 in
// 100 s, 2 s a file times 150 files left gives 300 s, shown as 5 min 00 s.
TEST(ProgressText, ShowsFilesAddressesAndTimeLeft) {
    EXPECT_EQ(Progress::text(0, 200, 0, 1.0), "0 of 200 files, 0 addresses");
    EXPECT_EQ(Progress::text(50, 200, 1234, 100.0),
              "50 of 200 files, 1234 addresses, about 5 min 00 s left");
}

// A temporary file stands in for the terminal, and the clock is a lambda, so every draw and its
// timing can be read back byte for byte.
TEST(Progress, RedrawsInPlaceAtMostAFewTimesASecondAndClearsItsLine) {
    std::FILE* terminal = std::tmpfile();
    double now = -7;  // before the run starts: not counted
    {
        // The lambda captures now by reference, so each assignment below moves the clock that
        // Progress reads.
        Progress p(terminal, [&now] { return now; });
        now = 0;
        p.start();
        // This first update passes true as its fourth argument and is drawn at once, at time 0.
        p.update(0, 4, 0, true);
        now = 0.05;
        p.update(0, 4, 1);  // too soon: not drawn
        now = 10.0;
        // Drawn because 10 s have passed since the last draw, but 1 file done is too few for an
        // estimate, so no time left is shown.
        p.update(1, 4, 2);
        now = 12.0;
        // Elapsed time counts from start() at 0, not from -7: 12 s for 3 files is 4 s a file, with
        // 1 file left, giving 4 s; counting from -7 would give 19 s and about 6 s.
        p.update(3, 4, 5);
        // The first clear writes "\r\033[K" once, returning to the line start and erasing to its
        // end; the expected text holds a single erase, so the second clear writes nothing.
        p.clear();
        p.clear();  // nothing shown: nothing to erase
    }
    const std::string text = tsl::test::readBack(terminal);
    std::fclose(terminal);
    EXPECT_EQ(text,
              "\r\033[K0 of 4 files, 0 addresses"
              "\r\033[K1 of 4 files, 2 addresses"
              "\r\033[K3 of 4 files, 5 addresses, about 4 s left"
              "\r\033[K");
}

// Where standard output and error lead decides whether the line is drawn: a table of the
// places a person's shell gives them.
struct PlaceCase {
    // Names the row; it is streamed into each failed expectation so the failing place can be told.
    const char* name;
    tsl::cli::ProgressMode mode;
    tsl::cli::Format format;
    int out;  // 0 pipe, 1 the same terminal, 2 a regular file, 3 another terminal
    int err;  // 0 pipe, 1 terminal
    // Whether the progress line is expected to be drawn at all.
    bool draw;
    // Whether the line must be erased before results are written, which the table expects only
    // when output and error share one terminal.
    bool erase;
};

class Placement : public ::testing::TestWithParam<PlaceCase> {};

// Builds every kind of place a descriptor can lead to, then hands placeProgress only the two
// descriptors the row picks, by index.
TEST_P(Placement, NeverMixesTheLineIntoResults) {
    const PlaceCase& c = GetParam();
    int master = -1;
    int terminal = -1;
    // openpty returns 0 on success; the terminal end, not the master, is what a program's output
    // would be given.
    ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    int otherMaster = -1;
    int otherTerminal = -1;
    // A second pseudo-terminal makes "another terminal" distinct from the one standard error leads
    // to.
    ASSERT_EQ(::openpty(&otherMaster, &otherTerminal, nullptr, nullptr, nullptr), 0);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    std::FILE* file = std::tmpfile();
    // Index order matches the out field: pipe, same terminal, regular file, other terminal.
    const int outFds[] = {pipeFds[1], terminal, ::fileno(file), otherTerminal};
    // Index 1 here is the same descriptor as index 1 of outFds, which is how "the same terminal"
    // is built.
    const int errFds[] = {pipeFds[1], terminal};
    const tsl::cli::ProgressPlacement p =
        tsl::cli::placeProgress(c.mode, c.format, outFds[c.out], errFds[c.err]);
    EXPECT_EQ(p.draw, c.draw) << c.name;
    EXPECT_EQ(p.eraseBeforeResults, c.erase) << c.name;
    std::fclose(file);
    // Every descriptor opened above is closed, masters and both pipe ends included, so rows do not
    // leak descriptors.
    for (const int fd : {master, terminal, otherMaster, otherTerminal, pipeFds[0], pipeFds[1]}) {
        ::close(fd);
    }
}

using tsl::cli::Format;
using tsl::cli::ProgressMode;
// In Auto, a line goes to a terminal standard error only when it cannot land among results: a pipe
// or a file on standard output leaves room for it, but one comma line on the same terminal does
// not. A pipe on standard error stops it in Auto, while Always draws even into a pipe and erases
// only when sharing the terminal.
INSTANTIATE_TEST_SUITE_P(
    Table, Placement,
    ::testing::Values(
        PlaceCase{"| head on the terminal", ProgressMode::Auto, Format::Lines, 0, 1, false, false},
        PlaceCase{"> file", ProgressMode::Auto, Format::Lines, 2, 1, true, false},
        PlaceCase{"another terminal", ProgressMode::Auto, Format::Lines, 3, 1, true, false},
        PlaceCase{"same terminal", ProgressMode::Auto, Format::Csv, 1, 1, true, true},
        PlaceCase{"same terminal, one comma line", ProgressMode::Auto, Format::Comma, 1, 1, false,
                  false},
        PlaceCase{"2> log", ProgressMode::Auto, Format::Lines, 2, 0, false, false},
        PlaceCase{"--progress into a pipe", ProgressMode::Always, Format::Lines, 0, 0, true, false},
        PlaceCase{"--progress, same terminal", ProgressMode::Always, Format::Comma, 1, 1, true,
                  true},
        PlaceCase{"--no-progress", ProgressMode::Never, Format::Lines, 2, 1, false, false}));

}  // namespace
