/*
 * Checks how the bytes of a MIDI file become a roll of notes, bar lines and tempo, placed both in
 * ticks and in seconds. Tracks are put together event by event, wrapped into a file and read back,
 * and the roll is compared with times worked out by hand. Delta times count from the event before
 * in the same track, so the order of the builder calls decides the absolute ticks. The last test
 * feeds in damaged bytes instead and checks only what must hold for whatever roll comes out.
 */
#include "midi/SmfBuilder.h"

#include "music/RollNotes.h"
#include "music/RollThumbnail.h"

#include <gtest/gtest.h>

#include <vector>

using namespace sdx::music;
using namespace sdx::test;

namespace {

// Channels are counted from 1 here but from 0 in the roll, so channel 10 is sent as status 0x99
// and read back as 9. The default velocity must not be 0, which would end a note instead of
// starting one.
TrackBuilder& on(TrackBuilder& t, std::uint32_t delta, int channel, std::uint8_t key, std::uint8_t velocity = 90)
{
    return t.raw(delta, { static_cast<std::uint8_t>(0x90 | (channel - 1)), key, velocity });
}
TrackBuilder& off(TrackBuilder& t, std::uint32_t delta, int channel, std::uint8_t key)
{
    return t.raw(delta, { static_cast<std::uint8_t>(0x80 | (channel - 1)), key, 0x40 });
}

RollNotes rollOf(const Bytes& bytes)
{
    return collectRollNotes(bytes);
}

std::vector<double> barTimes(const RollNotes& roll)
{
    std::vector<double> times;
    for (const BarLine& b : roll.bars)
        times.push_back(b.time);
    return times;
}

} // namespace

// 480 ticks a quarter; 120 BPM for two quarters, then 60 BPM (a quarter lasts 1 s).
TEST(RollNotesTest, ATempoChangeMidSongStretchesWhatFollows)
{
    TrackBuilder conductor;
    // The last 960 is a delta too: the track ends at tick 1920, past the last note's end at 1440,
    // and so sets the length of the roll.
    conductor.tempo(0, 500000).tempo(960, 1000000).end(960);
    TrackBuilder notes;
    on(notes, 0, 1, 60);
    off(notes, 480, 1, 60); // 0 .. 0.5 s
    on(notes, 480, 1, 62); // at 1.0 s (tick 960)
    off(notes, 480, 1, 62); // to 2.0 s
    notes.end();
    const RollNotes roll = rollOf(smf(1, 480, { conductor, notes }));
    ASSERT_EQ(roll.notes.size(), 2u);
    EXPECT_DOUBLE_EQ(roll.notes[0].start, 0.0);
    EXPECT_DOUBLE_EQ(roll.notes[0].end, 0.5);
    EXPECT_DOUBLE_EQ(roll.notes[1].start, 1.0);
    EXPECT_DOUBLE_EQ(roll.notes[1].end, 2.0);
    EXPECT_EQ(roll.notes[1].startTick, 960u);
    EXPECT_EQ(roll.lengthTicks, 1920u);
    // The first 960 ticks last 1 s and the other 960 last 2 s.
    EXPECT_DOUBLE_EQ(roll.length, 3.0);
    // Seconds and ticks agree both ways across the change.
    EXPECT_EQ(roll.tickAt(1.5), 1200u);
    // Tick 1200 lies 240 ticks past the change, where 480 ticks last a second: 1.0 + 240 / 480 =
    // 1.5.
    EXPECT_DOUBLE_EQ(roll.secondsAt(1200), 1.5);
    EXPECT_EQ(roll.tickAt(0.25), 240u);
}

TEST(RollNotesTest, BarLinesFollowTheTimeSignaturesAndTheTempo)
{
    // Two bars of 3/4, then 4/4, at 120 BPM (a quarter 0.5 s): bars at 0, 1.5, 3.0,
    // then 5.0, 7.0.
    TrackBuilder conductor;
    // The denominator is given as a power of two, so 2 means quarters. The end falls at tick 2880
    // + 5759 = 8639, one tick before a further bar would begin at 8640, which keeps the list at
    // five.
    conductor.timeSignature(0, 3, 2).tempo(0, 500000).timeSignature(2 * 3 * 480, 4, 2).end(3 * 4 * 480 - 1);
    const RollNotes roll = rollOf(smf(1, 480, { conductor }));
    // Comparing vectors asks for exactly equal doubles, which works because these half seconds
    // have exact binary values.
    EXPECT_EQ(barTimes(roll), (std::vector<double> { 0.0, 1.5, 3.0, 5.0, 7.0 }));
    ASSERT_EQ(roll.bars.size(), 5u);
    EXPECT_EQ(roll.bars[2].bar, 3u);
    EXPECT_EQ(roll.bars[2].tick, 2880u);
}

