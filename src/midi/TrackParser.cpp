#include "midi/TrackParser.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>

namespace sdx::midi::detail {
namespace {

// Data bytes of a channel message by the high nibble of its status (8 to E).
constexpr std::uint8_t kChannelDataBytes[16] = { 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 1, 1, 2, 0 };

// Bytes loaded as a number: the first byte in the lowest place.
constexpr std::uint32_t littleEndian(std::uint32_t v)
{
    if constexpr (std::endian::native == std::endian::little)
        return v;
    else
        return (v >> 24) | (v >> 8 & 0xFF00u) | (v << 8 & 0xFF0000u) | (v << 24);
}

// Two 32-bit numbers as one whose store puts the lower half first in memory.
constexpr std::uint64_t lowerHalfFirst(std::uint64_t v)
{
    if constexpr (std::endian::native == std::endian::little)
        return v;
    else
        return v >> 32 | v << 32;
}

// Channel messages, the bulk of every file, take this fast path. It runs only on a
// track that has a running status already (the careful step reads the first status)
// and only while at least eight bytes are left, so nothing in it is bounds-checked:
// the delta time comes from one four-byte load, its length from the lowest byte
// without the continuation bit, the message length from a table. A byte with the
// top bit set behind the delta time is a new status; anything else is running
// status. Only the position is carried from event to event; the delta times are
// summed digit by digit (see digits) and folded into the tick after each block of
// kBlock bytes, before the sums could overflow, and when the run ends. The run
// stops, leaving the cursor on the event, at system and meta events, at numbers of
// more than four bytes and near the end of the track.
//
// With kNotes, every event also leaves the digit sums and its channel and key in the
// lane's note buffer, the place moving on only for a note-on: no branch on the kind
// of event. The notes get their ticks when the digits are folded.
//
// With kEvents, every event takes a place with its delta time as read and its word
// (TrackNotes::eventWord), and no digits are summed: the fold decodes the delta
// times of the block (deltaOfNumber) and sums them into each event's tick, off the
// chain of positions and with one register less in each lane.
constexpr std::size_t kBlock = 1024; // at most 512 events: each takes two bytes or more

// What a lane's step needs of a status byte, looked up at each new status so that
// the step spends no branches on it: bits 0-7 the last byte of the delta time and
// the data bytes of a message with that status; 8-18 its channel << 7; 19 set for a
// note-on, 20 for a note-off, 21 for a program change, 22 for a control change, 23
// for two data bytes; 24-31 the status byte itself.
constexpr std::uint32_t statusBits(unsigned s)
{
    const std::uint32_t bytes = 1u + kChannelDataBytes[s >> 4];
    const std::uint32_t channel = (s & 0x0Fu) << 15;
    const std::uint32_t noteOn = std::uint32_t { (s & 0xF0) == 0x90 } << 19;
    const std::uint32_t noteOff = std::uint32_t { (s & 0xF0) == 0x80 } << 20;
    const std::uint32_t program = std::uint32_t { (s & 0xF0) == 0xC0 } << 21;
    const std::uint32_t control = std::uint32_t { (s & 0xF0) == 0xB0 } << 22;
    const std::uint32_t twoBytes = std::uint32_t { bytes == 3 } << 23;
    return bytes | channel | noteOn | noteOff | program | control | twoBytes | s << 24;
}

constexpr auto kStatusBits = [] {
    std::array<std::uint32_t, 256> bits {};
    for (unsigned s = 0; s < 256; ++s)
        bits[s] = statusBits(s);
    return bits;
}();

// The delta time of a number of up to four bytes as take holds it: its last byte in
// the highest place, the bytes before it below, continuation bits still set. The
// bytes are paired into two 14-bit numbers in 16-bit fields, then the first pair is
// put above the second; 32-bit steps only, so that a block's are decoded several at
// once.
constexpr std::uint32_t deltaOfNumber(std::uint32_t number)
{
    const std::uint32_t pairs = ((number & 0x007F007Fu) << 7) + (number >> 8 & 0x007F007Fu);
    return (pairs >> 16) + ((pairs & 0x3FFFu) << 14);
}

static_assert(deltaOfNumber(0x7FFFFFFFu) == 0x0FFFFFFFu); // FF FF FF 7F
static_assert(deltaOfNumber(0x00810000u) == 0x80u); // 81 00
static_assert(deltaOfNumber(0x7F000000u) == 0x7Fu); // 7F

// The ticks of digit sums (see FastLane::digits).
constexpr std::uint64_t ticksOfDigits(std::uint64_t d)
{
    return ((d & 0xFFFF) << 21) + ((d >> 16 & 0xFFFF) << 7) + ((d >> 32 & 0xFFFF) << 14) + (d >> 48);
}

static_assert(offsetof(TrackNotes::Event, notesBefore) == offsetof(TrackNotes::Event, word) + 4);

// The block's events until the block is folded. Kept apart from the lanes and handed
// to each step, so that writing an event cannot be taken for a write to a lane's
// values.
struct NoteBuffer
{
    static constexpr std::size_t kCapacity = kBlock / 2 + 8; // one per event
    std::uint64_t digits[kCapacity]; // the digit sums at each note-on, with kNotes only
    // With kEvents: each event's delta time as take holds it (see deltaOfNumber),
    // decoded when the block is folded, and its word (TrackNotes::eventWord).
    std::uint32_t deltas[kCapacity];
    std::uint32_t channelKey[kCapacity];
};

// The delta times of a lane's block from the numbers take buffered, each on its own,
// so that the compiler works on several at once.
void decodeDeltas(std::uint32_t* __restrict deltas, std::uint32_t buffered)
{
    for (std::uint32_t i = 0; i < buffered; ++i)
        deltas[i] = deltaOfNumber(deltas[i]);
}

// The events of a lane's block into its track's notes and events: the note-ons that
// strike to the notes, the rest to the events, both written every time and the place
// moved on for the one that holds it. Kept out of the lanes' loop, whose registers hold the
// lanes.
[[gnu::noinline]] std::uint64_t foldEvents(
    TrackNotes& notes, NoteBuffer& buffer, std::uint32_t buffered, std::uint64_t tick)
{
    decodeDeltas(buffer.deltas, buffered);
    TrackNotes::Note* const notesAt = notes.room(buffered);
    TrackNotes::Event* const eventsAt = notes.eventRoom(buffered);
    TrackNotes::Note* __restrict out = notesAt;
    TrackNotes::Event* __restrict events = eventsAt;
    const std::uint32_t* __restrict deltas = buffer.deltas;
    const std::uint32_t* __restrict words = buffer.channelKey;
    auto on = static_cast<std::uint32_t>(notes.notes().size());
    for (std::uint32_t i = 0; i < buffered; ++i) {
        tick += deltas[i];
        const std::uint64_t at = tick;
        const std::uint32_t word = words[i];
        const std::uint32_t isOn = (word >> 11 & 1) & ((word >> 16) != 0);
        out->tick = at;
        out->channelKey = word & 0x7FF;
        events->tick = at;
        // The word and the notes before it in one store.
        const std::uint64_t tail = lowerHalfFirst(word | std::uint64_t { on } << 32);
        std::memcpy(&events->word, &tail, sizeof tail);
        on += isOn;
        out += isOn;
        events += 1 - isOn;
    }
    notes.commit(static_cast<std::size_t>(out - notesAt));
    notes.commitEvents(static_cast<std::size_t>(events - eventsAt));
    return tick;
}

template <bool kNotes, bool kEvents> struct FastLane
{
    FastLane() = default;
    explicit FastLane(const TrackCursor& c) { begin(c); }

    void begin(const TrackCursor& c)
    {
        pos = c.pos;
        start = c.pos;
        end = c.pos;
        limit = c.limit;
        join = c.join;
        tick = c.tick;
        digits = 0;
        notes = c.notes;
        status = kStatusBits[c.running];
    }
    std::size_t pos = 0;
    std::size_t start = 0;
    std::size_t end = 0; // events starting before end are in the block, all their bytes in the track
    std::size_t limit = 0;
    std::size_t join = 0;
    std::uint64_t tick = 0;
    // The digits of the delta times summed in four 16-bit fields, weights 2^21, 2^7,
    // 2^14 and 1 from the lowest field up; at most 512 x 127 each. Not with kEvents.
    std::uint64_t digits = 0;
    TrackNotes* notes = nullptr;
    // The running status as kStatusBits gives it, and the events buffered from bit
    // 32 up, in one number so that each lane takes few registers.
    std::uint64_t status = 0;

    void newStatus(std::uint8_t s) { status = (status & ~std::uint64_t { 0xFFFFFFFF }) | kStatusBits[s]; }
    std::uint8_t running() const { return static_cast<std::uint8_t>(status >> 24); }
    std::uint32_t buffered() const { return static_cast<std::uint32_t>(status >> 32); }

    // The largest step of take: a delta time of four bytes, a status, two data bytes.
    static constexpr std::size_t kLongestStep = 7;

    // One channel message; false (and nothing changed) for anything else.
    inline bool step(const std::uint8_t* data, NoteBuffer* buffer)
    {
        if (pos >= end) [[unlikely]] {
            if (!nextBlock(buffer))
                return false;
        }
        return take(data, buffer);
    }

    // How many steps are sure to start inside the block: take may then run without
    // looking at its end.
    std::size_t safeSteps() const { return pos < end ? (end - pos) / kLongestStep : 0; }

    // step for an event that starts inside the block.
    inline bool take(const std::uint8_t* data, NoteBuffer* buffer)
    {
        const std::uint8_t* p = data + pos;
        std::uint32_t word;
        std::memcpy(&word, p, 4);
        word = littleEndian(word);
        const std::uint32_t stops = ~word & 0x80808080u; // bytes that end the number
        if (stops == 0) [[unlikely]]
            return false;
        const unsigned top = static_cast<unsigned>(std::countr_zero(stops)); // 7, 15, 23 or 31
        const std::size_t more = top >> 3; // bytes of the number before its last
        const std::uint8_t first = p[more + 1];
        if (first & 0x80) [[unlikely]] {
            if (first >= 0xF0)
                return false;
            newStatus(first);
            ++pos;
        }
        [[maybe_unused]] const std::size_t dataAt = pos + more + 1;
        pos += more + (status & 0xFF); // at most 7 bytes on
        // The delta time's digits, last one in the highest byte, spread to 16-bit
        // fields (top ^ 31 is 31 - top).
        const std::uint32_t number = word << (top ^ 31u);
        // With kEvents the buffer holds each delta time, summed when it is folded.
        if constexpr (!kEvents)
            digits += (std::uint64_t { number & 0x7F7F7F7Fu } * 0x1000001u) & 0x00FF00FF00FF00FFu;
        if constexpr (kEvents) {
            // Every channel event takes a place, with its kind bits, channel and both
            // bytes behind it as they stand: what it is, is worked out when the
            // block is folded, away from the chain of positions.
            const std::size_t at = status >> 32;
            buffer->deltas[at] = number; // decoded when folded
            const std::uint32_t second = data[dataAt + 1] & (0u - static_cast<std::uint32_t>(status >> 23 & 1));
            buffer->channelKey[at]
                = static_cast<std::uint32_t>(status >> 8 & 0x7F80) | (data[dataAt] & 0x7Fu) | second << 16;
            status += std::uint64_t { 1 } << 32;
        } else if constexpr (kNotes) {
            // Both data bytes are inside the track: the event starts eight bytes or
            // more before its end.
            const std::uint8_t key = data[dataAt];
            const std::uint8_t velocity = data[dataAt + 1];
            const std::size_t at = status >> 32;
            buffer->digits[at] = digits;
            buffer->channelKey[at] = static_cast<std::uint32_t>(status >> 8 & 0x7FF) | (key & 0x7Fu);
            status += std::uint64_t { (status >> 19) & (velocity != 0) } << 32;
        }
        return true;
    }

    // Folds the digit sums into the tick and starts the next block where the lane
    // stands (never failing while it is still inside the current one); false when
    // the track has no running status yet, fewer than eight bytes are left or the
    // join is reached.
    bool nextBlock(NoteBuffer* buffer)
    {
        if (!running() || limit <= pos || limit - pos < 8 || pos >= join)
            return false;
        foldDigits(buffer);
        end = std::min({ limit - 7, pos + kBlock, join });
        return true;
    }

    static std::uint64_t ticksOf(std::uint64_t d) { return ticksOfDigits(d); }

    void foldDigits([[maybe_unused]] NoteBuffer* buffer)
    {
        if constexpr (kEvents) {
            // The note-ons to the notes, the rest to the events, both written every
            // time and the place moved on for the one that holds it.
            tick = foldEvents(*notes, *buffer, buffered(), tick);
            status &= 0xFFFFFFFF;
        } else if constexpr (kNotes) {
            const std::uint32_t buffered = this->buffered();
            TrackNotes::Note* out = notes->room(buffered);
            for (std::uint32_t i = 0; i < buffered; ++i)
                out[i] = { tick + ticksOf(buffer->digits[i]), buffer->channelKey[i] };
            notes->commit(buffered);
            status &= 0xFFFFFFFF;
        }
        if constexpr (!kEvents) {
            tick += ticksOf(digits);
            digits = 0;
        }
    }

    void storeTo(TrackCursor& c, NoteBuffer* buffer)
    {
        if (pos == start)
            return;
        foldDigits(buffer);
        c.pos = pos;
        c.tick = tick;
        c.running = running();
        c.result.lastTick = tick;
        c.result.stop = pos;
    }
};

// The meta events the music details read: track and instrument names, lyrics,
// markers, tempo and time signature changes.
constexpr bool wantedMeta(std::uint8_t type)
{
    return (type >= 0x03 && type <= 0x06) || type == 0x51 || type == 0x58;
}

// One event, every byte checked. Sets done at the End of Track event, the limit or
// the first damage.
template <bool kNotes, bool kEvents> void carefulStep(const std::uint8_t* data, TrackCursor& c)
{
    if (c.pos >= c.limit) {
        c.done = true;
        return;
    }
    auto readNumber = [&](std::uint32_t& value) -> bool {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (c.pos >= c.limit) {
                c.damage.note(SequenceError::TruncatedEvent, c.pos);
                return false;
            }
            const std::uint8_t b = data[c.pos++];
            value = value << 7 | (b & 0x7Fu);
            if (!(b & 0x80))
                return true;
        }
        c.damage.note(SequenceError::BadVariableLength, c.pos);
        return false;
    };
    auto stop = [&c]() { c.done = true; };

