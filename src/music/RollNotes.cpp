#include "music/RollNotes.h"

#include "midi/ChunkBytes.h"
#include "midi/FileEvents.h"
#include "midi/TrackParser.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace sdx::music {
namespace {

using midi::detail::be16;
using midi::detail::be32;
using midi::detail::chunkIdAt;
using midi::detail::idAt;
using midi::detail::TrackChunkFinder;
using Bytes = std::span<const std::uint8_t>;

constexpr std::uint8_t kChannelDataBytes[16] = { 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 1, 1, 2, 0 };

// A tempo or time signature event with its place among all tracks (tick, then file
// position), so that the tracks' events merge in the order the details use.
struct MetaAt
{
    std::uint64_t tick;
    std::size_t pos;
    std::uint32_t value; // microseconds per quarter, or numerator << 8 | power of the denominator
};

struct Work
{
    std::vector<RollNote> notes; // ticks only until the tempo map is known
    std::vector<MetaAt> tempos;
    std::vector<MetaAt> metres;
    std::uint64_t lastTick = 0;
    // The notes of the track being read still sounding per channel and key, oldest
    // first from head on (indexes into notes); kept from track to track, the slots a
    // track touched cleared after it.
    std::vector<std::vector<std::size_t>> open = std::vector<std::vector<std::size_t>>(16 * 128);
    std::vector<std::size_t> head = std::vector<std::size_t>(16 * 128);
    std::vector<std::uint16_t> touched;

    struct Mark
    {
        std::size_t notes, tempos, metres;
    };
    Mark mark() const { return { notes.size(), tempos.size(), metres.size() }; }
    // Ready for the next file; the open slots are clear after every track already.
    void restart()
    {
        notes.clear();
        tempos.clear();
        metres.clear();
        lastTick = 0;
    }
    void rollBack(const Mark& m)
    {
        notes.resize(m.notes);
        tempos.resize(m.tempos);
        metres.resize(m.metres);
    }
};

struct TrackRead
{
    std::uint64_t lastTick = 0;
    std::size_t stop = 0;
    bool endOfTrack = false;
};

// One track from start to limit, to its End of Track event, its limit or the first
// damage; ticks start at offset (format 2).
TrackRead readTrack(Bytes smf, std::size_t start, std::size_t limit, std::uint64_t offset, Work& w)
{
    std::size_t pos = start;
    std::uint64_t tick = offset;
    std::uint8_t running = 0;
    TrackRead r;
    r.stop = start;
    r.lastTick = offset;
    std::vector<std::vector<std::size_t>>& open = w.open;
    std::vector<std::size_t>& head = w.head;
    std::vector<std::uint16_t>& touched = w.touched;
    auto readNumber = [&](std::uint32_t& value) -> bool {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (pos >= limit)
                return false;
            const std::uint8_t b = smf[pos++];
            value = value << 7 | (b & 0x7Fu);
            if (!(b & 0x80))
                return true;
        }
        return false;
    };

