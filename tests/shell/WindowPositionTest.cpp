/*
 * Checks how the window position is kept in the settings as text under XPos and YPos: reading it
 * back, turning a number into its shortest text, and writing both edges. A MemorySettings made for
 * each case stands in for the real store, so the cases do not affect each other. Reading yields
 * either a full position or nothing; half a position is not accepted.
 */
#include "shell/WindowPosition.h"

#include "platform/Settings.h"
#include "support/MemorySettings.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace sdx;
using namespace sdx::shell;
using sdx::test::MemorySettings;

TEST(WindowPosition, ReadingTheStoredKeys)
{
    struct Case
    {
        const char* name;
        std::optional<QString> x;
        std::optional<QString> y;
        std::optional<QPointF> expected; // nothing = centre the window
    };
    // One unusable value drops the whole position, even if the other is good. Blanks around a
    // number are accepted; "inf" is refused although Qt can parse it as a number.
    const Case cases[] = {
        { "first start", std::nullopt, std::nullopt, std::nullopt },
        { "whole numbers", "1920", "2595", QPointF(1920, 2595) },
        { "real left edge", "1927.5", "300", QPointF(1927.5, 300) },
        { "negative edges", "-450", "-15", QPointF(-450, -15) },
        { "empty XPos", "", "2595", std::nullopt },
        { "empty XPos ignores YPos", "", "garbage", std::nullopt },
        { "YPos missing", "1920", std::nullopt, std::nullopt },
        { "YPos empty", "1920", "", std::nullopt },
        { "YPos not a number", "1920", "top", std::nullopt },
        { "XPos not a number", "left", "2595", std::nullopt },
        { "blanks around", " 1920 ", " 2595", QPointF(1920, 2595) },
        { "infinite", "inf", "0", std::nullopt },
    };
    for (const Case& c : cases) {
        MemorySettings store;
        // Nothing here leaves the key out of the store, which is a different case from storing an
        // empty text.
        if (c.x)
            store.setValue(key::XPos, *c.x);
        if (c.y)
            store.setValue(key::YPos, *c.y);
        EXPECT_EQ(readWindowPosition(store), c.expected) << c.name;
    }
}

// The text is no longer than needed to give the same number again, and a negative zero loses its
// sign. 1234567 guards against a format limited to six digits, which would give 1.23457e+06.
TEST(WindowPosition, ShortestNumberText)
{
    const std::pair<double, const char*> cases[] = {
        { 1920, "1920" },
        { 1927.5, "1927.5" },
        { -450, "-450" },
        { 0, "0" },
        { -0.0, "0" },
        { 0.1, "0.1" },
        { 1234567, "1234567" }, // no exponent
        { 38475, "38475" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(shortestNumberText(value), QString::fromLatin1(text)) << value;
}

// X keeps its fraction while Y is rounded, with halves going to the even neighbour: -7.5 is stored
// as "-7.5" for X but "-8" for Y.
TEST(WindowPosition, WritesXAsRealTextAndYRoundedToWhole)
{
    struct Case
    {
        double left;
        double top;
        const char* x;
        const char* y;
    };
    const Case cases[] = {
        { 1920, 2595, "1920", "2595" },
        { 1927.5, 2597.5, "1927.5", "2598" }, // half to even: 2597.5 -> 2598
        { 1927.5, 2598.5, "1927.5", "2598" }, // 2598.5 -> 2598
        { -7.5, -7.5, "-7.5", "-8" },
    };
    for (const Case& c : cases) {
        MemorySettings store;
        writeWindowPosition(store, c.left, c.top);
        // The empty default makes a key that was never written fail the comparison.
        EXPECT_EQ(store.value(key::XPos, {}), QString::fromLatin1(c.x));
        EXPECT_EQ(store.value(key::YPos, {}), QString::fromLatin1(c.y));
        // What was written reads back as the position (Y as rounded).
        EXPECT_EQ(readWindowPosition(store), QPointF(c.left, QString::fromLatin1(c.y).toDouble()));
    }
}

} // namespace
