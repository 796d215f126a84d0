#pragma once

#include "midi/SequenceLength.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace sdx::midi::detail {

// The note-ons (velocity above 0) of one track as it is read, ticks counted from
// where the reading started; in no particular order. A piece of the track read ahead
// that the reading met exactly follows as next, its ticks counted from nextOffset.
// The room grows in steps and is kept when cleared, so that the readers can write
// whole blocks of notes into it without a check for each.
class TrackNotes
{
public:
    struct Note
    {
        std::uint64_t tick;
        std::uint32_t channelKey; // channel << 7 | key
    };

    std::span<const Note> notes() const { return { m_room.get(), m_size }; }
    void add(std::uint64_t tick, std::uint32_t channelKey)
    {
        *room(1) = { tick, channelKey };
        ++m_size;
    }
    // Room for count more notes behind the last; commit(n) makes n of them notes.
    Note* room(std::size_t count)
    {
        if (m_capacity - m_size < count)
            grow(m_size + count);
        return m_room.get() + m_size;
    }
    void commit(std::size_t count) { m_size += count; }
    void clear()
    {
        m_size = 0;
        next = nullptr;
        nextOffset = 0;
    }
    std::size_t capacity() const { return m_capacity; }
    // Gives back the room (and the notes) when it holds more than keep notes.
    void trim(std::size_t keep);

    const TrackNotes* next = nullptr;
    std::uint64_t nextOffset = 0;

private:
    void grow(std::size_t atLeast);
    std::unique_ptr<Note[]> m_room;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

// The first damage met while measuring, with its byte offset.
struct Damage
{
    SequenceError error = SequenceError::None;
    std::size_t offset = 0;
    void note(SequenceError e, std::size_t at)
    {
        if (error == SequenceError::None) {
            error = e;
            offset = at;
        }
    }
    void note(const Damage& other)
    {
        if (other.error != SequenceError::None)
            note(other.error, other.offset);
    }
};

struct TrackResult
{
    std::uint64_t lastTick = 0; // time of the last complete event
    std::size_t stop = 0; // position behind the last complete event
    bool endOfTrack = false;
};

// The reading position in one track's events, from start up to limit (exclusive).
struct TrackCursor
{
    TrackCursor(std::size_t start, std::size_t end)
        : pos(start)
        , limit(end)
    {
        result.stop = start;
    }
    std::size_t pos;
    std::size_t limit;
    std::uint64_t tick = 0;
    std::uint8_t running = 0; // running status
    bool done = false;
    // Where another cursor reads on from (see parseTracks): the reading stops at the
    // first event that starts there or later.
    std::size_t join = static_cast<std::size_t>(-1);
    TrackResult result;
    Damage damage; // offsets within the bytes given to the parser
    TrackNotes* notes = nullptr; // where its note-ons go, if they are wanted
};

// Reads one track to its End of Track event, its limit or the first damage, adding
// its note-ons to notes when given.
TrackResult parseTrack(std::span<const std::uint8_t> bytes, std::size_t start, std::size_t limit, Damage& damage,
    TrackNotes* notes = nullptr);

// parseTrack without the fast path: every event read byte by byte with every byte
// checked. The reference the fast path is checked against.
TrackResult parseTrackCarefully(std::span<const std::uint8_t> bytes, std::size_t start, std::size_t limit,
    Damage& damage, TrackNotes* notes = nullptr);

// Reads several tracks at once, a few lanes of them advanced event by event in turn:
// each event's position depends on the one before, so one track alone keeps the
// processor waiting, while independent tracks keep it busy. When there are fewer
// long tracks than lanes, the second half of each is read ahead from a likely event
// start with the running status of the first half; that reading counts only if the
// first half ends exactly there with that status, and is dropped otherwise. The
// result of each track is that of parseTrack, and so are its note-ons when the
// cursors have somewhere to put them (all of them or none).
void parseTracks(std::span<const std::uint8_t> bytes, std::span<TrackCursor> cursors);

// measureSequence reading every track on its own, one after the other: the reference
// the paired reading is checked against.
SequenceMeasure measureSequenceTrackByTrack(std::span<const std::uint8_t> file, int tempoForSmpte);

// measureSequenceTrackByTrack with every track read by parseTrackCarefully: the
// plain walk over the events that both fast readings must agree with.
SequenceMeasure measureSequenceCarefully(std::span<const std::uint8_t> file, int tempoForSmpte);

} // namespace sdx::midi::detail
