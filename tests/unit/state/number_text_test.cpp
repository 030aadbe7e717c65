// Numbers read from text: the drop files' values and the command-line items.
#include "state/number_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

namespace {

TEST(NumberText, NumberValueTakesTheNumberAtTheStartOfItsLine) {
    struct Case {
        std::string line;
        bool ok;
        double value;
    };
    // A number counts when a space, a comma or the end of the line follows it, so "2400 BAUD"
    // gives 2400 but "12abc" fails. An exponent mark without digits fails too.
    const Case cases[] = {
        {"2400", true, 2400},      {" 38400 ", true, 38400},
        {"-1", true, -1},          {"1.5", true, 1.5},
        {".5", true, 0.5},         {"1,2,3", true, 1},
        {"2400 BAUD", true, 2400}, {"1E3", true, 1000},
        {"12E", false, 0},         {"", false, 0},
        {"ABC", false, 0},         {"12abc", false, 0},
        {"-", false, 0},
    };
    for (const Case& c : cases) {
        // No case expects -99, so a success that leaves the value unwritten shows up.
        double value = -99;
        EXPECT_EQ(NumberValue(c.line, value), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.line;
        }
    }
    // Text without a number gives 0, the same result as a real zero.
    EXPECT_EQ(LeadingNumber("Local"), 0);
    EXPECT_EQ(LeadingNumber("2400 "), 2400);
    EXPECT_EQ(LeadingNumber("-1"), -1);
}

TEST(NumberText, RoundedWithinRoundsHalfToEvenAndHoldsTheRange) {
    // Ties go to the even neighbour: 2.5 falls to 2, 3.5 rises to 4.
    EXPECT_EQ(RoundedWithin(2.5, 0, 10), 2);
    EXPECT_EQ(RoundedWithin(3.5, 0, 10), 4);
    EXPECT_EQ(RoundedWithin(-7, 0, 10), 0);
    EXPECT_EQ(RoundedWithin(1e30, INT32_MIN, INT32_MAX), INT32_MAX);
    EXPECT_EQ(RoundedWithin(NAN, -5, 5), 0);
}

}  // namespace
