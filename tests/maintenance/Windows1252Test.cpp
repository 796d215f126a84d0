/*
 * Checks fromWindows1252 byte by byte over a table of samples and then on a mixed text.
 */
#include "maintenance/Windows1252.h"

#include <gtest/gtest.h>

using sdx::maintenance::fromWindows1252;

TEST(Windows1252Test, DecodesEveryByte)
{
    EXPECT_EQ(fromWindows1252("(c) 1997 Sonduvex"), QStringLiteral("(c) 1997 Sonduvex"));
    struct Row
    {
        unsigned char byte;
        char16_t unicode;
    };
    // Only bytes 0x80 to 0x9F can depart from Latin-1, as 0x80 becomes U+20AC. Those the code page
    // leaves open, 0x81, 0x8D, 0x8F, 0x90 and 0x9D, keep their own value.
    const Row rows[] = {
        { 0x00, 0x0000 },
        { 0x41, 0x0041 },
        { 0x7F, 0x007F },
        { 0x80, 0x20AC },
        { 0x81, 0x0081 },
        { 0x82, 0x201A },
        { 0x85, 0x2026 },
        { 0x8A, 0x0160 },
        { 0x8C, 0x0152 },
        { 0x8D, 0x008D },
        { 0x8E, 0x017D },
        { 0x8F, 0x008F },
        { 0x90, 0x0090 },
        { 0x91, 0x2018 },
        { 0x93, 0x201C },
        { 0x96, 0x2013 },
        { 0x97, 0x2014 },
        { 0x99, 0x2122 },
        { 0x9A, 0x0161 },
        { 0x9D, 0x009D },
        { 0x9E, 0x017E },
        { 0x9F, 0x0178 },
        { 0xA0, 0x00A0 },
        { 0xA9, 0x00A9 },
        { 0xC4, 0x00C4 },
        { 0xDF, 0x00DF },
        { 0xE4, 0x00E4 },
        { 0xFF, 0x00FF },
    };
    for (const Row& row : rows) {
        const char byte = static_cast<char>(row.byte);
        // The explicit length of 1 is needed for 0x00, which would otherwise end the text.
        const QString decoded = fromWindows1252(std::string_view(&byte, 1));
        ASSERT_EQ(decoded.size(), 1);
        EXPECT_EQ(decoded.at(0).unicode(), row.unicode) << std::hex << int(row.byte);
    }
    // A hex escape takes in the hex digits that follow it; the l after FC is none, so the escape
    // ends there.
    EXPECT_EQ(fromWindows1252("\xA9 M\xFCller \x80"), QString::fromUtf8("© Müller €"));
}
