#pragma once

#include "midi/SequenceLength.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace sdx::midi::detail {

// A growing array whose room is kept when cleared, so that the readers can write
// whole blocks into it without a check for each element.
template <typename T> class Room
{
public:
    std::span<const T> items() const { return { m_room.get(), m_size }; }
    std::size_t size() const { return m_size; }
    // Room for count more behind the last; commit(n) makes n of them items.
    T* room(std::size_t count)
    {
        if (m_capacity - m_size < count)
            grow(m_size + count);
        return m_room.get() + m_size;
    }
    void commit(std::size_t count) { m_size += count; }
    void clear() { m_size = 0; }
    std::size_t capacity() const { return m_capacity; }
    // Gives back the room (and the items) when it holds more than keep.
    void trim(std::size_t keep)
    {
        if (m_capacity > keep) {
            m_room.reset();
            m_capacity = 0;
            m_size = 0;
        }
    }

private:
    void grow(std::size_t atLeast)
    {
        const std::size_t capacity = std::max({ atLeast, 2 * m_capacity, std::size_t { 256 } });
        std::unique_ptr<T[]> room(new T[capacity]);
        std::copy(m_room.get(), m_room.get() + m_size, room.get());
        m_room = std::move(room);
        m_capacity = capacity;
    }
    std::unique_ptr<T[]> m_room;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

// The note-ons (velocity above 0) of one track as it is read, ticks counted from
// where the reading started, in the track's order. A piece of the track read ahead
// that the reading met exactly follows as next, its ticks counted from nextOffset.
//
// When the events are wanted too (see parseTracks), the other channel events lie
// beside them (note-offs and note-ons of velocity 0, program changes, controllers and
// the rest), each with the number of this piece's note-ons before it,
// so that the track's order of both can be told; and the meta events and system
// exclusive messages they read, in the track's order.
class TrackNotes
{
public:
    struct Note
    {
        std::uint64_t tick;
        std::uint32_t channelKey; // channel << 7 | key
    };
    struct Event
    {
        std::uint64_t tick;
        // The channel event as it stands (see eventWord); what it is, its readers tell
        // (isNoteOff, isProgram, isBankSelect), so that the walk spends nothing on it.
        std::uint32_t word;
        std::uint32_t notesBefore; // this piece's note-ons before it
    };
    // bits 0-6 the first data byte, 7-10 the channel, 11-14 set for a note-on, a
    // note-off, a program change and a control change, 16-23 the second data byte as
    // it stands (0 for a message of one data byte).
    static constexpr std::uint32_t eventWord(std::uint8_t status, std::uint8_t first, std::uint8_t second)
    {
        const unsigned kind = status >> 4;
        const std::uint32_t flags
            = (kind == 0x9 ? 1u : 0u) | (kind == 0x8 ? 2u : 0u) | (kind == 0xC ? 4u : 0u) | (kind == 0xB ? 8u : 0u);
        const bool twoBytes = kind != 0xC && kind != 0xD;
        return (twoBytes ? std::uint32_t { second } << 16 : 0u) | flags << 11 | std::uint32_t { status & 0x0Fu } << 7
            | (first & 0x7Fu);
    }
    // A note-off, or a note-on of velocity 0 (the note-ons that strike are notes).
    static constexpr bool isNoteOff(std::uint32_t word) { return (word >> 11 & 3) != 0; }
    static constexpr bool isProgram(std::uint32_t word) { return word >> 13 & 1; }
    // Controller 0 or 32.
    static constexpr bool isBankSelect(std::uint32_t word) { return (word >> 14 & 1) && (word & 0x5F) == 0; }
    static constexpr unsigned channelOf(std::uint32_t word) { return word >> 7 & 0x0F; }
    static constexpr std::uint8_t firstOf(std::uint32_t word) { return word & 0x7F; }
    static constexpr std::uint8_t secondOf(std::uint32_t word) { return word >> 16 & 0x7F; }
    struct Meta
    {
        std::uint64_t tick;
        std::size_t body; // where its data starts in the bytes read
        std::uint32_t length;
        std::uint8_t type; // the meta event's type, or 0xF0 for a system exclusive message
    };

    std::span<const Note> notes() const { return m_notes.items(); }
    std::span<const Event> events() const { return m_events.items(); }
    std::span<const Meta> metas() const { return { m_metas.data(), m_metas.size() }; }
    void add(std::uint64_t tick, std::uint32_t channelKey)
    {
        *m_notes.room(1) = { tick, channelKey };
        m_notes.commit(1);
    }
    void addEvent(std::uint64_t tick, std::uint32_t word)
    {
        *m_events.room(1) = { tick, word, static_cast<std::uint32_t>(m_notes.size()) };
        m_events.commit(1);
    }
    void addMeta(const Meta& meta) { m_metas.push_back(meta); }
    // Room for count more notes behind the last; commit(n) makes n of them notes.
    Note* room(std::size_t count) { return m_notes.room(count); }
    void commit(std::size_t count) { m_notes.commit(count); }
    Event* eventRoom(std::size_t count) { return m_events.room(count); }
    void commitEvents(std::size_t count) { m_events.commit(count); }
    void clear()
    {
        m_notes.clear();
        m_events.clear();
        m_metas.clear();
        next = nullptr;
        nextOffset = 0;
    }
    // The room held, in notes.
    std::size_t capacity() const { return m_notes.capacity() + m_events.capacity() * sizeof(Event) / sizeof(Note); }
    // Gives back the room (and the notes and events) when it holds more than keep notes.
    void trim(std::size_t keep)
    {
        m_notes.trim(keep);
        m_events.trim(keep * sizeof(Note) / sizeof(Event));
        if (m_metas.capacity() > keep / 4) {
            m_metas.clear();
            m_metas.shrink_to_fit();
        }
    }

    const TrackNotes* next = nullptr;
    std::uint64_t nextOffset = 0;

private:
    Room<Note> m_notes;
    Room<Event> m_events;
    std::vector<Meta> m_metas;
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
// cursors have somewhere to put them (all of them or none), with the other events of
// TrackNotes when events is set.
void parseTracks(std::span<const std::uint8_t> bytes, std::span<TrackCursor> cursors, bool events = false);

// parseTrack that also gives the other events of TrackNotes, and the same with every
// byte checked.
TrackResult parseTrackEvents(
    std::span<const std::uint8_t> bytes, std::size_t start, std::size_t limit, Damage& damage, TrackNotes& notes);
TrackResult parseTrackEventsCarefully(
    std::span<const std::uint8_t> bytes, std::size_t start, std::size_t limit, Damage& damage, TrackNotes& notes);

// measureSequence reading every track on its own, one after the other: the reference
// the paired reading is checked against.
SequenceMeasure measureSequenceTrackByTrack(std::span<const std::uint8_t> file, int tempoForSmpte);

// measureSequenceTrackByTrack with every track read by parseTrackCarefully: the
// plain walk over the events that both fast readings must agree with.
SequenceMeasure measureSequenceCarefully(std::span<const std::uint8_t> file, int tempoForSmpte);

} // namespace sdx::midi::detail