TEST(RollNotesTest, ATimeSignatureInsideABarStartsANewOne)
{
    // 4/4 by default; a 2/4 at the second quarter starts a bar there.
    TrackBuilder conductor;
    // Bars of 2/4 last 960 ticks, so the next after 1440 would begin at 2400, just where the track
    // ends; no line is expected there.
    conductor.timeSignature(480, 2, 2).end(4 * 480);
    const RollNotes roll = rollOf(smf(0, 480, { conductor }));
    std::vector<std::uint64_t> ticks;
    for (const BarLine& b : roll.bars)
        ticks.push_back(b.tick);
    EXPECT_EQ(ticks, (std::vector<std::uint64_t> { 0, 480, 1440 }));
}

TEST(RollNotesTest, OverlappingNotesOfOneKeyEndFirstInFirstOut)
{
    TrackBuilder t;
    on(t, 0, 1, 60);
    on(t, 100, 1, 60);
    off(t, 100, 1, 60); // ends the first (0 .. 200)
    t.raw(100, { 0x90, 60, 0 }); // velocity 0 ends the second (100 .. 300)
    t.end();
    // Matching the latest note first would give 0 .. 300 and 100 .. 200 instead.
    const RollNotes roll = rollOf(smf(0, 100, { t }));
    ASSERT_EQ(roll.notes.size(), 2u);
    EXPECT_EQ(roll.notes[0].startTick, 0u);
    EXPECT_EQ(roll.notes[0].endTick, 200u);
    EXPECT_EQ(roll.notes[1].startTick, 100u);
    EXPECT_EQ(roll.notes[1].endTick, 300u);
}

TEST(RollNotesTest, AnUnmatchedNoteOnSoundsToItsTracksEnd)
{
    TrackBuilder a;
    on(a, 0, 1, 64);
    a.end(480); // this track ends at 480
    TrackBuilder b;
    on(b, 0, 2, 40);
    off(b, 480, 3, 40); // another channel: no end for the note on channel 2
    off(b, 0, 2, 41); // another key
    b.end(1440);
    const RollNotes roll = rollOf(smf(1, 480, { a, b }));
    ASSERT_EQ(roll.notes.size(), 2u);
    // Both notes start at tick 0, and the first track's note is expected first although its key is
    // higher.
    EXPECT_EQ(roll.notes[0].channel, 0);
    EXPECT_EQ(roll.notes[0].endTick, 480u);
    EXPECT_EQ(roll.notes[1].channel, 1);
    EXPECT_EQ(roll.notes[1].key, 40);
    EXPECT_EQ(roll.notes[1].endTick, 1920u);
    EXPECT_DOUBLE_EQ(roll.length, 2.0); // 1920 ticks at the default 120 BPM
}

TEST(RollNotesTest, ANoteEndsOnlyInItsOwnTrack)
{
    TrackBuilder a;
    on(a, 0, 1, 60).end(960);
    TrackBuilder b;
    off(b, 240, 1, 60).end();
    const RollNotes roll = rollOf(smf(1, 480, { a, b }));
    ASSERT_EQ(roll.notes.size(), 1u);
    EXPECT_EQ(roll.notes[0].endTick, 960u);
}

TEST(RollNotesTest, ChannelKeyAndVelocityAreKept)
{
    TrackBuilder t;
    on(t, 0, 10, 36, 127);
    off(t, 10, 10, 36);
    // Velocity 1 is the lowest that still starts a note, and 16 the highest channel.
    on(t, 0, 16, 100, 1);
    off(t, 10, 16, 100);
    t.end();
    const RollNotes roll = rollOf(smf(0, 96, { t }));
    ASSERT_EQ(roll.notes.size(), 2u);
    EXPECT_EQ(roll.notes[0].channel, 9);
    EXPECT_EQ(roll.notes[0].key, 36);
    EXPECT_EQ(roll.notes[0].velocity, 127);
    EXPECT_EQ(roll.notes[1].channel, 15);
    EXPECT_EQ(roll.notes[1].velocity, 1);
}

