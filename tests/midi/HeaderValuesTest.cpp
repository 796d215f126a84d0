/*
 * Feeds small byte images to GetMidiType and GetTracks and checks both header values against a
 * table, with a separate test for the failure case. Positions count from 1: with "MThd" at
 * position F, the format is the byte at F + 9 and the track count the byte at F + 11. When no
 * header is found, the format is 0 and the count 1, without a report.
 */
#include "midi/SmfBuilder.h"

#include "midi/HeaderValues.h"

#include <gtest/gtest.h>

using namespace sdx::midi;
using sdx::test::Bytes;
using sdx::test::filledFile;

namespace {

struct HeaderCase
{
    // Becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    Bytes file;
    int format;
    int tracks;
};

class HeaderValuesTable : public ::testing::TestWithParam<HeaderCase>
{
};

Bytes header(std::uint8_t tracksHigh, std::uint8_t tracksLow)
{
    return { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, tracksHigh, tracksLow, 0x01, 0xE0 };
}

// A count byte above 1 is expected as one less: 4 gives 3 and 0x11 gives 16, while 1 and 0 stay as
// they are. Values are taken only up to position 6143, so with the header at 6133 the 9 at 6144 is
// passed over and the count is 1.
std::vector<HeaderCase> headerCases()
{
    const Bytes mthd { 'M', 'T', 'h', 'd' };
    return {
        { "FormatOneFourTracks", header(0, 4), 1, 3 },
        { "OneTrack", header(0, 1), 1, 1 },
        { "TwoTracks", header(0, 2), 1, 1 },
        { "NoTracks", header(0, 0), 1, 0 },
        { "OnlyLowByte256", header(1, 0), 1, 0 },
        { "OnlyLowByte273", header(1, 0x11), 1, 16 },
        { "FormatTwo", Bytes { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 2, 0, 3, 0, 96 }, 2, 2 },
        { "OddFormatAsFound", Bytes { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0x12, 0xAB, 0, 3, 0, 96 }, 0xAB, 2 },
        // RIFF wrapper: "MThd" at position 21, format from 30, track count from 32.
        { "RiffAt21", filledFile(40, 0, { { 1, sdx::test::text("RIFF") }, { 21, mthd }, { 30, { 2 } }, { 32, { 5 } } }),
            2, 4 },
        { "NoHeader", sdx::test::text("just some text, no header"), 0, 1 },
        { "EmptyFile", Bytes {}, 0, 1 },
        { "Spaces", Bytes(8000, 0x20), 0, 1 },
        // Near the end: format position 6144 gives 0, count position 6146 gives 1.
        { "HeaderAt6135", filledFile(6144, 5, { { 6135, mthd } }), 0, 1 },
        { "HeaderAt6134", filledFile(6144, 5, { { 6134, mthd }, { 6143, { 7 } } }), 7, 1 },
        { "HeaderAt6133", filledFile(6144, 5, { { 6133, mthd }, { 6142, { 1 } }, { 6144, { 9 } } }), 1, 1 },
        { "HeaderAt6132", filledFile(6144, 5, { { 6132, mthd }, { 6141, { 1 } }, { 6143, { 9 } } }), 1, 8 },
        { "BrokenMatch", filledFile(20, 0, { { 1, { 'M', 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 4 } } }), 0, 1 },
        // Behind a 10-byte file the prefix holds spaces: count 0x20 - 1.
        { "ShortFile", Bytes { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1 }, 1, 31 },
    };
}

TEST_P(HeaderValuesTable, FormatAndTrackCount)
{
    const HeaderCase& c = GetParam();
    const FilePrefix prefix(c.file);
    CollectingSink sink;
    EXPECT_EQ(GetMidiType(prefix, sink), c.format);
    EXPECT_EQ(GetTracks(prefix, sink), c.tracks);
    EXPECT_TRUE(sink.failures.empty());
}

INSTANTIATE_TEST_SUITE_P(Header, HeaderValuesTable, ::testing::ValuesIn(headerCases()),
    [](const ::testing::TestParamInfo<HeaderCase>& p) { return std::string(p.param.name); });

// The fourth header byte would lie at 6145, behind the prefix. That counts as a failure and not as
// a missing header, so both functions report it.
TEST(HeaderValuesTest, MThAtTheEndIsReportedByBothAndGivesZero)
{
    const FilePrefix prefix(filledFile(6144, 0, { { 6142, { 'M', 'T', 'h' } } }));
    CollectingSink sink;
    EXPECT_EQ(GetMidiType(prefix, sink), 0);
    EXPECT_EQ(GetTracks(prefix, sink), 0); // not the default 1
    EXPECT_EQ(sink.messages(),
        (std::vector<std::string> { "Subscript out of range( modSonduvex.(Allgemein)_GetMidiType)",
            "Subscript out of range( modSonduvex.(Allgemein)_GetTracks)" }));
    EXPECT_EQ(sink.failures[0].number, 9);
}

} // namespace