    std::uint32_t delta = 0;
    if (!readNumber(delta))
        return stop();
    if (c.pos >= c.limit) {
        c.damage.note(SequenceError::TruncatedEvent, c.pos);
        return stop();
    }
    std::uint8_t status = data[c.pos];
    if (status & 0x80) {
        ++c.pos;
        if (status < 0xF0)
            c.running = status;
    } else if (c.running) {
        status = c.running;
    } else {
        c.damage.note(SequenceError::DataWithoutStatus, c.pos);
        return stop();
    }

    std::uint64_t skip = kChannelDataBytes[status >> 4];
    bool endOfTrack = false;
    [[maybe_unused]] std::uint8_t metaType = 0;
    if (status == 0xF0 || status == 0xF7) {
        std::uint32_t length = 0;
        if (!readNumber(length))
            return stop();
        skip = length;
    } else if (status == 0xFF) {
        if (c.pos >= c.limit) {
            c.damage.note(SequenceError::TruncatedEvent, c.pos);
            return stop();
        }
        const std::uint8_t type = data[c.pos++];
        std::uint32_t length = 0;
        if (!readNumber(length))
            return stop();
        skip = length;
        endOfTrack = type == 0x2F;
        metaType = type;
    } else if (status >= 0xF0) {
        skip = (status == 0xF2) ? 2 : (status == 0xF1 || status == 0xF3) ? 1 : 0;
    }
    if (skip > c.limit - c.pos) {
        c.damage.note(SequenceError::TruncatedEvent, c.pos);
        return stop();
    }
    if constexpr (kEvents) {
        const std::uint64_t at = c.tick + delta;
        const unsigned kind = status >> 4;
        if (kind == 0x9 && data[c.pos + 1] != 0)
            c.notes->add(at, std::uint32_t { status & 0x0Fu } << 7 | (data[c.pos] & 0x7Fu));
        else if (status < 0xF0)
            c.notes->addEvent(at, TrackNotes::eventWord(status, data[c.pos], skip == 2 ? data[c.pos + 1] : 0));
        else if (status == 0xF0 || (status == 0xFF && wantedMeta(metaType)))
            c.notes->addMeta(
                { at, c.pos, static_cast<std::uint32_t>(skip), status == 0xF0 ? std::uint8_t { 0xF0 } : metaType });
    } else if constexpr (kNotes) {
        if ((status & 0xF0) == 0x90 && data[c.pos + 1] != 0)
            c.notes->add(c.tick + delta, std::uint32_t { status & 0x0Fu } << 7 | (data[c.pos] & 0x7Fu));
    }
    c.pos += static_cast<std::size_t>(skip);
    c.tick += delta;
    c.result.lastTick = c.tick;
    c.result.stop = c.pos;
    if (endOfTrack) {
        c.result.endOfTrack = true;
        stop();
    }
}

// Runs the fast path as far as it goes, then one careful step.
template <bool kNotes, bool kEvents> void advance(const std::uint8_t* data, TrackCursor& c)
{
    NoteBuffer buffer; // unused without kNotes
    FastLane<kNotes, kEvents> lane(c);
    while (lane.step(data, &buffer)) { }
    lane.storeTo(c, &buffer);
    if (c.pos < c.join)
        carefulStep<kNotes, kEvents>(data, c);
}

// Several tracks side by side until one of them needs a careful step: the lanes take
// an event each in turn, and the first lane whose fast step fails stops them all.
// Between the checks of the block ends they run for as many rounds as every lane
// is sure to stay inside its block, unrolled over the lanes so that the positions and
// digit sums stay in registers.
template <bool kNotes, bool kEvents, std::size_t N>
void advanceTogether(const std::uint8_t* data, TrackCursor* const (&cursors)[N])
{
    FastLane<kNotes, kEvents> lanes[N];
    for (std::size_t i = 0; i < N; ++i)
        lanes[i].begin(*cursors[i]);
    NoteBuffer buffers[kNotes ? N : 1]; // unused without kNotes
    auto buffer = [&](std::size_t i) { return &buffers[kNotes ? i : 0]; };
    std::size_t stopped = N;
    auto rounds = [&]<std::size_t... I>(std::index_sequence<I...>, std::size_t count)
    {
        for (; count > 0; --count)
            if (!((lanes[I].take(data, buffer(I)) || (stopped = I, false)) && ...))
                return;
    };
    auto checkedRound = [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        (void)((lanes[I].step(data, buffer(I)) || (stopped = I, false)) && ...);
    };
    while (stopped == N) {
        // Every lane starts a new block where it stands, so that the rounds are as
        // many as the block allows, not only what is left of it.
        std::size_t safe = static_cast<std::size_t>(-1);
        for (std::size_t i = 0; i < N && stopped == N; ++i) {
            if (lanes[i].nextBlock(buffer(i)))
                safe = std::min(safe, lanes[i].safeSteps());
            else
                stopped = i;
        }
        if (stopped != N)
            break;
        if (safe > 0)
            rounds(std::make_index_sequence<N> {}, safe);
        else
            checkedRound(std::make_index_sequence<N> {});
    }
    for (std::size_t i = 0; i < N; ++i)
        lanes[i].storeTo(*cursors[i], buffer(i));
    if (cursors[stopped]->pos < cursors[stopped]->join)
        carefulStep<kNotes, kEvents>(data, *cursors[stopped]);
}

} // namespace

