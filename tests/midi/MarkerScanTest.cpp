/*
 * Checks scanForMarker(), which looks for a marker of two to four bytes, and the FilePrefix it
 * searches: the first 6144 bytes of a file, counted from 1 and filled up with spaces. The scan
 * goes forward once and ends with the position of the first match, with NotFound, or with
 * BehindPrefix when a started match runs past the end.
 */
#include "midi/SmfBuilder.h"

#include "midi/MarkerScan.h"

#include <gtest/gtest.h>

using namespace sdx::midi;
using sdx::test::Bytes;
using sdx::test::filledFile;

namespace {

struct ScanCase
{
    const char* name;
    Bytes file; // placed at position 1, spaces behind
    std::vector<std::uint8_t> marker;
    ScanResult::Kind kind;
    long position; // checked for Found and BehindPrefix
};

class MarkerScanTable : public ::testing::TestWithParam<ScanCase>
{
};

const std::vector<std::uint8_t> kHeader(std::begin(marker::Header), std::end(marker::Header));
const std::vector<std::uint8_t> kTempo(std::begin(marker::Tempo), std::end(marker::Tempo));
const std::vector<std::uint8_t> kTimeSig(std::begin(marker::TimeSignature), std::end(marker::TimeSignature));

// After a mismatch the scan goes on with the next byte and does not look back. In FF FF 51 from
// position 3, the second FF breaks the match begun by the first and is used up, so the 51 at 5 has
// no start. In FF 7F FF 51 the 7F breaks it, and the FF at 5 starts anew.
std::vector<ScanCase> scanCases()
{
    using K = ScanResult::Kind;
    // Only the second byte is bound to 6143. Later bytes are read up to 6144, and a match that
    // still needs the byte at 6145 ends as BehindPrefix with that position.
    return {
        { "HeaderAtStart", filledFile(20, 0, { { 1, { 'M', 'T', 'h', 'd' } } }), kHeader, K::Found, 1 },
        { "FirstOccurrenceWins", filledFile(40, 0, { { 5, { 'M', 'T', 'h', 'd' } }, { 21, { 'M', 'T', 'h', 'd' } } }),
            kHeader, K::Found, 5 },
        // The second M broke the partial match and is not tried again as a first byte.
        { "BrokenMatchNotRetried", filledFile(20, 0, { { 1, { 'M', 'M', 'T', 'h', 'd' } } }), kHeader, K::NotFound, 0 },
        { "BrokenMatchThenLaterMarker",
            filledFile(30, 0, { { 1, { 'M', 'M', 'T', 'h', 'd' } }, { 11, { 'M', 'T', 'h', 'd' } } }), kHeader,
            K::Found, 11 },
        // A mismatch at the third byte: the scan goes on behind it.
        { "MismatchAtThirdByte", filledFile(20, 0, { { 1, { 'M', 'T', 'M', 'T', 'h', 'd' } } }), kHeader, K::NotFound,
            0 },
        { "DeltaFFBeforeTempo", filledFile(20, 0, { { 3, { 0xFF, 0x7F, 0xFF, 0x51 } } }), kTempo, K::Found, 5 },
        { "SecondFFNotRetried", filledFile(20, 0, { { 3, { 0xFF, 0xFF, 0x51 } } }), kTempo, K::NotFound, 0 },
        { "NothingInSpaces", Bytes {}, kHeader, K::NotFound, 0 },
        // Bound of the second byte: it must lie at 6143 or before.
        { "SecondByteAt6143", filledFile(6144, 0, { { 6142, { 0xFF, 0x51 } } }), kTempo, K::Found, 6142 },
        { "SecondByteAt6144", filledFile(6144, 0, { { 6143, { 0xFF, 0x51 } } }), kTempo, K::NotFound, 0 },
        { "ThirdByteAt6144IsRead", filledFile(6144, 0, { { 6142, { 0xFF, 0x58, 0x04 } } }), kTimeSig, K::Found, 6142 },
        // The fourth header byte would lie behind the prefix.
        { "MThAtTheEnd", filledFile(6144, 0, { { 6142, { 'M', 'T', 'h' } } }), kHeader, K::BehindPrefix, 6145 },
        { "MThdEndingAt6144", filledFile(6144, 0, { { 6141, { 'M', 'T', 'h', 'd' } } }), kHeader, K::Found, 6141 },
        { "MTAtTheEnd", filledFile(6144, 0, { { 6143, { 'M', 'T' } } }), kHeader, K::NotFound, 0 },
        // A file longer than the prefix: the marker behind 6144 is not seen.
        { "MarkerBehindPrefix", filledFile(7000, 0, { { 6500, { 'M', 'T', 'h', 'd' } } }), kHeader, K::NotFound, 0 },
    };
}

TEST_P(MarkerScanTable, FindsAsTheProgramAlwaysDid)
{
    const ScanCase& c = GetParam();
    const FilePrefix prefix(c.file);
    const ScanResult r = scanForMarker(prefix, c.marker);
    EXPECT_EQ(r.kind, c.kind);
    // The 0 in a NotFound row is not compared; the scan must only have reached the end of the
    // prefix.
    if (c.kind != ScanResult::Kind::NotFound)
        EXPECT_EQ(r.position, c.position);
    else
        EXPECT_GE(r.position, FilePrefix::kSize);
}

INSTANTIATE_TEST_SUITE_P(Scan, MarkerScanTable, ::testing::ValuesIn(scanCases()),
    [](const ::testing::TestParamInfo<ScanCase>& p) { return std::string(p.param.name); });

TEST(FilePrefixTest, PadsWithSpacesAndCutsAt6144)
{
    const Bytes shortFile { 1, 2, 3 };
    const FilePrefix p(shortFile);
    EXPECT_EQ(p.at(1), 1);
    EXPECT_EQ(p.at(3), 3);
    EXPECT_EQ(p.at(4), 0x20);
    EXPECT_EQ(p.at(6144), 0x20);
    // Outside 1 to 6144 there is no value at all, not a padding space.
    EXPECT_FALSE(p.at(0).has_value());
    EXPECT_FALSE(p.at(6145).has_value());

    // The 9 is the last byte kept, the 8 the first one cut off.
    const Bytes longFile = filledFile(7000, 7, { { 6144, { 9 } }, { 6145, { 8 } } });
    const FilePrefix q(longFile);
    EXPECT_EQ(q.at(6144), 9);
    EXPECT_FALSE(q.at(6145).has_value());
}

} // namespace
