#include "midi/SmfBuilder.h"

#include "music/RollThumbnail.h"

#include <gtest/gtest.h>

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