TrackResult parseTrack(
    std::span<const std::uint8_t> bytes, std::size_t start, std::size_t limit, Damage& damage, TrackNotes* notes)
{
    TrackCursor c(start, limit);
    c.notes = notes;
    while (!c.done) {
        if (notes)
            advance<true, false>(bytes.data(), c);
        else
            advance<false, false>(bytes.data(), c);
    }
    damage.note(c.damage);
    return c.result;
}

TrackResult parseTrackCarefully(
    std::span<const std::uint8_t> bytes, std::size_t start, std::size_t limit, Damage& damage, TrackNotes* notes)
{
    TrackCursor c(start, limit);
    c.notes = notes;
    while (!c.done) {
        if (notes)
            carefulStep<true, false>(bytes.data(), c);
        else
            carefulStep<false, false>(bytes.data(), c);
    }
    damage.note(c.damage);
    return c.result;
}

TrackResult parseTrackEvents(
    std::span<const std::uint8_t> bytes, std::size_t start, std::size_t limit, Damage& damage, TrackNotes& notes)
{
    TrackCursor c(start, limit);
    c.notes = &notes;
    while (!c.done)
        advance<true, true>(bytes.data(), c);
    damage.note(c.damage);
    return c.result;
}

TrackResult parseTrackEventsCarefully(
    std::span<const std::uint8_t> bytes, std::size_t start, std::size_t limit, Damage& damage, TrackNotes& notes)
{
    TrackCursor c(start, limit);
    c.notes = &notes;
    while (!c.done)
        carefulStep<true, true>(bytes.data(), c);
    damage.note(c.damage);
    return c.result;
}

