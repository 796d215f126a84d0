#include "music/RollThumbnail.h"

#include <algorithm>
#include <cmath>

namespace sdx::music {
namespace {

void setCell(std::vector<std::uint8_t>& out, int row, int column)
{
    const std::size_t bit = static_cast<std::size_t>(row * kThumbnailColumns + column);
    out[kThumbnailHeaderBytes + bit / 8] |= static_cast<std::uint8_t>(0x80u >> (bit % 8));
}

} // namespace

std::vector<std::uint8_t> rollThumbnail(const RollNotes& roll)
{
    std::vector<std::uint8_t> out(kThumbnailBytes, 0);
    std::uint8_t lowest = 127;
    std::uint8_t highest = 0;
    for (const RollNote& n : roll.notes) {
        if (n.channel == 9)
            continue;
        lowest = std::min(lowest, n.key);
        highest = std::max(highest, n.key);
    }
    if (lowest > highest)
        lowest = highest = 0;
    out[0] = kThumbnailVersion;
    out[1] = kThumbnailColumns;
    out[2] = kThumbnailKeyRows;
    out[3] = lowest;
    out[4] = highest;
    const double length = roll.length > 0 ? roll.length : 1;
    const int span = highest - lowest + 1;
    auto column = [&](double seconds) {
        return std::clamp(static_cast<int>(seconds / length * kThumbnailColumns), 0, kThumbnailColumns - 1);
    };
    for (const RollNote& n : roll.notes) {
        const int row
            = n.channel == 9 ? kThumbnailKeyRows : kThumbnailKeyRows - 1 - (n.key - lowest) * kThumbnailKeyRows / span;
        const int first = column(n.start);
        // A note that ends where a column starts does not reach into it.
        const int last = std::clamp(
            static_cast<int>(std::ceil(n.end / length * kThumbnailColumns)) - 1, first, kThumbnailColumns - 1);
        for (int c = first; c <= last; ++c)
            setCell(out, row, c);
    }
    return out;
}

std::vector<std::uint8_t> rollThumbnail(std::span<const std::uint8_t> file)
{
    thread_local RollNotes roll; // its room for notes is kept from file to file
    detail::collectRollNotes(file, detail::RollUse::Picture, roll);
    if (roll.tempo.empty())
        return {};
    return rollThumbnail(roll);
}

std::vector<std::uint8_t> rollThumbnail(const midi::FileEvents& events)
{
    thread_local RollNotes roll; // its room for notes is kept from file to file
    detail::collectRollNotes(events, roll);
    if (roll.tempo.empty())
        return {};
    return rollThumbnail(roll);
}

std::optional<ThumbnailGrid> readThumbnail(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < kThumbnailHeaderBytes || bytes[0] != kThumbnailVersion || bytes[1] == 0 || bytes[2] == 0
        || bytes[3] > bytes[4] || bytes[4] > 127)
        return std::nullopt;
    ThumbnailGrid grid;
    grid.columns = bytes[1];
    grid.keyRows = bytes[2];
    grid.lowest = bytes[3];
    grid.highest = bytes[4];
    const std::size_t cells = static_cast<std::size_t>(grid.columns) * static_cast<std::size_t>(grid.keyRows + 1);
    if (bytes.size() < kThumbnailHeaderBytes + (cells + 7) / 8)
        return std::nullopt;
    grid.cells.resize(cells);
    for (std::size_t i = 0; i < cells; ++i)
        grid.cells[i] = (bytes[kThumbnailHeaderBytes + i / 8] >> (7 - i % 8)) & 1;
    return grid;
}

} // namespace sdx::music
