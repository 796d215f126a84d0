/*
 * Checks that decodePath turns any path bytes into valid text and that encodePath restores exactly
 * those bytes. Valid UTF-8 becomes ordinary characters, while each byte that does not fit becomes
 * one reserved character, U+F700 plus the byte. A table pins the text for chosen inputs, random
 * and single-byte runs check the round trip alone, and readablePath is checked as the form meant
 * for reading.
 */
#include "platform/NativePath.h"

#include <gtest/gtest.h>

#include <random>

namespace sdx::platform {
namespace {

struct PathCase
{
    const char* what;
    QByteArray bytes;
    QString text; // what decodePath gives
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.what;
}

// Builds the expected text for undecodable bytes, one character per byte: 0xE4 gives U+F7E4.
QString escapes(std::initializer_list<unsigned char> bytes)
{
    QString text;
    for (unsigned char b : bytes)
        text += QChar(char16_t(0xF700 + b));
    return text;
}

// Invalid sequences are escaped one byte at a time, so the cut-off E2 82 yields two characters,
// not one. U+F780 and U+F7E4 are escaped even as valid UTF-8. Were they kept as they are,
// encodePath would turn them into the single bytes 0x80 and 0xE4.
const PathCase kCases[] = {
    { "plain ASCII", "/music/a.mid", QStringLiteral("/music/a.mid") },
    { "UTF-8 umlaut", "/M\xc3\xa4rsche/x.mid", QStringLiteral("/M\u00e4rsche/x.mid") },
    { "Latin-1 umlaut", "/M\xe4rsche/x.mid", "/M" + escapes({ 0xE4 }) + "rsche/x.mid" },
    { "Latin-1 at the end", "abc\xfc", "abc" + escapes({ 0xFC }) },
    { "Windows-1252 quotes", "\x93hi\x94", escapes({ 0x93 }) + "hi" + escapes({ 0x94 }) },
    { "cut-off sequence", "a\xe2\x82", "a" + escapes({ 0xE2, 0x82 }) },
    { "lead byte then ASCII", "\xc3x", escapes({ 0xC3 }) + "x" },
    { "overlong slash", "\xc0\xaf", escapes({ 0xC0, 0xAF }) },
    { "encoded surrogate", "\xed\xa0\x80", escapes({ 0xED, 0xA0, 0x80 }) },
    { "above U+10FFFF", "\xf4\x90\x80\x80", escapes({ 0xF4, 0x90, 0x80, 0x80 }) },
    { "four-byte character", "\xf0\x9f\x8e\xb5.mid", QString::fromUtf8("\xf0\x9f\x8e\xb5.mid") },
    { "other private-use character", "\xee\x80\x80", QString(QChar(char16_t(0xE000))) },
    // A name holding one of the reserved characters itself reads byte by byte.
    { "reserved U+F7E4 in UTF-8", "\xef\x9f\xa4", escapes({ 0xEF, 0x9F, 0xA4 }) },
    { "reserved U+F780 in UTF-8", "\xef\x9e\x80", escapes({ 0xEF, 0x9E, 0x80 }) },
    { "just below the reserved range", "\xef\x9d\xbf", QString(QChar(char16_t(0xF77F))) },
    { "mixed valid and invalid", "\xc3\xa4\xe4\xc3\xa4", QStringLiteral("\u00e4") + escapes({ 0xE4 }) + "\u00e4" },
    { "empty", "", QString() },
};

class NativePathCases : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(NativePathCases, DecodesToTheExpectedTextAndEncodesBackToTheSameBytes)
{
    const PathCase& c = GetParam();
    const QString text = decodePath(c.bytes);
    EXPECT_EQ(text, c.text) << c.what;
    // Encoding starts from the decoded text, not from the table's text, so this is a true round
    // trip.
    EXPECT_EQ(encodePath(text), c.bytes) << c.what;
    // The text is valid Unicode, so the catalogue stores it unchanged.
    EXPECT_EQ(QString::fromUtf8(text.toUtf8()), text) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, NativePathCases, ::testing::ValuesIn(kCases));

TEST(NativePath, EveryByteStringComesBackExactly)
{
    // The fixed seed gives the same byte strings on each run with the same library, so a failure
    // can be repeated.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> length(0, 12);
    // Starts at 1 because a NUL byte cannot occur in a path. Length 0 is included above.
    std::uniform_int_distribution<int> byte(1, 255);
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes;
        for (int n = length(random); n > 0; --n)
            bytes.append(static_cast<char>(byte(random)));
        ASSERT_EQ(encodePath(decodePath(bytes)), bytes) << bytes.toHex().constData();
    }
}

TEST(NativePath, EveryByteAloneComesBackExactly)
{
    for (int b = 1; b < 256; ++b) {
        // From 0x80 up, a byte alone is not valid UTF-8 and takes the escape route. Below that it
        // is plain ASCII.
        const QByteArray bytes(1, static_cast<char>(b));
        EXPECT_EQ(encodePath(decodePath(bytes)), bytes) << b;
    }
}

TEST(NativePath, TextWithoutReservedCharactersEncodesAsUtf8)
{
    const QString text = QStringLiteral("/Musik/\u00c4rger \u65e5\u672c/\u00df.mid");
    EXPECT_EQ(encodePath(text), text.toUtf8());
    EXPECT_EQ(decodePath(text.toUtf8()), text);
}

TEST(NativePath, ReadableFormShowsEscapedBytesAsWindows1252)
{
    EXPECT_EQ(readablePath(decodePath(QByteArray("/M\xe4rsche/\x80.mid"))), QStringLiteral("/M\u00e4rsche/\u20ac.mid"));
    // Windows-1252 has no character for 0x81, so U+FFFD stands in. The byte can no longer be told
    // from this text, so a readable path must not be used to open a file.
    EXPECT_EQ(readablePath(decodePath(QByteArray("x\x81"))), QStringLiteral("x\ufffd"));
    EXPECT_EQ(readablePath(QStringLiteral("/M\u00e4rsche")), QStringLiteral("/M\u00e4rsche"));
}

} // namespace
} // namespace sdx::platform
