#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sdx::midi {
struct FileEvents;
}

namespace sdx::music {

// One note of a piano roll: from its note-on to its end, in seconds from the start.
struct RollNote
{
    double start = 0;
    double end = 0;
    std::uint64_t startTick = 0;
    std::uint64_t endTick = 0;
    std::uint8_t channel = 0; // 0 to 15 (9 is the drums)
    std::uint8_t key = 0;
    std::uint8_t velocity = 0;
};

// The start of a bar, in seconds from the start; bar counts from 1.
struct BarLine
{
    double time = 0;
    std::uint64_t tick = 0;
    std::uint32_t bar = 1;
};

// Where the tempo changes: from tick on, a quarter lasts microsPerQuarter; seconds is
// the time of tick.
struct TempoPoint
{
    std::uint64_t tick = 0;
    double seconds = 0;
    std::uint32_t microsPerQuarter = 500000;
};

// The notes of a whole file laid out in time for drawing, with the bar lines and the
// tempo map that turns the file's ticks into seconds and back (a player counts ticks).
struct RollNotes
{
    std::vector<RollNote> notes; // by start, then channel and key
    std::vector<BarLine> bars;
    std::vector<TempoPoint> tempo; // at least the point at tick 0 for a file with a header
    double length = 0; // seconds to the last event of any track
    std::uint64_t lengthTicks = 0;
    // Ticks per quarter; for SMPTE-timed files ticks per second (tempo ignored).
    double ticksPerQuarter = 0;
    bool smpte = false;

    double secondsAt(std::uint64_t tick) const;
    std::uint64_t tickAt(double seconds) const;
};

// Bar lines kept at most, so that a hostile metre (1/128 over hours) stays small.
inline constexpr std::size_t kMaxBarLines = 20000;

// Reads the roll from the bytes of a file (bare or in a RIFF RMID file) with the
// chunk rules of the music details: a note sounds from its note-on to the first
// note-off (or note-on with velocity 0) of the same channel and key in its track,
// first in first out; a note never ended sounds to the end of its track. Tempo and
// time signatures of every track count from their tick on (format 2 tracks follow each
// other). Bars start at tick 0 and at every time signature; 4/4 until the first. A
// file without a valid header gives an empty roll.
RollNotes collectRollNotes(std::span<const std::uint8_t> file);

namespace detail {
// Roll: as collectRollNotes. Picture: the same notes in the order the tracks hold them,
// without bar lines (all the small picture of the roll needs). Into roll, whose room
// for notes is used again.
enum class RollUse { Roll, Picture };
void collectRollNotes(std::span<const std::uint8_t> file, RollUse use, RollNotes& roll);
// The time of the events the length's walk kept (events.read): the tempo map and the
// length as from the file's bytes, without the notes (the picture matches their ends
// itself). Nothing for events not read.
void collectRollTime(const midi::FileEvents& events, RollNotes& roll);
} // namespace detail

} // namespace sdx::music
