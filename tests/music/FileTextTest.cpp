/*
 * Checks how raw bytes become UTF-8 text and that General MIDI numbers give the standard's names.
 * The text cases sit in one table and pass through textFromFile with a length limit, so a new rule
 * needs only a new row. The name checks call the two lookups directly and expect a null pointer
 * outside their ranges.
 */
#include "music/FileText.h"
#include "music/GeneralMidiNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sdx::music;

namespace {

// The iterator range keeps an embedded NUL, so the bytes behind it still reach textFromFile.
std::vector<std::uint8_t> bytes(const std::string& s)
{
    return { s.begin(), s.end() };
}

TEST(FileText, Utf8WhenValidOtherwiseWindows1252)
{
    struct Case
    {
        const char* name;
        std::string in;
        std::size_t max;
        std::string out;
    };
    // The limit counts input bytes: 4 falls inside the second two-byte character of the UTF-8 row,
    // which is dropped whole, while 2 takes two Windows-1252 bytes that grow to four. The NUL row
    // states its length, 10, because a plain literal would end at the NUL.
    const std::vector<Case> cases {
        { "ASCII", "Piano", 255, "Piano" },
        { "UTF-8 kept", "Fl\xC3\xBCgel \xE2\x82\xAC \xF0\x9F\x8E\xB9", 255,
            "Fl\xC3\xBCgel \xE2\x82\xAC \xF0\x9F\x8E\xB9" },
        { "Latin-1 letters", "f\xFCr S\xE4nger", 255, "f\xC3\xBCr S\xC3\xA4nger" },
        { "Windows-1252 high range", "\x80\x99\x9F", 255, "\xE2\x82\xAC\xE2\x84\xA2\xC5\xB8" },
        { "undefined bytes as controls", "a\x81z", 255, "a\xC2\x81z" },
        { "overlong form is not UTF-8", "\xC0\xAF", 255, "\xC3\x80\xC2\xAF" },
        { "surrogate is not UTF-8", "\xED\xA0\x80", 255, "\xC3\xAD\xC2\xA0\xE2\x82\xAC" },
        { "cut UTF-8 sequence is not UTF-8", "ab\xC3", 255, "ab\xC3\x83" },
        { "ends at NUL", std::string("Bass\0junk\xFF", 10), 255, "Bass" },
        { "cut where a character starts", "a\xC3\xBC\xC3\xBC", 4, "a\xC3\xBC" },
        { "cut Windows-1252 by bytes", "\xFC\xFC\xFC", 2, "\xC3\xBC\xC3\xBC" },
        { "empty", "", 255, "" },
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> in = bytes(c.in);
        EXPECT_EQ(textFromFile(in, c.max), c.out) << c.name;
    }
}

TEST(GeneralMidiNames, ProgramsAndPercussionKeysByTheStandardsNumbers)
{
    EXPECT_STREQ(gmProgramName(0), "Acoustic Grand Piano");
    EXPECT_STREQ(gmProgramName(19), "Church Organ");
    EXPECT_STREQ(gmProgramName(40), "Violin");
    EXPECT_STREQ(gmProgramName(56), "Trumpet");
    EXPECT_STREQ(gmProgramName(127), "Gunshot");
    EXPECT_EQ(gmProgramName(-1), nullptr);
    EXPECT_EQ(gmProgramName(128), nullptr);
    for (int p = 0; p < 128; ++p)
        EXPECT_NE(gmProgramName(p), nullptr) << p;

    EXPECT_STREQ(gmPercussionName(35), "Acoustic Bass Drum");
    EXPECT_STREQ(gmPercussionName(38), "Acoustic Snare");
    EXPECT_STREQ(gmPercussionName(42), "Closed Hi Hat");
    EXPECT_STREQ(gmPercussionName(49), "Crash Cymbal 1");
    EXPECT_STREQ(gmPercussionName(81), "Open Triangle");
    // Percussion names run from key 35 to 81, so 34 and 82 are the nearest numbers outside.
    EXPECT_EQ(gmPercussionName(34), nullptr);
    EXPECT_EQ(gmPercussionName(82), nullptr);
}

} // namespace
