/*
 * Builds small MIDI files in memory and checks the length in sixteenths, the error and its place
 * that measuring them gives. The helpers put together tracks whose tick counts are easy to add up,
 * and a table pairs whole files, sound and damaged, with the expected result. One parameterized
 * test sends each row through the joint reading, the track-by-track reading and GetTrackLength,
 * which must agree. Two further tests look at where an error is reported and at every prefix of a
 * longer file. The tests share no state, so they run in any order.
 */
#include "midi/SequenceMeasureCheck.h"
#include "midi/SmfBuilder.h"

#include "midi/SequenceLength.h"
#include "midi/TrackParser.h"

#include <gtest/gtest.h>

using namespace sdx::midi;
using namespace sdx::test;

namespace {

// A track of four quarter notes at 480 ticks per quarter using running status:
// note on at 0, off at 480, ... ends at `end` ticks after the last note off.
TrackBuilder quarterNotes(int count, std::uint32_t endDelta = 0, int channel = 0)
{
    // The track lasts count * 480 + endDelta ticks: four notes and no end delta give 1920, or 16
    // sixteenths of 120 ticks.
    TrackBuilder t;
    t.noteOn(0, 60, 100, channel);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            t.raw(0, { static_cast<std::uint8_t>(60 + i), 100 }); // running status
        // A note on with velocity 0 ends the note, so the first status byte serves the whole track
        // and each later event is only a delta time and two data bytes.
        t.raw(480, { static_cast<std::uint8_t>(60 + i), 0 });
    }
    return t.end(endDelta);
}

// Holds meta events only, so its length is just the delta time of its End of Track, endAt ticks.
TrackBuilder conductor(std::uint32_t endAt = 0)
{
    TrackBuilder t;
    t.tempo(0, 500000).timeSignature(0, 4, 2).end(endAt);
    return t;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        append(out, p);
    return out;
}

// One row of the table. The name becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores. The tempo comes last with a default because only the SMPTE rows,
// where ticks stand for time, need to vary it.
struct LengthCase
{
    const char* name;
    Bytes file;
    std::int32_t sixteenths;
    SequenceError error;
    int tempo = 120;
};

class SequenceLengthTable : public ::testing::TestWithParam<LengthCase>
{
};