    while (pos < limit) {
        std::uint32_t delta = 0;
        if (!readNumber(delta) || pos >= limit)
            break;
        std::uint8_t status = smf[pos];
        if (status & 0x80) {
            ++pos;
            if (status < 0xF0)
                running = status;
        } else if (running) {
            status = running;
        } else {
            break;
        }
        const std::size_t eventAt = pos;
        tick += delta;

        if (status < 0xF0) {
            const std::size_t size = kChannelDataBytes[status >> 4];
            if (size > limit - pos)
                break;
            pos += size;
            const unsigned channel = status & 0x0Fu;
            const std::uint8_t key = smf[eventAt] & 0x7F;
            const unsigned slot = channel << 7 | key;
            const unsigned kind = status >> 4;
            if (kind == 0x9 && smf[eventAt + 1] != 0) {
                if (open[slot].empty())
                    touched.push_back(static_cast<std::uint16_t>(slot));
                open[slot].push_back(w.notes.size());
                RollNote n;
                n.startTick = tick;
                n.endTick = tick;
                n.channel = static_cast<std::uint8_t>(channel);
                n.key = key;
                n.velocity = static_cast<std::uint8_t>(std::max(1, smf[eventAt + 1] & 0x7F));
                w.notes.push_back(n);
            } else if (kind == 0x9 || kind == 0x8) {
                if (head[slot] < open[slot].size())
                    w.notes[open[slot][head[slot]++]].endTick = tick;
            }
        } else if (status == 0xF0 || status == 0xF7) {
            std::uint32_t length = 0;
            if (!readNumber(length) || length > limit - pos)
                break;
            pos += length;
        } else if (status == 0xFF) {
            if (pos >= limit)
                break;
            const std::uint8_t type = smf[pos++];
            std::uint32_t length = 0;
            if (!readNumber(length) || length > limit - pos)
                break;
            const Bytes body = smf.subspan(pos, length);
            pos += length;
            if (type == 0x51 && length >= 3) {
                const std::uint32_t micros = std::uint32_t { body[0] } << 16 | std::uint32_t { body[1] } << 8 | body[2];
                if (micros > 0) // a tempo of 0 would stop time: players pass over it
                    w.tempos.push_back({ tick, eventAt, micros });
            } else if (type == 0x58 && length >= 2 && body[0] > 0 && body[1] <= 7) {
                w.metres.push_back({ tick, eventAt, std::uint32_t { body[0] } << 8 | body[1] });
            } else if (type == 0x2F) {
                r.endOfTrack = true;
            }
        } else {
            const std::size_t size = (status == 0xF2) ? 2 : (status == 0xF1 || status == 0xF3) ? 1 : 0;
            if (size > limit - pos)
                break;
            pos += size;
        }
        r.lastTick = tick;
        r.stop = pos;
        if (r.endOfTrack)
            break;
    }

    // Notes never ended sound to the end of the track.
    for (const std::uint16_t slot : touched) {
        for (std::size_t i = head[slot]; i < open[slot].size(); ++i)
            w.notes[open[slot][i]].endTick = r.lastTick;
        open[slot].clear();
        head[slot] = 0;
    }
    touched.clear();
    w.lastTick = std::max(w.lastTick, r.lastTick);
    return r;
}

// The tracks as the music details read them: alien chunks and junk passed over, a
// chunk length too short read on to the End of Track event (at most to the next track
// chunk), one too long or a cut track read to where the bytes end. The header's
// division, or nothing without a valid header.
std::optional<std::uint16_t> readTracks(Bytes file, Work& w)
{
    std::size_t base = 0;
    const std::optional<Bytes> found = midi::detail::standardFileOf(file, base);
    if (!found)
        return std::nullopt;
    const Bytes smf = *found;
    if (!idAt(smf, 0, "MThd") || smf.size() < 14 || be32(smf, 4) < 6 || be16(smf, 12) == 0)
        return std::nullopt;
    const int format = be16(smf, 8);
    const int declaredTracks = be16(smf, 10);
    std::size_t pos = 8 + static_cast<std::size_t>(std::min<std::uint32_t>(be32(smf, 4), 0x7FFFFFFF));
    if (!chunkIdAt(smf, pos) && chunkIdAt(smf, 14))
        pos = 14;

    TrackChunkFinder findTrackChunk(smf);
    std::uint64_t offset = 0;
    int tracksRead = 0;
    while (tracksRead < declaredTracks && pos + 8 <= smf.size()) {
        if (!idAt(smf, pos, "MTrk")) {
            const std::uint64_t next = std::uint64_t { pos } + 8 + be32(smf, pos + 4);
            if (chunkIdAt(smf, pos) && next == smf.size())
                pos = smf.size();
            else if (chunkIdAt(smf, pos) && next < smf.size() && chunkIdAt(smf, static_cast<std::size_t>(next)))
                pos = static_cast<std::size_t>(next);
            else
                pos = findTrackChunk.from(pos + 1);
            continue;
        }
        const std::size_t start = pos + 8;
        const std::uint64_t declaredEnd = std::uint64_t { start } + be32(smf, pos + 4);
        const bool endLooksRight = declaredEnd == smf.size()
            || (declaredEnd < smf.size() && chunkIdAt(smf, static_cast<std::size_t>(declaredEnd)));
        TrackRead track;
        std::size_t next;
        if (declaredEnd <= smf.size()) {
            const Work::Mark before = w.mark();
            const std::uint64_t lastBefore = w.lastTick;
            track = readTrack(smf, start, static_cast<std::size_t>(declaredEnd), offset, w);
            if (!track.endOfTrack && !endLooksRight) {
                const std::size_t limit = findTrackChunk.from(static_cast<std::size_t>(declaredEnd));
                w.rollBack(before);
                w.lastTick = lastBefore;
                const TrackRead longer = readTrack(smf, start, limit, offset, w);
                if (longer.endOfTrack) {
                    track = longer;
                } else {
                    w.rollBack(before);
                    w.lastTick = lastBefore;
                    track = readTrack(smf, start, static_cast<std::size_t>(declaredEnd), offset, w);
                }
            }
            next = endLooksRight || !track.endOfTrack ? static_cast<std::size_t>(declaredEnd) : track.stop;
        } else {
            track = readTrack(smf, start, smf.size(), offset, w);
            next = track.endOfTrack ? track.stop : smf.size();
        }
        ++tracksRead;
        if (format == 2)
            offset = track.lastTick;
        pos = next;
        if (tracksRead < declaredTracks && pos < smf.size() && !chunkIdAt(smf, pos))
            pos = findTrackChunk.from(pos);
    }
    return be16(smf, 12);
}

