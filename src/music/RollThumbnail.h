#pragma once

#include "music/RollNotes.h"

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

// The grid of a stored thumbnail; nothing for bytes that are not one (another version,
// cut short).
std::optional<ThumbnailGrid> readThumbnail(std::span<const std::uint8_t> bytes);

} // namespace sdx::music