std::vector<LengthCase> lengthCases()
{
    // The three tracks last 0, 1920 and 3840 ticks; the longest gives 3840 / 120 = 32 sixteenths.
    const Bytes format1 = smf(1, 480, { conductor(), quarterNotes(4), quarterNotes(8, 0, 1) });
    const Bytes goodTrack = trackChunk(quarterNotes(4).events());
    // Declares three tracks whatever is put behind it, which lets the rows add, damage or leave
    // out chunks.
    const Bytes header3 = headerChunk(1, 3, 480);
    const Bytes conductorChunk = trackChunk(conductor().events());
    Bytes truncated = smf(0, 480, { quarterNotes(8) });
    // The last note off and End of Track take four bytes each, so one byte of the note off's
    // two-byte delta time stays. The chunk still declares its full length. Seven whole quarters
    // remain: 3360 / 120 = 28.
    truncated.resize(truncated.size() - 7); // last note off and End of Track cut away

    const Bytes eightNotes = quarterNotes(8).events();
    TrackBuilder sysexAndText;
    // 0x0FFFFFFF is the largest delta time four bytes can hold. The sum is 240 + 268435455 + 240 =
    // 268435935 ticks, which is 2236966.125 sixteenths and rounds down.
    sysexAndText.sysex(0, { 0x7E, 0x7F, 0x09, 0x01, 0xF7 }).meta(240, 0x01, text("text")).raw(0x0FFFFFFF, { 0xC0, 5 });
    sysexAndText.raw(240, { 0xB0, 7, 100 }).raw(0, { 10, 64 }).raw(0, { 0xE0, 0, 64 }).raw(0, { 0xD0, 1 }).end(0);

    TrackBuilder dataWithoutStatus;
    // No channel status precedes 0x3C, so reading stops there. The 480 ticks leading up to it
    // don't count: 960 / 120 = 8, not 12.
    dataWithoutStatus.raw(960, { 0xFF, 0x01, 0x01, 'x' }).raw(480, { 0x3C, 0x40 }).end(0);

    TrackBuilder longHaul;
    // 300 of the largest delta times make 80530636500 ticks, more than 32 bits hold. With one tick
    // to the quarter that is four times as many sixteenths, so the result is clamped.
    for (int i = 0; i < 300; ++i)
        longHaul.raw(0x0FFFFFFF, { 0xFF, 0x01, 0x00 });
    longHaul.end();

    // Where the division counts ticks per quarter, the expected value is ticks * 4 / division,
    // rounded: 11 ticks at 12 give 3.67, so 4. Format 2 adds its tracks up instead of taking the
    // longest: (1920 + 960) / 120 = 24. Tolerated damage keeps a length beside its error, while a
    // file that can't be measured gives 0.
    return {
        { "Format0", smf(0, 480, { quarterNotes(4) }), 16, SequenceError::None },
        { "Format1LongestTrackCounts", format1, 32, SequenceError::None },
        { "Format1LongConductor", smf(1, 480, { conductor(480 * 20), quarterNotes(4) }), 80, SequenceError::None },
        { "Format2TracksOneAfterAnother", smf(2, 480, { quarterNotes(4), quarterNotes(2) }), 24, SequenceError::None },
        { "EndOfTrackDeltaCounts", smf(0, 480, { quarterNotes(4, 240) }), 18, SequenceError::None },
        { "OtherResolution", smf(0, 96, { TrackBuilder().noteOn(0, 60).raw(96 * 8, { 60, 0 }).end() }), 32,
            SequenceError::None },
        // Rounding to the nearest sixteenth (120 ticks here), halves up.
        { "HalfSixteenthRoundsUp", smf(0, 480, { TrackBuilder().end(60) }), 1, SequenceError::None },
        { "LessThanHalfRoundsDown", smf(0, 480, { TrackBuilder().end(59) }), 0, SequenceError::None },
        { "ElevenTicksAtTwelvePerQuarter", smf(0, 12, { TrackBuilder().end(11) }), 4, SequenceError::None },
        { "SysexMetaAndLongDeltas", smf(0, 480, { sysexAndText }), 2236966, SequenceError::None },
        { "Rmid", rmid(format1), 32, SequenceError::None },
        { "RmidDataChunkFirst", rmid(format1, false), 32, SequenceError::None },
        // SMPTE: 25 frames of 40 ticks = 1000 ticks a second; 10 s at 120 bpm = 20 beats.
        { "Smpte25", smf(0, 0xE728, { TrackBuilder().end(10000) }), 80, SequenceError::None },
        { "SmpteAtFileTempo60", smf(0, 0xE728, { TrackBuilder().end(10000) }), 40, SequenceError::None, 60 },
        { "SmpteZeroTempoAs120", smf(0, 0xE728, { TrackBuilder().end(10000) }), 80, SequenceError::None, 0 },
        { "Smpte2997", smf(0, 0xE350, { TrackBuilder().end(29970 * 8) }), 800,
            SequenceError::None }, // 100 s: 200 beats
        // Damage that players tolerate.
        { "TruncatedLastTrack", truncated, 28, SequenceError::TruncatedEvent },
        { "LengthTooLongForLastTrack", concat({ headerChunk(0, 1, 480), trackChunk(eightNotes, 100000) }), 32,
            SequenceError::None },
        { "LengthTooShortForMiddleTrack", concat({ header3, conductorChunk, trackChunk(eightNotes, 10), goodTrack }),
            32, SequenceError::BadChunk },
        { "LengthTooLongForMiddleTrack",
            concat({ header3, conductorChunk, trackChunk(eightNotes, static_cast<std::uint32_t>(eightNotes.size() + 3)),
                goodTrack }),
            32, SequenceError::None },
        { "AlienChunkPassedOver",
            concat({ header3, conductorChunk, text("XFIH"), Bytes { 0, 0, 0, 4, 1, 2, 3, 4 }, goodTrack,
                trackChunk(eightNotes) }),
            32, SequenceError::None },
        { "JunkAfterLastChunk", concat({ smf(0, 480, { quarterNotes(4) }), Bytes(300, 0xA5) }), 16,
            SequenceError::None },
        { "JunkBetweenChunks", concat({ header3, conductorChunk, Bytes(17, 0x01), goodTrack, trackChunk(eightNotes) }),
            32, SequenceError::BadChunk },
        { "FewerTracksThanDeclared", concat({ header3, goodTrack }), 16, SequenceError::None },
        { "LongerHeader",
            concat({ Bytes { 'M', 'T', 'h', 'd', 0, 0, 0, 8, 0, 0, 0, 1, 0x01, 0xE0, 0xAA, 0xBB }, goodTrack }), 16,
            SequenceError::None },
        { "DataByteWithoutStatus", smf(0, 480, { dataWithoutStatus }), 8, SequenceError::DataWithoutStatus },
        { "ClampedToLongRange", smf(0, 1, { longHaul }), 2147483647, SequenceError::None },
        // Not a sequence at all.
        { "TextFile", text("This is not a MIDI file at all, just words."), 0, SequenceError::NoHeader },
        { "Empty", Bytes {}, 0, SequenceError::NoHeader },
        { "HeaderLaterInFile", concat({ Bytes(10, 0), smf(0, 480, { quarterNotes(4) }) }), 0, SequenceError::NoHeader },
        { "HeaderOnly", headerChunk(0, 1, 480), 0, SequenceError::NoTrack },
        { "NoTracksDeclared", smf(0, 480, { quarterNotes(4) }, 0), 0, SequenceError::NoTrack },
        { "ZeroDivision", smf(0, 0, { quarterNotes(4) }), 0, SequenceError::BadDivision },
        { "SmpteWithoutTicks", smf(0, 0xE700, { quarterNotes(4) }), 0, SequenceError::BadDivision },
        { "ShortHeader", Bytes { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1 }, 0, SequenceError::BadHeader },
        { "RiffWithoutData", concat({ text("RIFF"), Bytes { 4, 0, 0, 0 }, text("RMID") }), 0, SequenceError::NoHeader },
    };
}

