#include "music/RollThumbnail.h"

#include "midi/FileEvents.h"
#include "midi/TrackParser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace sdx::music {
namespace {

void setCell(std::vector<std::uint8_t>& out, int row, int column)
{
    const std::size_t bit = static_cast<std::size_t>(row * kThumbnailColumns + column);
    out[kThumbnailHeaderBytes + bit / 8] |= static_cast<std::uint8_t>(0x80u >> (bit % 8));
}

// The first tick from low on, below end, where holds (false before it, true from it on)
// is true, or end: searched outward from guess, then halved.
template <typename Holds>
std::uint64_t firstTickWhere(const Holds& holds, std::uint64_t guess, std::uint64_t low, std::uint64_t end)
{
    if (low >= end)
        return end;
    guess = std::clamp(guess, low, end - 1);
    std::uint64_t below = low; // holds fails before below
    std::uint64_t from = end; // holds from here on (end: by definition)
    if (holds(guess)) {
        from = guess;
        for (std::uint64_t step = 1; from > low;) { // down until it fails
            const std::uint64_t t = from - std::min(step, from - low);
            if (!holds(t)) {
                below = t + 1;
                break;
            }
            from = t;
            step = std::min(step * 2, std::uint64_t { 1 } << 62);
        }
        if (from == low)
            return low;
    } else {
        below = guess + 1;
        for (std::uint64_t step = 1; below < end;) { // up until it holds
            const std::uint64_t t = below + std::min(step, end - 1 - below);
            if (holds(t)) {
                from = t;
                break;
            }
            below = t + 1;
            step = std::min(step * 2, std::uint64_t { 1 } << 62);
        }
    }
    while (below < from) { // holds fails before below, holds from from
        const std::uint64_t mid = below + (from - below) / 2;
        if (holds(mid))
            from = mid;
        else
            below = mid + 1;
    }
    return from;
}

// Rising ticks, the room behind them filled with the highest: how many are at most a
// tick, halving without a branch.
int countUpTo(const std::array<std::uint64_t, 128>& ticks, std::uint64_t tick)
{
    std::size_t n = 0;
    for (std::size_t step = 64; step > 0; step /= 2)
        n += ticks[n + step - 1] <= tick ? step : 0;
    return static_cast<int>(n);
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

bool detail::PictureColumns::prepare(const midi::FileEvents& events)
{
    thread_local RollNotes kept; // its room is kept from file to file
    RollNotes& roll = kept;
    detail::collectRollTime(events, roll);
    if (roll.tempo.empty())
        return false;
    const double length = roll.length > 0 ? roll.length : 1;
    // The columns as the picture of the roll computes them, from the seconds of a tick;
    // both rise with the tick. So each column's first tick is found once (near where
    // the tempo map puts it) instead of two tempo lookups and four divisions per note.
    auto firstColumn = [&](std::uint64_t tick) {
        return std::clamp(
            static_cast<int>(roll.secondsAt(tick) / length * kThumbnailColumns), 0, kThumbnailColumns - 1);
    };
    auto lastColumn = [&](std::uint64_t tick) { // before the note's own first column counts
        return std::min(
            static_cast<int>(std::ceil(roll.secondsAt(tick) / length * kThumbnailColumns)) - 1, kThumbnailColumns - 1);
    };
    firstFrom_.fill(std::numeric_limits<std::uint64_t>::max());
    lastFrom_.fill(std::numeric_limits<std::uint64_t>::max());
    const std::uint64_t end = roll.lengthTicks + 1;
    for (int c = 1; c < kThumbnailColumns; ++c)
        firstFrom_[static_cast<std::size_t>(c - 1)] = firstTickWhere(
            [&](std::uint64_t t) { return firstColumn(t) >= c; }, roll.tickAt(length * c / kThumbnailColumns),
            c == 1 ? 0 : firstFrom_[static_cast<std::size_t>(c - 2)], end);
    for (int k = 0; k < kThumbnailColumns; ++k)
        lastFrom_[static_cast<std::size_t>(k)] = firstTickWhere([&](std::uint64_t t) { return lastColumn(t) >= k; },
            roll.tickAt(length * k / kThumbnailColumns), k == 0 ? 0 : lastFrom_[static_cast<std::size_t>(k - 1)], end);
    sounds_.fill({});
    startTrack();
    return true;
}

int detail::PictureColumns::endCountAt(std::uint64_t tick) const
{
    return countUpTo(lastFrom_, tick);
}

std::vector<std::uint8_t> detail::PictureColumns::picture(std::uint8_t lowest, std::uint8_t highest) const
{
    std::vector<std::uint8_t> out(kThumbnailBytes, 0);
    out[0] = kThumbnailVersion;
    out[1] = kThumbnailColumns;
    out[2] = kThumbnailKeyRows;
    out[3] = lowest;
    out[4] = highest;
    const int span = highest - lowest + 1;
    std::array<KeyColumns, kThumbnailKeyRows + 1> rows {};
    for (int key = 0; key < 128; ++key)
        if (sounds_[static_cast<std::size_t>(key)].any()) // only keys within the range sound
            rows[static_cast<std::size_t>(kThumbnailKeyRows - 1 - (key - lowest) * kThumbnailKeyRows / span)].add(
                sounds_[static_cast<std::size_t>(key)]);
    rows[kThumbnailKeyRows].add(sounds_[128]);
    // A row is whole bytes (its first column in the highest bit), the masks' columns
    // from the lowest bit up: eight columns at a time, mirrored.
    static_assert(kThumbnailColumns % 8 == 0 && kThumbnailColumns <= 128);
    static constexpr std::array<std::uint8_t, 256> kMirrored = [] {
        std::array<std::uint8_t, 256> t {};
        for (unsigned v = 0; v < 256; ++v)
            for (unsigned b = 0; b < 8; ++b)
                t[v] |= static_cast<std::uint8_t>((v >> b & 1) << (7 - b));
        return t;
    }();
    for (std::size_t row = 0; row <= kThumbnailKeyRows; ++row)
        for (std::size_t byte = 0; byte < kThumbnailColumns / 8; ++byte)
            out[kThumbnailHeaderBytes + row * (kThumbnailColumns / 8) + byte]
                = kMirrored[rows[row].bits[byte / 8] >> (byte % 8 * 8) & 0xFF];
    return out;
}

std::vector<std::uint8_t> rollThumbnail(const midi::FileEvents& events)
{
    using midi::detail::TrackNotes;
    thread_local detail::PictureColumns keptColumns;
    detail::PictureColumns& columns = keptColumns;
    if (!columns.prepare(events))
        return {};
    // A channel and key sounds from the note-on that finds none of its notes sounding
    // to the end that leaves none: which note each end takes (first in first out)
    // changes not how many sound at any time, so the columns the key's notes cover
    // are those of these stretches. Per slot: notes sounding, and the first column of
    // the stretch and of its latest note (a note of no length still shows in its own).
    struct Stretch
    {
        std::uint32_t sounding;
        std::uint8_t first;
        std::uint8_t latest;
    };
    thread_local std::array<Stretch, 16 * 128> keptStretches {};
    thread_local std::vector<std::uint16_t> keptTouched;
    std::array<Stretch, 16 * 128>& stretch = keptStretches;
    std::vector<std::uint16_t>& touched = keptTouched;
    for (const std::uint16_t slot : touched) // left by a walk cut short (no memory)
        stretch[slot].sounding = 0;
    touched.clear();
    bool anyKey = false;
    std::uint8_t lowest = 127;
    std::uint8_t highest = 0;
    for (const midi::FileEvents::Track& track : events.tracks) {
        // A track's notes and ends come in the order of time: each column is reached
        // by stepping on from the one before, without a search.
        columns.startTrack();
        std::uint64_t offset = track.offset;
        for (const TrackNotes* piece = track.events; piece; piece = piece->next) {
            const std::span<const TrackNotes::Note> notes = piece->notes();
            const std::span<const TrackNotes::Event> offs = piece->events();
            std::size_t e = 0;
            auto endsBefore = [&](std::size_t j) {
                for (; e < offs.size() && offs[e].notesBefore == j; ++e) {
                    const std::uint32_t word = offs[e].word;
                    if (!TrackNotes::isNoteOff(word))
                        continue;
                    const std::uint32_t slot = word & 0x7FF;
                    Stretch& st = stretch[slot];
                    if (st.sounding == 0 || --st.sounding > 0)
                        continue;
                    columns.sound(slot, st.first, st.latest, columns.endCount(offset + offs[e].tick));
                }
            };
            for (std::size_t j = 0; j < notes.size(); ++j) {
                endsBefore(j);
                const std::uint32_t slot = notes[j].channelKey;
                if ((slot >> 7) != 9) {
                    anyKey = true;
                    lowest = std::min(lowest, static_cast<std::uint8_t>(slot & 0x7F));
                    highest = std::max(highest, static_cast<std::uint8_t>(slot & 0x7F));
                }
                const std::uint8_t column = columns.startColumn(offset + notes[j].tick);
                Stretch& st = stretch[slot];
                if (st.sounding++ == 0) {
                    st.first = column;
                    touched.push_back(static_cast<std::uint16_t>(slot));
                }
                st.latest = column;
            }
            endsBefore(notes.size());
            offset += piece->nextOffset;
        }
        // Notes never ended sound to the end of their track.
        const int trackEnd = columns.endCountAt(track.offset + track.lastTick);
        for (const std::uint16_t slot : touched) {
            Stretch& st = stretch[slot];
            if (st.sounding > 0)
                columns.sound(slot, st.first, st.latest, trackEnd);
            st.sounding = 0;
        }
        touched.clear();
    }
    if (!anyKey)
        lowest = highest = 0;
    return columns.picture(lowest, highest);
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
