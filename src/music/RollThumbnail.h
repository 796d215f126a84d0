#pragma once

#include "music/RollNotes.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sdx::music {

// A small picture of a piano roll that the catalogue keeps for files whose disk is
// absent: a grid of time columns over the whole length and key rows over the key range
// of the notes outside the drums, plus one row for the drums. A cell is set where a
// note sounds in it.
//
// Stored form (kThumbnailBytes): version byte 1, columns, key rows, lowest key, highest
// key, then the cells row by row from the highest key row down, the drum row last, one
// bit each, highest bit first.
inline constexpr std::uint8_t kThumbnailVersion = 1;
inline constexpr int kThumbnailColumns = 96;
inline constexpr int kThumbnailKeyRows = 32;
inline constexpr std::size_t kThumbnailHeaderBytes = 5;
inline constexpr std::size_t kThumbnailBytes
    = kThumbnailHeaderBytes + (kThumbnailColumns * (kThumbnailKeyRows + 1) + 7) / 8;

struct ThumbnailGrid
{
    int columns = 0;
    int keyRows = 0; // the drum row comes below them
    std::uint8_t lowest = 0; // the key range the key rows cover
    std::uint8_t highest = 0;
    std::vector<bool> cells; // (keyRows + 1) rows of columns, the top (highest) row first

    bool at(int row, int column) const { return cells[static_cast<std::size_t>(row * columns + column)]; }
    bool drumAt(int column) const { return at(keyRows, column); }
};

// The thumbnail of a roll; a roll without notes gives an empty picture (every cell
// clear), a file without a valid header nothing at all.
std::vector<std::uint8_t> rollThumbnail(const RollNotes& roll);
std::vector<std::uint8_t> rollThumbnail(std::span<const std::uint8_t> file);
// The same picture from the events the length's walk kept for the file (events.read),
// without reading the bytes again.
std::vector<std::uint8_t> rollThumbnail(const midi::FileEvents& events);

namespace detail {
// The picture from kept events in steps, for a walk over the notes and their ends that
// makes the music details too: prepare, then per track each stretch of a channel and
// key in which any of its notes sounds (columns from startColumn and endCount, stepping
// on in the track's order of time), then the picture.
class PictureColumns
{
public:
    // The tempo map and each column's first tick; false for events without a picture.
    bool prepare(const midi::FileEvents& events);
    void startTrack()
    {
        startColumn_ = 0;
        endCount_ = 0;
    }
    // The first column of a note at tick (ticks rising within the track).
    std::uint8_t startColumn(std::uint64_t tick)
    {
        while (firstFrom_[startColumn_] <= tick)
            ++startColumn_;
        return static_cast<std::uint8_t>(startColumn_);
    }
    // The columns a note ending at tick reaches (ticks rising within the track).
    int endCount(std::uint64_t tick)
    {
        while (lastFrom_[endCount_] <= tick)
            ++endCount_;
        return static_cast<int>(endCount_);
    }
    // endCount at the end of a track, without stepping.
    int endCountAt(std::uint64_t tick) const;
    // A stretch of slot (channel << 7 | key) from column first, over the columns up to
    // lastCount (a stretch still shows in the column of its latest note).
    void sound(std::uint32_t slot, int first, int latest, int lastCount)
    {
        sounds_[(slot >> 7) == 9 ? 128 : slot & 0x7F].add(first, std::max({ first, latest, lastCount - 1 }));
    }
    // The picture, its key rows over lowest to highest (the keys outside the drums).
    std::vector<std::uint8_t> picture(std::uint8_t lowest, std::uint8_t highest) const;

private:
    // The columns a key sounds in, one bit each.
    struct KeyColumns
    {
        std::array<std::uint64_t, 2> bits {};
        // Columns first to last (first <= last, both within the columns).
        void add(int first, int last)
        {
            for (std::size_t w = 0; w < 2; ++w) {
                const int lo = std::max(first, static_cast<int>(w) * 64);
                const int hi = std::min(last, static_cast<int>(w) * 64 + 63);
                if (lo > hi)
                    continue;
                const int n = hi - lo + 1;
                const std::uint64_t ones = n == 64 ? ~std::uint64_t { 0 } : (std::uint64_t { 1 } << n) - 1;
                bits[w] |= ones << (lo - static_cast<int>(w) * 64);
            }
        }
        void add(const KeyColumns& other)
        {
            bits[0] |= other.bits[0];
            bits[1] |= other.bits[1];
        }
        bool any() const { return (bits[0] | bits[1]) != 0; }
    };
    // Rising ticks, the room behind them filled with the highest.
    using ColumnStarts = std::array<std::uint64_t, 128>;
    // firstFrom_[c - 1]: the first tick whose first column is c or later; lastFrom_[k]:
    // the first tick whose last column is k or later.
    ColumnStarts firstFrom_ {};
    ColumnStarts lastFrom_ {};
    std::array<KeyColumns, 129> sounds_ {}; // per key, the drums as one
    std::size_t startColumn_ = 0;
    std::size_t endCount_ = 0;
};
} // namespace detail

// The grid of a stored thumbnail; nothing for bytes that are not one (another version,
// cut short).
std::optional<ThumbnailGrid> readThumbnail(std::span<const std::uint8_t> bytes);

} // namespace sdx::music