TEST_P(SequenceLengthTable, Sixteenths)
{
    const LengthCase& c = GetParam();
    const SequenceMeasure m = measureSequence(c.file, c.tempo);
    // Reading tracks together gives what reading them one by one gives.
    expectSameMeasure(m, detail::measureSequenceTrackByTrack(c.file, c.tempo));
    EXPECT_EQ(m.sixteenths, c.sixteenths);
    // The offset is only printed to help with a failure; TellsWhereTheDamageIs checks offsets.
    EXPECT_EQ(m.error, c.error) << "offset " << m.errorOffset;
    EXPECT_EQ(GetTrackLength(c.file, static_cast<std::int16_t>(c.tempo)), c.sixteenths);
}

INSTANTIATE_TEST_SUITE_P(Length, SequenceLengthTable, ::testing::ValuesIn(lengthCases()),
    [](const ::testing::TestParamInfo<LengthCase>& p) { return std::string(p.param.name); });

TEST(SequenceLengthTest, TellsWhereTheDamageIs)
{
    Bytes file = smf(0, 480, { quarterNotes(8) });
    file.resize(file.size() - 7);
    const SequenceMeasure m = measureSequence(file, 120);
    EXPECT_EQ(m.error, SequenceError::TruncatedEvent);
    // The cut leaves the eighth note on, four bytes with its key and velocity, and one byte of its
    // note off, so the offset must lie near the end.
    EXPECT_GE(m.errorOffset, file.size() - 4);
    EXPECT_LE(m.errorOffset, file.size());
    EXPECT_EQ(m.format, 0);
    EXPECT_EQ(m.tracksRead, 1);
    // The damaged track still counts as read, up to its last whole event.
    EXPECT_EQ(m.ticks, 480u * 7);

    // Inside a RIFF file the offset counts from the start of the whole file.
    TrackBuilder bad;
    bad.raw(0, { 0x40 });
    const Bytes inner = smf(0, 480, { bad });
    const Bytes wrapped = rmid(inner);
    const SequenceMeasure w = measureSequence(wrapped, 120);
    EXPECT_EQ(w.error, SequenceError::DataWithoutStatus);
    // The stray 0x40 is the last byte of the wrapped file, and the offset names that byte, not the
    // delta time before it.
    EXPECT_EQ(w.errorOffset, wrapped.size() - 1);
}

TEST(SequenceLengthTest, EveryCutOfAFileStaysInBounds)
{
    // Every prefix of a real-looking file measures without reading past its end
    // (the sanitizer build checks the reads) and never grows with the cut.
    const Bytes file = typicalFile(3000, 7);
    std::int32_t previous = 0;
    for (std::size_t n = 0; n <= file.size(); ++n) {
        // Each prefix gets a vector of its own size, so a read past the cut leaves the allocation
        // instead of landing in the rest of the file.
        const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
        const std::int32_t length = GetTrackLength(cut, 120);
        expectSameMeasure(measureSequence(cut, 120), detail::measureSequenceTrackByTrack(cut, 120));
        EXPECT_GE(length, 0);
        // Only the whole file is compared, once previous holds the longest length of any shorter
        // prefix. Neighbouring cuts are not compared with each other.
        if (n == file.size()) {
            EXPECT_GE(length, previous);
        }
        previous = std::max(previous, length);
    }
}

} // namespace
