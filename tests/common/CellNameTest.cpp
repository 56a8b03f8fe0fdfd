/*
 * Checks that tsl::cellName writes a zero-based row and column in A1 notation, across the changes
 * from one to three column letters.
 */
#include "common/CellName.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    int32_t row;
    int32_t column;
    const char* name;
};

TEST(CellName, A1NotationPastZ) {
    // Rows and columns start at 0, so row 2 prints as 3; column 26 is the first after Z and takes
    // two letters, and 702 is the first that takes three.
    const Case cases[] = {
        {0, 0, "A1"},       {0, 25, "Z1"},
        {2, 26, "AA3"},     {9, 27, "AB10"},
        {0, 51, "AZ1"},     {0, 52, "BA1"},
        {0, 701, "ZZ1"},    {0, 702, "AAA1"},
        {0, 16383, "XFD1"}, {1048575, 1023, "AMJ1048576"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tsl::cellName(c.row, c.column), QString::fromLatin1(c.name))
            << c.row << "," << c.column;
    }
    // A negative column has no letters, so columnLetters must give an empty string.
    EXPECT_EQ(tsl::columnLetters(-1), QString());
}

}  // namespace
