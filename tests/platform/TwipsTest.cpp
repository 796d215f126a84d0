/*
 * Checks the conversions between pixels and twips, at 1440 twips to the logical inch. A pixel is
 * 1440 / dpi twips: 15 at 96 dpi, 12 at 120.
 */
#include "platform/Twips.h"

#include <gtest/gtest.h>

namespace {

using namespace sdx;

TEST(Twips, PixelsToTwipsThroughTheLogicalDpi)
{
    struct Case
    {
        double pixels;
        double dpi;
        double twips;
    };
    const Case cases[] = {
        { 1, 96, 15 }, { 630, 96, 9450 }, { 1, 120, 12 }, { 1, 144, 10 }, { 96, 96, 1440 }, { -128, 96, -1920 },
        { 1, 0, 15 }, // a screen reporting no density counts as 96 dpi
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(pixelsToTwips(c.pixels, c.dpi), c.twips) << c.pixels << " px at " << c.dpi;
}

TEST(Twips, TwipsToNearestPixel)
{
    struct Case
    {
        double twips;
        double dpi;
        int pixels;
    };
    // At 96 dpi, 7 twips are 0.47 of a pixel and give 0, while 8 are 0.53 and give 1.
    const Case cases[] = {
        { 7350, 96, 490 },
        { 5085, 96, 339 },
        { 9450, 120, 788 }, // 787.5 rounds up
        { 7, 96, 0 },
        { 8, 96, 1 },
        { -1920, 96, -128 },
        { 1440, 144, 144 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(twipsToPixels(c.twips, c.dpi), c.pixels) << c.twips << " twips at " << c.dpi;
}

TEST(Twips, WholeTwipsSurviveTheRoundTripAtCommonDensities)
{
    // At 192 dpi a pixel is 7.5 twips, so odd counts fall between whole twips and still have to
    // come back unchanged.
    for (double dpi : { 96.0, 120.0, 144.0, 192.0 })
        for (int px = -500; px <= 3000; px += 7)
            EXPECT_EQ(twipsToPixels(pixelsToTwips(px, dpi), dpi), px) << dpi;
}

} // namespace
