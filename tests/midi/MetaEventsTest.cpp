#include "midi/SmfBuilder.h"

#include "midi/MetaEvents.h"

#include <gtest/gtest.h>

using namespace sdx::midi;
using sdx::test::Bytes;
using sdx::test::filledFile;
using Messages = std::vector<std::string>;

namespace {

// A file of zeros with the bytes placed at position 100.
FilePrefix withEvent(const Bytes& event)
{
    // The markers tested here start with 0xFF, so the zeros around the event cannot match.
    return FilePrefix(filledFile(400, 0, { { 100, event } }));
}

// --- Tempo -------------------------------------------------------------------------

struct TempoCase
{
    const char* name;
    Bytes file;
    int bpm;
};

class TempoTable : public ::testing::TestWithParam<TempoCase>
{
};

// The tempo is 60,000,000 divided by the number in the three bytes at F + 3 to F + 5, without the
// fraction: 07 A1 20 is 500,000 and gives 120. The limit of 400 applies after the fraction is
// dropped. 149,626 gives just under 401, so 400 stands; 149,625 gives just over 401, and 401 is
// replaced by 120.
std::vector<TempoCase> tempoCases()
{
    return {
        { "Tempo500000", filledFile(400, 0, { { 100, { 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20 } } }), 120 },
        { "Tempo1000000", filledFile(400, 0, { { 100, { 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40 } } }), 60 },
        { "Bpm400Stands", filledFile(400, 0, { { 100, { 0xFF, 0x51, 0x03, 0x02, 0x49, 0xF0 } } }), 400 },
        { "Bpm399", filledFile(400, 0, { { 100, { 0xFF, 0x51, 0x03, 0x02, 0x49, 0xF1 } } }), 399 },
        { "Bpm401Is120", filledFile(400, 0, { { 100, { 0xFF, 0x51, 0x03, 0x02, 0x48, 0x79 } } }), 120 }, // 149,625
        { "Bpm400Lowest", filledFile(400, 0, { { 100, { 0xFF, 0x51, 0x03, 0x02, 0x48, 0x7A } } }), 400 }, // 149,626
        { "Bpm915Is120", filledFile(400, 0, { { 100, { 0xFF, 0x51, 0x03, 0x01, 0x00, 0x00 } } }), 120 },
        { "LargestValue", filledFile(400, 0, { { 100, { 0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF } } }), 3 },
        { "LengthByteNotLookedAt", filledFile(400, 0, { { 100, { 0xFF, 0x51, 0x77, 0x0F, 0x42, 0x40 } } }), 60 },
        { "FirstEventCounts",
            filledFile(400, 0,
                { { 100, { 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40 } }, { 200, { 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20 } } }),
            60 },
        { "DeltaFFBeforeTempo", filledFile(400, 0, { { 100, { 0xFF, 0x7F, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40 } } }),
            60 },
        { "NoTempo", Bytes(500, 0), 120 },
        // F + 2 at 6144: too near the end, the default.
        { "MarkerAt6142", filledFile(6144, 0, { { 6142, { 0xFF, 0x51 } } }), 120 },
        { "TempoEndingAt6144", filledFile(6144, 0, { { 6139, { 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40 } } }), 60 },
    };
}

TEST_P(TempoTable, BeatsPerMinute)
{
    CollectingSink sink;
    EXPECT_EQ(GetBPM(FilePrefix(GetParam().file), sink), GetParam().bpm);
    EXPECT_TRUE(sink.failures.empty());
}

INSTANTIATE_TEST_SUITE_P(Tempo, TempoTable, ::testing::ValuesIn(tempoCases()),
    [](const ::testing::TestParamInfo<TempoCase>& p) { return std::string(p.param.name); });

// An event with the value zero is not treated like a missing one: the result is 0, not the default
// 120.
TEST(TempoTest, ZeroTempoIsReportedAndGivesZero)
{
    CollectingSink sink;
    EXPECT_EQ(GetBPM(withEvent({ 0xFF, 0x51, 0x03, 0, 0, 0 }), sink), 0);
    EXPECT_EQ(sink.messages(), Messages { "Division by zero( modSonduvex.GetBPM)" });
}

TEST(TempoTest, OneValueByteBehindThePrefix)
{
    // F = 6140: the byte at 6145 gives no digits; two bytes always give more than 400.
    CollectingSink sink;
    // The digits left are 0F42, which is 3,906; 60,000,000 / 3,906 is about 15,360 and so becomes
    // 120.
    EXPECT_EQ(GetBPM(FilePrefix(filledFile(6144, 0, { { 6140, { 0xFF, 0x51, 0x03, 0x0F, 0x42 } } })), sink), 120);
    EXPECT_EQ(sink.messages(), Messages { "Subscript out of range( modSonduvex.FormatByte)" });
}

// With F = 6141 the bytes at 6145 and 6146 are both out of reach, each with its own report. The
// digits 0F are 15, which gives 4,000,000 and again 120.
TEST(TempoTest, TwoValueBytesBehindThePrefix)
{
    CollectingSink sink;
    EXPECT_EQ(GetBPM(FilePrefix(filledFile(6144, 0, { { 6141, { 0xFF, 0x51, 0x03, 0x0F } } })), sink), 120);
    EXPECT_EQ(sink.messages(),
        (Messages {
            "Subscript out of range( modSonduvex.FormatByte)", "Subscript out of range( modSonduvex.FormatByte)" }));
}

// The only digits left are 00, so after the two byte reports the division fails too, and the
// result is 0.
TEST(TempoTest, ZeroDigitsNearTheEndFailTheDivision)
{
    CollectingSink sink;
    EXPECT_EQ(GetBPM(FilePrefix(filledFile(6144, 0, { { 6141, { 0xFF, 0x51, 0x03, 0x00 } } })), sink), 0);
    EXPECT_EQ(sink.messages(),
        (Messages { "Subscript out of range( modSonduvex.FormatByte)",
            "Subscript out of range( modSonduvex.FormatByte)", "Division by zero( modSonduvex.GetBPM)" }));
}

// --- Time signature ---------------------------------------------------------------

struct TextCase
{
    const char* name;
    Bytes file;
    std::string expected;
};

class TimeSignTable : public ::testing::TestWithParam<TextCase>
{
};

// The numerator is the byte at F + 3 and the denominator 2 to the power of the byte at F + 4, so
// 0C 03 reads 12 / 8. At most 15 digits are shown: 2 to the 49th has just 15 and is written out, 2
// to the 50th has 16 and takes the exponent form. With the marker at 6142 both values lie behind
// the prefix, and the default comes back without a report.
std::vector<TextCase> timeSignCases()
{
    return {
        { "ThreeFour", filledFile(400, 0, { { 100, { 0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08 } } }), " 3 / 4" },
        { "TwelveEight", filledFile(400, 0, { { 100, { 0xFF, 0x58, 0x04, 0x0C, 0x03 } } }), " 12 / 8" },
        { "FourOne", filledFile(400, 0, { { 100, { 0xFF, 0x58, 0x04, 0x04, 0x00 } } }), " 4 / 1" },
        { "NoEvent", Bytes(100, 0), " 4 / 4" },
        // An event whose length byte is not 4 is passed over.
        { "PassOver",
            filledFile(
                400, 0, { { 100, { 0xFF, 0x58, 0x03, 0x04, 0x02 } }, { 200, { 0xFF, 0x58, 0x04, 0x06, 0x03 } } }),
            " 6 / 8" },
        { "OnlyWrongLength", filledFile(400, 0, { { 100, { 0xFF, 0x58, 0x03, 0x04, 0x02 } } }), " 4 / 4" },
        { "LargePower", filledFile(400, 0, { { 100, { 0xFF, 0x58, 0x04, 0x01, 49 } } }), " 1 / 562949953421312" },
        { "ExponentForm", filledFile(400, 0, { { 100, { 0xFF, 0x58, 0x04, 0x01, 50 } } }),
            " 1 / 1.12589990684262E+15" },
        { "LargestPower", filledFile(400, 0, { { 100, { 0xFF, 0x58, 0x04, 0xFF, 255 } } }),
            " 255 / 5.78960446186581E+76" },
        { "MarkerAt6142", filledFile(6144, 0, { { 6142, { 0xFF, 0x58, 0x04 } } }), " 4 / 4" },
        { "MarkerAt6140", filledFile(6144, 0, { { 6140, { 0xFF, 0x58, 0x04, 0x02, 0x01 } } }), " 2 / 2" },
    };
}

TEST_P(TimeSignTable, Text)
{
    CollectingSink sink;
    EXPECT_EQ(GetTimeSign(FilePrefix(GetParam().file), sink), GetParam().expected);
    EXPECT_TRUE(sink.failures.empty());
}

INSTANTIATE_TEST_SUITE_P(TimeSign, TimeSignTable, ::testing::ValuesIn(timeSignCases()),
    [](const ::testing::TestParamInfo<TextCase>& p) { return std::string(p.param.name); });

// The numerator at 6144 can still be read, the denominator at 6145 cannot. The text is then empty,
// while a marker one position later gives the default 4 / 4.
TEST(TimeSignTest, DenominatorBehindThePrefix)
{
    CollectingSink sink;
    EXPECT_EQ(GetTimeSign(FilePrefix(filledFile(6144, 0, { { 6141, { 0xFF, 0x58, 0x04, 0x03 } } })), sink), "");
    EXPECT_EQ(sink.messages(), Messages { "Subscript out of range( modSonduvex.(Allgemein)_GetTimeSign)" });
}

// --- Key signature ----------------------------------------------------------------

TEST(KeySignTest, NameTable)
{
    struct Row
    {
        std::uint8_t sf;
        const char* major;
        const char* minor;
    };
    // The first column is the byte at F + 3, a signed count: 1 to 7 are sharps, and 249 to 255
    // stand for -7 to -1, the flats. The names follow German use, with Fis for F sharp and H for
    // the English B.
    const Row rows[] = {
        { 0, "C major", "A minor" },
        { 1, "G major", "E minor" },
        { 2, "D major", "H/B minor" },
        { 3, "A major", "Fis minor" },
        { 4, "E major", "Cis minor" },
        { 5, "H major", "Gis minor" },
        { 6, "Fis major", "Dis minor" },
        { 7, "Cis major", "Ais minor" },
        { 249, "Ces major", "As minor" },
        { 250, "Ges major", "Es minor" },
        { 251, "Des major", "B minor" },
        { 252, "As major", "F minor" },
        { 253, "Es major", "C minor" },
        { 254, "B/H major", "G minor" },
        { 255, "F major", "D minor" },
    };
    for (const Row& row : rows) {
        // 0 is major; 1, 2 and 255 all give minor.
        for (std::uint8_t mode : { 0, 1, 2, 255 }) {
            CollectingSink sink;
            const std::string name = GetKeySign(withEvent({ 0xFF, 0x59, 0x02, row.sf, mode }), sink);
            EXPECT_EQ(name, mode == 0 ? row.major : row.minor) << int(row.sf) << " mode " << int(mode);
            EXPECT_TRUE(sink.failures.empty());
        }
    }
    // The byte values between the two halves of the table, 8 to 248, have no key name.
    for (int sf = 8; sf <= 248; ++sf)
        for (std::uint8_t mode : { 0, 1 })
            EXPECT_EQ(keyName(static_cast<std::uint8_t>(sf), mode), "no KeySign") << sf;
}

// Two texts tell the cases apart: "C (no KeySign)" when no usable event is found, "no KeySign"
// when the event holds a value without a name. With F = 6140 the mode is the last byte of the
// prefix and is still read, so FD 01 gives C minor.
TEST(KeySignTest, DefaultsAndBounds)
{
    CollectingSink sink;
    EXPECT_EQ(GetKeySign(FilePrefix(Bytes(300, 0)), sink), "C (no KeySign)");
    EXPECT_EQ(GetKeySign(withEvent({ 0xFF, 0x59, 0x02, 0x00, 0x00 }), sink), "C major");
    EXPECT_EQ(GetKeySign(withEvent({ 0xFF, 0x59, 0x02, 0x08, 0x00 }), sink), "no KeySign");
    EXPECT_EQ(GetKeySign(FilePrefix(filledFile(6144, 0, { { 6142, { 0xFF, 0x59 } } })), sink), "C (no KeySign)");
    EXPECT_EQ(
        GetKeySign(FilePrefix(filledFile(6144, 0, { { 6140, { 0xFF, 0x59, 0x02, 0xFD, 0x01 } } })), sink), "C minor");
    EXPECT_TRUE(sink.failures.empty());
}

// With F = 6141 the mode would lie at 6145. The report starts with F + 2 and the error number,
// "6143 * 9", and the text is empty instead of the default.
TEST(KeySignTest, ModeBehindThePrefixReportsScanPositionAndNumber)
{
    CollectingSink sink;
    EXPECT_EQ(GetKeySign(FilePrefix(filledFile(6144, 0, { { 6141, { 0xFF, 0x59, 0x02, 0x01 } } })), sink), "");
    EXPECT_EQ(sink.messages(), Messages { "6143 * 9Subscript out of range( modSonduvex.(Allgemein)_GetKeySign)" });
}

// --- Copyright --------------------------------------------------------------------

class CopyrightTable : public ::testing::TestWithParam<TextCase>
{
};

std::vector<TextCase> copyrightCases()
{
    using sdx::test::text;
    Bytes notice { 0xFF, 0x02, 0x05 };
    sdx::test::append(notice, text("(c)97"));
    // As a variable-length number 81 10 would be 144. Only the 81 is taken, so the text is 129
    // bytes long: the 10 and 128 of the 200 x bytes.
    Bytes twoByteLength { 0xFF, 0x02, 0x81, 0x10 };
    sdx::test::append(twoByteLength, Bytes(200, 'x'));
    Bytes cp1252 { 0xFF, 0x02, 0x03, 0xA9, 0x20, 0xE4 };
    // The text starts at F + 3 and is cut at 6144 without a report. Padding counts as text: length
    // 4 with only "ab" left in the file gives "ab" and two spaces.
    return {
        { "Notice", filledFile(400, 0, { { 100, notice } }), "(c)97" },
        { "Empty", filledFile(400, 0, { { 100, { 0xFF, 0x02, 0x00, 'a', 'b' } } }), "" },
        { "None", Bytes(400, 0), "no Copyright found" },
        // Length as one byte: 0x81 0x10 counts as 129, the 0x10 is the text's first byte.
        { "LengthAsOneByte", filledFile(400, 0, { { 100, twoByteLength } }), "\x10" + std::string(128, 'x') },
        { "BytesKeptAsTheyAre", filledFile(400, 0, { { 100, cp1252 } }), "\xA9\x20\xE4" },
        // Cut at the end of the prefix: 0xFF at 6140, length 10, text at 6143 and 6144.
        { "CutAt6144", filledFile(7000, 'z', { { 6140, { 0xFF, 0x02, 0x0A, 'A', 'B' } } }), "AB" },
        { "TextWouldStartBehind", filledFile(6144, 0, { { 6142, { 0xFF, 0x02, 0x05 } } }), "" },
        // A shorter file: the text runs on into the padding spaces.
        { "IntoThePadding", Bytes { 0xFF, 0x02, 0x04, 'a', 'b' }, "ab  " },
    };
}

TEST_P(CopyrightTable, Text)
{
    CollectingSink sink;
    EXPECT_EQ(GetCopyright(FilePrefix(GetParam().file), sink), GetParam().expected);
    EXPECT_TRUE(sink.failures.empty());
}

INSTANTIATE_TEST_SUITE_P(Copyright, CopyrightTable, ::testing::ValuesIn(copyrightCases()),
    [](const ::testing::TestParamInfo<TextCase>& p) { return std::string(p.param.name); });

// --- FormatByte -------------------------------------------------------------------

TEST(FormatByteTest, TwoUpperCaseDigitsOrAFailure)
{
    // The file has four bytes, so position 5 is padding and gives "20". Positions 0 and 6145 lie
    // outside the prefix and give an empty text and one report each.
    const FilePrefix prefix(Bytes { 0x07, 0xA1, 0xFF, 0x00 });
    CollectingSink sink;
    EXPECT_EQ(FormatByte(prefix, 1, sink), "07");
    EXPECT_EQ(FormatByte(prefix, 2, sink), "A1");
    EXPECT_EQ(FormatByte(prefix, 3, sink), "FF");
    EXPECT_EQ(FormatByte(prefix, 4, sink), "00");
    EXPECT_EQ(FormatByte(prefix, 5, sink), "20");
    EXPECT_TRUE(sink.failures.empty());
    EXPECT_EQ(FormatByte(prefix, 6145, sink), "");
    EXPECT_EQ(FormatByte(prefix, 0, sink), "");
    EXPECT_EQ(sink.messages(),
        (Messages {
            "Subscript out of range( modSonduvex.FormatByte)", "Subscript out of range( modSonduvex.FormatByte)" }));
}

} // namespace
