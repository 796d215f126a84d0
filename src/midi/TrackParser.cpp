#include "midi/TrackParser.h"

#include <bit>

namespace sdx::midi::detail {
namespace {

// Data bytes of a channel message by the high nibble of its status (8 to E).
constexpr std::uint8_t kChannelDataBytes[16] = { 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 1, 1, 2, 0 };

// Channel messages, the bulk of every file, take this fast path: with at least eight
// bytes left, the delta time is decoded from one four-byte load without branching on
// its length, and the message length comes from a table. The cursor is held in
// registers meanwhile. The run stops, leaving the cursor on the event, at anything
// else (system and meta events, the last bytes of a track, damage).
struct FastLane
{
    FastLane() = default;
    explicit FastLane(const TrackCursor& c)
        : pos(c.pos)
        , limit(c.limit)
        , tick(c.tick)
        , running(c.running)
    {
    }
    std::size_t pos = 0;
    std::size_t limit = 0;
    std::uint64_t tick = 0;
    std::uint8_t running = 0;
    bool moved = false;

    // One channel message; false (and nothing changed) for anything else.
    inline bool step(const std::uint8_t* data)
    {
        if (limit - pos < 8)
            return false;
        const std::uint8_t* p = data + pos;
        const std::uint32_t word = std::uint32_t { p[0] } | std::uint32_t { p[1] } << 8 | std::uint32_t { p[2] } << 16
            | std::uint32_t { p[3] } << 24;
        const std::uint32_t stops = ~word & 0x80808080u; // bytes that end the number
        if (stops == 0)
            return false;
        const unsigned length = static_cast<unsigned>(std::countr_zero(stops)) / 8 + 1;
        const std::uint8_t first = p[length];
        if (first >= 0xF0 || (first < 0x80 && !running))
            return false;
        const std::uint32_t all
            = (word & 0x7Fu) << 21 | (word >> 8 & 0x7Fu) << 14 | (word >> 16 & 0x7Fu) << 7 | (word >> 24 & 0x7Fu);
        std::size_t at = pos + length;
        if (first & 0x80) {
            running = first;
            ++at;
        }
        pos = at + kChannelDataBytes[running >> 4]; // at most 7 bytes on
        tick += all >> (7 * (4 - length));
        moved = true;
        return true;
    }

    void storeTo(TrackCursor& c) const
    {
        if (!moved)
            return;
        c.pos = pos;
        c.tick = tick;
        c.running = running;
        c.result.lastTick = tick;
        c.result.stop = pos;
    }
};

// One event, every byte checked. Sets done at the End of Track event, the limit or
// the first damage.
void carefulStep(const std::uint8_t* data, TrackCursor& c)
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
    } else if (status >= 0xF0) {
        skip = (status == 0xF2) ? 2 : (status == 0xF1 || status == 0xF3) ? 1 : 0;
    }
    if (skip > c.limit - c.pos) {
        c.damage.note(SequenceError::TruncatedEvent, c.pos);
        return stop();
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
void advance(const std::uint8_t* data, TrackCursor& c)
{
    FastLane lane(c);
    while (lane.step(data)) { }
    lane.storeTo(c);
    carefulStep(data, c);
}

// Several tracks side by side until one of them needs a careful step.
template <std::size_t N> void advanceTogether(const std::uint8_t* data, TrackCursor* const (&cursors)[N])
{
    FastLane lanes[N] = {};
    for (std::size_t i = 0; i < N; ++i)
        lanes[i] = FastLane(*cursors[i]);
    bool go[N];
    bool all = true;
    while (all) {
        for (std::size_t i = 0; i < N; ++i)
            go[i] = lanes[i].step(data);
        for (std::size_t i = 0; i < N; ++i)
            all = all && go[i];
    }
    for (std::size_t i = 0; i < N; ++i) {
        lanes[i].storeTo(*cursors[i]);
        if (!go[i])
            carefulStep(data, *cursors[i]);
    }
}

} // namespace

TrackResult parseTrack(std::span<const std::uint8_t> bytes, std::size_t start, std::size_t limit, Damage& damage)
{
    TrackCursor c(start, limit);
    while (!c.done)
        advance(bytes.data(), c);
    damage.note(c.damage);
    return c.result;
}

void parseTracks(std::span<const std::uint8_t> bytes, std::span<TrackCursor> cursors)
{
    // Two lanes (more gave nothing measurable); a lane whose track is done takes the
    // next one.
    const std::uint8_t* data = bytes.data();
    std::size_t next = 0;
    auto take = [&]() { return next < cursors.size() ? &cursors[next++] : nullptr; };
    TrackCursor* a = take();
    TrackCursor* b = take();
    while (a && b) {
        TrackCursor* const two[2] = { a, b };
        advanceTogether(data, two);
        if (a->done)
            a = take();
        if (b->done)
            b = take();
    }
    for (TrackCursor* c : { a, b })
        while (c && !c->done)
            advance(data, *c);
}

} // namespace sdx::midi::detail
