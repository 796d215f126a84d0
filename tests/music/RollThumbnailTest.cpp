#include "midi/SmfBuilder.h"

#include "midi/FileEvents.h"
#include "midi/MusicFingerprint.h"
#include "midi/SequenceLength.h"
#include "music/MusicDetails.h"
#include "music/RollThumbnail.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace sdx::music;
using namespace sdx::test;

namespace {

RollNote note(double start, double end, int channel, std::uint8_t key)
{
    RollNote n;
    n.start = start;
    n.end = end;
    n.channel = static_cast<std::uint8_t>(channel);
    n.key = key;
    n.velocity = 100;
    return n;
}

int setCells(const ThumbnailGrid& grid)
{
    int n = 0;
    for (bool c : grid.cells)
        n += c;
    return n;
}

} // namespace

TEST(RollThumbnailTest, NotesLandInTheirColumnsAndRowsAndDrumsInTheirOwnRow)
{
    RollNotes roll;
    roll.length = 96; // one second a column
    roll.notes = {
        note(0, 1, 0, 40), // lowest key: bottom key row, column 0
        note(10, 12, 1, 71), // highest key: top row, columns 10 and 11
        note(50, 50.5, 9, 36), // drums: the drum row, column 50
    };
    const std::vector<std::uint8_t> bytes = rollThumbnail(roll);
    ASSERT_EQ(bytes.size(), kThumbnailBytes);
    EXPECT_LE(bytes.size(), 1024u);
    const std::optional<ThumbnailGrid> grid = readThumbnail(bytes);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->columns, kThumbnailColumns);
    EXPECT_EQ(grid->keyRows, kThumbnailKeyRows);
    EXPECT_EQ(grid->lowest, 40);
    EXPECT_EQ(grid->highest, 71);
    EXPECT_TRUE(grid->at(kThumbnailKeyRows - 1, 0));
    EXPECT_FALSE(grid->at(kThumbnailKeyRows - 1, 1)); // ends where column 1 starts
    EXPECT_TRUE(grid->at(0, 10));
    EXPECT_TRUE(grid->at(0, 11));
    EXPECT_FALSE(grid->at(0, 12));
    EXPECT_TRUE(grid->drumAt(50));
    EXPECT_EQ(setCells(*grid), 4);
}

TEST(RollThumbnailTest, TheFileFormGivesTheSamePictureAsItsRoll)
{
    const Bytes file = typicalFile(30000, 7);
    const std::vector<std::uint8_t> fromFile = rollThumbnail(std::span<const std::uint8_t>(file));
    EXPECT_EQ(fromFile, rollThumbnail(collectRollNotes(file)));
    const std::optional<ThumbnailGrid> grid = readThumbnail(fromFile);
    ASSERT_TRUE(grid);
    EXPECT_GT(setCells(*grid), 0);
    EXPECT_TRUE(rollThumbnail(std::span<const std::uint8_t>(text("no midi"))).empty());
}

TEST(RollThumbnailTest, BytesThatAreNoThumbnailAreRefused)
{
    std::vector<std::uint8_t> good = rollThumbnail(RollNotes {});
    ASSERT_TRUE(readThumbnail(good));
    struct Case
    {
        const char* what;
        std::size_t at;
        std::uint8_t value;
    };
    for (const Case& c : { Case { "another version", 0, 2 }, Case { "no columns", 1, 0 }, Case { "no rows", 2, 0 },
             Case { "range upside down", 3, 80 } }) {
        std::vector<std::uint8_t> bad = good;
        bad[c.at] = c.value;
        EXPECT_FALSE(readThumbnail(bad)) << c.what;
    }
    good.pop_back();
    EXPECT_FALSE(readThumbnail(good)) << "cut short";
    EXPECT_FALSE(readThumbnail({})) << "empty";
}

// The picture from the events the length's walk kept (alone, and from the walk that
// makes the music details too) is byte for byte the picture from the file's bytes:
// notes of one key overlapping and never ended, tempo changes in another track, format
// 2 tracks one after another, SMPTE time, tracks read ahead in pieces, and generated
// songs.
TEST(RollThumbnailTest, FromTheLengthsWalkIsThePictureOfTheBytes)
{
    std::vector<std::pair<std::string, Bytes>> files;
    TrackBuilder conductor;
    conductor.tempo(0, 500000).tempo(480, 250000).tempo(960, 1000000).end(0);
    TrackBuilder overlapping;
    overlapping.noteOn(0, 60)
        .noteOn(100, 60)
        .raw(50, { 0x80, 60, 0 }) // ends the first of key 60
        .noteOn(10, 72, 0x40, 9)
        .raw(200, { 0x99, 72, 0 })
        .noteOn(0, 48, 0x40, 3) // never ended: to the end of its track
        .raw(0, { 0x90, 60, 0 })
        .end(2000);
    TrackBuilder lateNotes;
    lateNotes.noteOn(1500, 84, 0x40, 1).raw(100, { 0x81, 84, 0 }).noteOn(0, 36, 0x40, 2).end(4000);
    // A note of no length where column 48 starts, ending with the longer note before
    // it: it still shows in its own column.
    TrackBuilder atColumnStart;
    atColumnStart.noteOn(0, 60).noteOn(4800, 60).raw(0, { 0x80, 60, 0 }).raw(0, { 0x80, 60, 0 }).end(4800);
    files.emplace_back("no length at a column's start", smf(0, 480, { atColumnStart }));
    files.emplace_back("format 1", smf(1, 480, { conductor, overlapping, lateNotes }));
    files.emplace_back("format 2", smf(2, 96, { overlapping, conductor, lateNotes }));
    files.emplace_back("format 0", smf(0, 480, { overlapping }));
    files.emplace_back("smpte", smf(1, 0xE728, { conductor, overlapping }));
    for (unsigned seed = 0; seed < 12; ++seed) {
        files.emplace_back("music " + std::to_string(seed), musicFile(seed, seed % 3 == 2 ? 2 : 1, seed % 4 == 0));
        files.emplace_back("typical " + std::to_string(seed), typicalFile(4000 + 6000 * seed, seed));
    }
    files.emplace_back("rmid", rmid(musicFile(5)));
    for (const auto& [name, file] : files) {
        sdx::midi::MusicFingerprint music;
        sdx::midi::FileEvents events;
        (void)sdx::midi::measureSequence(file, 120, music, events);
        ASSERT_TRUE(events.read) << name;
        const std::vector<std::uint8_t> expected = rollThumbnail(std::span<const std::uint8_t>(file));
        ASSERT_TRUE(readThumbnail(expected)) << name;
        EXPECT_GT(setCells(*readThumbnail(expected)), 0) << name; // a picture with notes
        EXPECT_EQ(rollThumbnail(events), expected) << name;
        // The same walk as the music details, which stay what they are alone.
        std::vector<std::uint8_t> picture;
        EXPECT_EQ(musicDetailsOf(events, picture), musicDetailsOf(events)) << name;
        EXPECT_EQ(picture, expected) << name;
    }
}

// Events the walk did not read give no picture of their own.
TEST(RollThumbnailTest, FromEventsNotReadIsNothing)
{
    EXPECT_TRUE(rollThumbnail(sdx::midi::FileEvents {}).empty());
}