bool earlier(const MetaAt& a, const MetaAt& b)
{
    return a.tick != b.tick ? a.tick < b.tick : a.pos < b.pos;
}

// Tick to seconds over the tempo map; the map's first point is at tick 0.
double secondsOver(const std::vector<TempoPoint>& map, double ticksPerQuarter, bool smpte, std::uint64_t tick)
{
    if (smpte)
        return static_cast<double>(tick) / ticksPerQuarter;
    auto it = std::upper_bound(
        map.begin(), map.end(), tick, [](std::uint64_t t, const TempoPoint& p) { return t < p.tick; });
    const TempoPoint& p = *(it - 1);
    return p.seconds + static_cast<double>(tick - p.tick) * p.microsPerQuarter / 1e6 / ticksPerQuarter;
}

void buildTempoMap(Work& w, RollNotes& roll)
{
    std::stable_sort(w.tempos.begin(), w.tempos.end(), earlier);
    roll.tempo.push_back({ 0, 0.0, 500000 });
    if (roll.smpte)
        return;
    for (const MetaAt& t : w.tempos) {
        TempoPoint& last = roll.tempo.back();
        if (t.tick == last.tick) {
            last.microsPerQuarter = t.value; // the later of one tick counts
            continue;
        }
        const double seconds = last.seconds
            + static_cast<double>(t.tick - last.tick) * last.microsPerQuarter / 1e6 / roll.ticksPerQuarter;
        roll.tempo.push_back({ t.tick, seconds, t.value });
    }
}

void buildBars(Work& w, RollNotes& roll)
{
    std::stable_sort(w.metres.begin(), w.metres.end(), earlier);
    // SMPTE files have no quarter of their own: their bars are counted at 120 beats a
    // minute, as the sequence length counts their time.
    const double quarter = roll.smpte ? roll.ticksPerQuarter / 2 : roll.ticksPerQuarter;
    std::uint32_t numerator = 4;
    std::uint32_t power = 2;
    std::size_t nextMetre = 0;
    double tick = 0;
    std::uint32_t bar = 1;
    const double end = static_cast<double>(roll.lengthTicks);
    while (roll.bars.size() < kMaxBarLines && (tick < end || roll.bars.empty())) {
        // A time signature takes effect where it stands; one inside a bar starts a new bar.
        while (nextMetre < w.metres.size() && static_cast<double>(w.metres[nextMetre].tick) <= tick + 0.5) {
            numerator = w.metres[nextMetre].value >> 8;
            power = w.metres[nextMetre].value & 0xFF;
            ++nextMetre;
        }
        const auto at = static_cast<std::uint64_t>(std::llround(tick));
        roll.bars.push_back({ roll.secondsAt(at), at, bar++ });
        double next = tick + quarter * 4.0 * numerator / static_cast<double>(1u << power);
        if (nextMetre < w.metres.size() && static_cast<double>(w.metres[nextMetre].tick) < next - 0.5)
            next = static_cast<double>(w.metres[nextMetre].tick);
        tick = next;
    }
}

} // namespace

double RollNotes::secondsAt(std::uint64_t tick) const
{
    if (tempo.empty() || ticksPerQuarter <= 0)
        return 0;
    return secondsOver(tempo, ticksPerQuarter, smpte, tick);
}

