#include "platform/CentreArithmetic.h"

#include <gtest/gtest.h>

namespace {

using namespace sdx;

TEST(CentreArithmetic, RoundHalfToEven)
{
    const std::pair<double, long long> cases[] = {
        { 0.5, 0 },
        { 1.5, 2 },
        { 2.5, 2 },
        { 3.5, 4 },
        { -0.5, 0 },
        { -1.5, -2 },
        { -2.5, -2 },
        { 2.4999, 2 },
        { 2.5001, 3 },
        { 7, 7 },
        { 32767.5, 32768 },
        { 40000.5, 40000 },
    };
    for (const auto& [value, rounded] : cases)
        EXPECT_EQ(roundHalfEven(value), rounded) << value;
}

TEST(CentreArithmetic, WholeDivisionRoundsOperandsThenTruncatesTowardZero)
{
    struct Case
    {
        double dividend;
        double divisor;
        long long quotient;
    };
    const Case cases[] = {
        { 7, 2, 3 }, { -7, 2, -3 }, // truncation, not floor
        { 6.5, 2, 3 }, // 6.5 rounds to 6 first
        { 7.5, 2, 4 }, // 7.5 rounds to 8 first
        { -7.5, 2, -4 }, { 9, 2.5, 4 }, // divisor 2.5 rounds to 2
        { 9, 3.5, 2 }, // divisor 3.5 rounds to 4
        { 1, 2, 0 }, { -1, 2, 0 }, { 5, 0.4, 0 }, // divisor rounds to 0: no place to centre on
    };
    for (const Case& c : cases)
        EXPECT_EQ(wholeDiv(c.dividend, c.divisor), c.quotient) << c.dividend << " div " << c.divisor;
}

TEST(CentreArithmetic, CentredPositions)
{
    struct Case
    {
        const char* name;
        TwipsRect area;
        double width;
        double height;
        QPointF expected;
    };
    const Case cases[] = {
        // 1920 x 1080 px at 96 dpi, main window 9450 x 5880 twips.
        { "screen", { 0, 0, 28800, 16200 }, 9450, 5880, { 9675, 5160 } },
        // Odd difference: 28800 - 9451 = 19349, div 2 = 9674 (truncated).
        { "odd screen difference", { 0, 0, 28800, 16200 }, 9451, 5881, { 9674, 5159 } },
        // Half twips in the difference round to even before the division.
        { "half twips, to even", { 0, 0, 1000.5, 1001.5 }, 0, 0, { 500, 501 } },
        { "over the parent", { 1920, 2595, 9450, 5880 }, 6000, 4000, { 3645, 3535 } },
        // A window larger than its parent starts left of and above it.
        { "larger than the parent", { 1920, 2595, 9450, 5880 }, 12001, 7000, { 645, 2035 } },
        { "parent partly off the screen", { -3000, -1500, 9450, 5880 }, 12000, 9000, { -4275, -3060 } },
        // Negative difference truncates toward zero: -3 div 2 = -1, not -2.
        { "small negative difference", { 100, 100, 1000, 1000 }, 1003, 1001, { 99, 100 } },
        // Beyond 32767 twips (a window on a second monitor) the position is kept.
        { "second monitor", { 28800, 0, 28800, 16200 }, 9450, 5880, { 38475, 5160 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(centredWithin(c.area, c.width, c.height), c.expected) << c.name;
}

} // namespace