namespace {

constexpr std::size_t kLanes = 4;
// The room for notes a piece read ahead keeps from file to file (4 MB).
constexpr std::size_t kKeptNotes = std::size_t { 1 } << 18;
constexpr std::size_t kNoJoin = static_cast<std::size_t>(-1);

// The second half of a long track, read ahead.
struct Tail
{
    TrackCursor cursor { 0, 0 };
    TrackCursor* head = nullptr;
    std::uint8_t running = 0; // assumed at the join
    bool live = false;
};

// Splits a long track into parts + 1 pieces: reads its first events carefully (its
// statuses), then looks behind each split point for a byte with the top bit set after
// one without, the likely start of a longer delta time (or a status byte, in which
// case the pieces will not meet). Each piece joins the one before. Gives the number
// of tails made.
template <bool kNotes, bool kEvents>
std::size_t splitTrack(
    const std::uint8_t* data, TrackCursor& head, Tail* tails, TrackNotes* tailNotes, std::size_t parts)
{
    constexpr std::size_t kFirstEvents = 64;
    constexpr std::size_t kSearch = 256;
    const std::size_t start = head.pos;
    while (!head.done && head.pos < start + kFirstEvents)
        carefulStep<kNotes, kEvents>(data, head);
    if (head.done || !head.running || head.limit - head.pos < 2 * (parts + 1) * kSearch)
        return 0;
    const std::size_t from = head.pos;
    const std::size_t length = head.limit - from;
    TrackCursor* before = &head;
    std::size_t made = 0;
    for (std::size_t part = 1; part <= parts; ++part) {
        const std::size_t point = from + length / (parts + 1) * part;
        for (std::size_t at = point; at < point + kSearch; ++at) {
            if (data[at] >= 0x80 && data[at - 1] < 0x80) {
                Tail& tail = tails[made++];
                tail.cursor = TrackCursor(at, head.limit);
                tail.cursor.running = head.running;
                if constexpr (kNotes) {
                    tailNotes[made - 1].trim(kKeptNotes); // of a very long track before
                    tailNotes[made - 1].clear();
                    tail.cursor.notes = &tailNotes[made - 1];
                }
                tail.head = before;
                tail.running = head.running;
                tail.live = true;
                before->join = at;
                before = &tail.cursor;
                break;
            }
        }
    }
    return made;
}

// A piece read ahead that the one before meets exactly: its note-ons come after
// those of that one, at the tick where they meet.
void takeOnNotes(TrackCursor& head, const TrackCursor& tail)
{
    if (!head.notes)
        return;
    head.notes->next = tail.notes;
    head.notes->nextOffset = head.tick;
}

template <bool kNotes, bool kEvents>
void parseTracksWith(std::span<const std::uint8_t> bytes, std::span<TrackCursor> cursors)
{
    // Up to kLanes tracks at once; a lane whose track is done or has reached its join
    // takes the next one.
    constexpr std::size_t kLongTrack = 4096;
    const std::uint8_t* data = bytes.data();

    Tail tails[kLanes - 1];
    // Kept from file to file, so that their room is found once.
    thread_local TrackNotes tailNotes[kLanes - 1];
    std::size_t tailCount = 0;
    std::size_t longTracks = 0;
    for (const TrackCursor& c : cursors)
        longTracks += c.limit - c.pos >= kLongTrack ? 1 : 0;
    // The long tracks fill the lanes round by round; the last ones, which would leave
    // lanes empty, are split, as many as there are lanes left over.
    const std::size_t spare = longTracks % kLanes == 0 ? 0 : kLanes - longTracks % kLanes;
    // A single long track is split into as many pieces as there are lanes.
    const std::size_t partsEach = spare == 0 ? 0 : spare / std::min(spare, longTracks);
    for (std::size_t i = cursors.size(); i-- > 0 && tailCount < spare;) {
        TrackCursor& c = cursors[i];
        if (c.limit - c.pos >= kLongTrack)
            tailCount += splitTrack<kNotes, kEvents>(
                data, c, tails + tailCount, tailNotes + tailCount, std::min(partsEach, spare - tailCount));
    }

    std::size_t next = 0;
    std::size_t nextTail = 0;
    TrackCursor* again[kLanes - 1] = {}; // heads whose tail was dropped
    std::size_t againCount = 0;
    auto take = [&]() -> TrackCursor* {
        if (againCount > 0)
            return again[--againCount];
        if (next < cursors.size())
            return &cursors[next++];
        if (nextTail < tailCount)
            return &tails[nextTail++].cursor;
        return nullptr;
    };
    auto active = [](const TrackCursor* c) { return !c->done && c->pos < c->join; };

    TrackCursor* lanes[kLanes] = {};
    std::size_t used = 0;
    for (;;) {
        // A head at its join takes on its tail's reading if the two meet exactly, and
        // reads on itself otherwise.
        // Later pieces first: a piece that takes on the one behind it is then done when
        // the one before it looks at it.
        bool live = false;
        for (std::size_t i = tailCount; i-- > 0;) {
            Tail& t = tails[i];
            TrackCursor& h = *t.head;
            if (!t.live || (!h.done && h.pos < h.join))
                continue;
            if (!h.done && h.pos == h.join && h.running == t.running) {
                if (!t.cursor.done)
                    continue;
                takeOnNotes(h, t.cursor);
                h.result.lastTick = h.tick + t.cursor.result.lastTick;
                h.result.stop = t.cursor.result.stop;
                h.result.endOfTrack = t.cursor.result.endOfTrack;
                h.damage = t.cursor.damage;
                h.done = true;
            } else {
                t.cursor.done = true;
                h.join = kNoJoin;
                if (!h.done)
                    again[againCount++] = &h;
            }
            t.live = false;
        }
        for (std::size_t i = 0; i < tailCount; ++i)
            live = live || tails[i].live;
        // Finished or waiting cursors leave their lanes, waiting ones fill them.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < used; ++i)
            if (active(lanes[i]))
                lanes[kept++] = lanes[i];
        used = kept;
        while (used < kLanes) {
            TrackCursor* c = take();
            if (!c)
                break;
            // A head whose tail was dropped may still hold its lane (it read on
            // once its join was lifted): one lane per cursor, or its note-ons count
            // twice.
            if (active(c) && std::find(lanes, lanes + used, c) == lanes + used)
                lanes[used++] = c;
        }
        switch (used) {
        case 0:
            if (live)
                break; // a piece to take on or to drop in the next round
            return;
        case 1:
            advance<kNotes, kEvents>(data, *lanes[0]);
            break;
        case 2: {
            TrackCursor* const two[2] = { lanes[0], lanes[1] };
            advanceTogether<kNotes, kEvents>(data, two);
            break;
        }
        case 3: {
            TrackCursor* const three[3] = { lanes[0], lanes[1], lanes[2] };
            advanceTogether<kNotes, kEvents>(data, three);
            break;
        }
        default: {
            TrackCursor* const four[4] = { lanes[0], lanes[1], lanes[2], lanes[3] };
            advanceTogether<kNotes, kEvents>(data, four);
            break;
        }
        }
    }
}

} // namespace

void parseTracks(std::span<const std::uint8_t> bytes, std::span<TrackCursor> cursors, bool events)
{
    if (!cursors.empty() && cursors.front().notes && events)
        parseTracksWith<true, true>(bytes, cursors);
    else if (!cursors.empty() && cursors.front().notes)
        parseTracksWith<true, false>(bytes, cursors);
    else
        parseTracksWith<false, false>(bytes, cursors);
}

} // namespace sdx::midi::detail