std::uint64_t RollNotes::tickAt(double seconds) const
{
    if (tempo.empty() || ticksPerQuarter <= 0 || !(seconds > 0))
        return 0;
    if (smpte)
        return static_cast<std::uint64_t>(std::llround(seconds * ticksPerQuarter));
    auto it = std::upper_bound(
        tempo.begin(), tempo.end(), seconds, [](double s, const TempoPoint& p) { return s < p.seconds; });
    const TempoPoint& p = *(it - 1);
    return p.tick
        + static_cast<std::uint64_t>(std::llround((seconds - p.seconds) * 1e6 / p.microsPerQuarter * ticksPerQuarter));
}

namespace detail {

void collectRollNotes(std::span<const std::uint8_t> file, RollUse use, RollNotes& roll)
{
    // The room of a walk (2,048 slots per channel and key, the notes) is kept per
    // thread and roll: making it for every file cost more than reading the file.
    thread_local Work kept;
    Work& w = kept;
    w.restart();
    w.notes.swap(roll.notes);
    w.notes.clear();
    roll = RollNotes {};
    const std::optional<std::uint16_t> division = readTracks(file, w);
    if (!division) {
        w.notes.clear();
        return;
    }
    if (*division & 0x8000) {
        // SMPTE: frames per second (29 meaning 29.97) times ticks per frame.
        const int frames = -static_cast<std::int8_t>(*division >> 8);
        const int perFrame = *division & 0xFF;
        roll.smpte = true;
        roll.ticksPerQuarter = (frames == 29 ? 29.97 : frames) * std::max(perFrame, 1);
    } else {
        roll.ticksPerQuarter = *division;
    }
    if (roll.ticksPerQuarter <= 0) {
        roll = RollNotes {};
        w.notes.clear();
        return;
    }
    buildTempoMap(w, roll);
    roll.lengthTicks = w.lastTick;
    roll.length = roll.secondsAt(w.lastTick);
    roll.notes.swap(w.notes);
    for (RollNote& n : roll.notes) {
        n.start = roll.secondsAt(n.startTick);
        n.end = roll.secondsAt(n.endTick);
    }
    if (use == RollUse::Picture) // the picture needs the notes in no order, and no bars
        return;
    std::stable_sort(roll.notes.begin(), roll.notes.end(), [](const RollNote& a, const RollNote& b) {
        if (a.startTick != b.startTick)
            return a.startTick < b.startTick;
        return a.channel != b.channel ? a.channel < b.channel : a.key < b.key;
    });
    buildBars(w, roll);
}

void collectRollTime(const midi::FileEvents& events, RollNotes& roll)
{
    using midi::detail::TrackNotes;
    thread_local Work kept; // its room is kept from file to file, as for the bytes
    Work& w = kept;
    w.restart();
    roll = RollNotes {};
    const Bytes smf = events.smf;
    if (!events.read || !idAt(smf, 0, "MThd") || smf.size() < 14 || be32(smf, 4) < 6 || events.division == 0)
        return;
    for (const midi::FileEvents::Track& track : events.tracks) {
        w.lastTick = std::max(w.lastTick, track.offset + track.lastTick);
        std::uint64_t offset = track.offset;
        for (const TrackNotes* piece = track.events; piece; piece = piece->next) {
            for (const TrackNotes::Meta& m : piece->metas()) {
                if (m.type != 0x51 || m.length < 3)
                    continue;
                const std::uint8_t* body = smf.data() + m.body;
                const std::uint32_t micros = std::uint32_t { body[0] } << 16 | std::uint32_t { body[1] } << 8 | body[2];
                if (micros > 0) // a tempo of 0 would stop time: players pass over it
                    w.tempos.push_back({ offset + m.tick, m.body, micros });
            }
            offset += piece->nextOffset;
        }
    }
    if (events.division & 0x8000) {
        const int frames = -static_cast<std::int8_t>(events.division >> 8);
        const int perFrame = events.division & 0xFF;
        roll.smpte = true;
        roll.ticksPerQuarter = (frames == 29 ? 29.97 : frames) * std::max(perFrame, 1);
    } else {
        roll.ticksPerQuarter = events.division;
    }
    buildTempoMap(w, roll);
    roll.lengthTicks = w.lastTick;
    roll.length = roll.secondsAt(w.lastTick);
}

} // namespace detail

RollNotes collectRollNotes(std::span<const std::uint8_t> file)
{
    RollNotes roll;
    detail::collectRollNotes(file, detail::RollUse::Roll, roll);
    return roll;
}

} // namespace sdx::music