TEST(RollNotesTest, SmpteFilesCountTicksAsFramesOfASecond)
{
    // 25 frames of 40 ticks: 1000 ticks a second; tempo events change nothing.
    TrackBuilder t;
    t.tempo(0, 1000000);
    on(t, 500, 1, 60);
    off(t, 1000, 1, 60);
    t.end();
    // With SMPTE time the high byte holds the frame rate as a negative two's complement number and
    // the low byte the ticks per frame: 256 - 25 = 231, so the division is 0xE728.
    const std::uint16_t division = static_cast<std::uint16_t>((0x100 - 25) << 8 | 40);
    const RollNotes roll = rollOf(smf(0, division, { t }));
    ASSERT_EQ(roll.notes.size(), 1u);
    EXPECT_TRUE(roll.smpte);
    EXPECT_DOUBLE_EQ(roll.notes[0].start, 0.5);
    EXPECT_DOUBLE_EQ(roll.notes[0].end, 1.5);
    EXPECT_EQ(roll.tickAt(1.0), 1000u);
}

TEST(RollNotesTest, FormatTwoTracksFollowEachOther)
{
    TrackBuilder a;
    on(a, 0, 1, 60);
    off(a, 480, 1, 60).end();
    TrackBuilder b;
    on(b, 0, 1, 62);
    off(b, 480, 1, 62).end();
    const RollNotes roll = rollOf(smf(2, 480, { a, b }));
    ASSERT_EQ(roll.notes.size(), 2u);
    // The second track's delta 0 counts from the end of the first at tick 480; played together,
    // both notes would start at 0.
    EXPECT_EQ(roll.notes[1].startTick, 480u);
    EXPECT_DOUBLE_EQ(roll.notes[1].start, 0.5);
}

TEST(RollNotesTest, BytesWithoutAHeaderGiveAnEmptyRoll)
{
    for (const Bytes& bytes : { Bytes {}, text("RIFF"), text("MThd\0\0\0\6"), filledFile(100, 0xFF, {}) }) {
        const RollNotes roll = rollOf(bytes);
        EXPECT_TRUE(roll.notes.empty());
        // Not even a default tempo is entered when there is no header to read.
        EXPECT_TRUE(roll.tempo.empty());
        EXPECT_TRUE(roll.bars.empty());
    }
}

TEST(RollNotesTest, AHostileMetreKeepsTheBarLinesBounded)
{
    // 1/128 over a long silence.
    TrackBuilder t;
    // A 1/128 bar is 480 * 4 / 128 = 15 ticks long, so this silence would hold almost 18 million
    // bars.
    t.timeSignature(0, 1, 7).end(0x0FFFFFFF);
    const RollNotes roll = rollOf(smf(0, 480, { t }));
    EXPECT_EQ(roll.bars.size(), kMaxBarLines);
}

TEST(RollNotesTest, AnRmidFileGivesTheRollOfItsDataChunk)
{
    TrackBuilder t;
    on(t, 0, 1, 60);
    off(t, 480, 1, 60).end();
    const Bytes bare = smf(0, 480, { t });
    const RollNotes roll = rollOf(rmid(bare));
    ASSERT_EQ(roll.notes.size(), 1u);
    EXPECT_DOUBLE_EQ(roll.notes[0].end, 0.5);
}

// Damaged files read within their bytes (the sanitizer build checks that) and still
// give a sound roll: every note ends at or after its start, inside the length, the
// bars rise.
TEST(RollNotesTest, CutAndScrambledFilesGiveASoundRoll)
{
    const Bytes whole = typicalFile(3000, 11);
    std::vector<Bytes> damaged;
    // The cuts begin at 0, so the empty file is among them.
    for (std::size_t cut = 0; cut <= whole.size(); cut += 7)
        damaged.emplace_back(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    // Starting at 14 leaves the header chunk whole (8 bytes of tag and length, 6 of fields), so
    // the damage falls on the tracks.
    for (std::size_t at = 14; at < whole.size(); at += 13) {
        Bytes b = whole;
        // The mask flips the top bit among others, which turns data bytes into status bytes and
        // back and makes delta times longer or shorter.
        b[at] ^= 0xA5;
        damaged.push_back(b);
    }
    for (const Bytes& bytes : damaged) {
        const RollNotes roll = rollOf(bytes);
        for (const RollNote& n : roll.notes) {
            // Equal ticks are allowed, since a note may have no length.
            ASSERT_GE(n.endTick, n.startTick);
            ASSERT_LE(n.endTick, roll.lengthTicks);
            ASSERT_GE(n.end, n.start);
        }
        // Starting at 1 also covers a roll without bars, where size() - 1 would wrap around.
        for (std::size_t i = 1; i < roll.bars.size(); ++i)
            ASSERT_GT(roll.bars[i].tick, roll.bars[i - 1].tick);
        ASSERT_LE(rollThumbnail(roll).size(), kThumbnailBytes);
    }
}
