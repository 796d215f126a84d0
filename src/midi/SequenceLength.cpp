#include "midi/SequenceLength.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace sdx::midi {
namespace {

using Bytes = std::span<const std::uint8_t>;

std::uint32_t be32(Bytes b, std::size_t at)
{
    return std::uint32_t { b[at] } << 24 | std::uint32_t { b[at + 1] } << 16 | std::uint32_t { b[at + 2] } << 8
        | b[at + 3];
}

std::uint16_t be16(Bytes b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

std::uint32_t le32(Bytes b, std::size_t at)
{
    return std::uint32_t { b[at + 3] } << 24 | std::uint32_t { b[at + 2] } << 16 | std::uint32_t { b[at + 1] } << 8
        | b[at];
}

bool idAt(Bytes b, std::size_t at, const char* id)
{
    return at + 4 <= b.size() && std::memcmp(b.data() + at, id, 4) == 0;
}

// Four letters, digits or blanks followed by a length: the start of some chunk.
bool chunkIdAt(Bytes b, std::size_t at)
{
    if (at + 8 > b.size())
        return false;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint8_t c = b[at + i];
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!alnum && c != ' ')
            return false;
    }
    return true;
}

// Finds the next "MTrk" at or behind a position; remembers its last answer so that
// repeated searches over the same stretch stay linear.
class TrackChunkFinder
{
public:
    explicit TrackChunkFinder(Bytes b)
        : m_bytes(b)
    {
    }
    std::size_t from(std::size_t start)
    {
        if (m_valid && start >= m_start && start <= m_found)
            return m_found;
        std::size_t at = start;
        while (at + 8 <= m_bytes.size() && !(m_bytes[at] == 'M' && idAt(m_bytes, at, "MTrk")))
            ++at;
        m_found = at + 8 <= m_bytes.size() ? at : m_bytes.size();
        m_start = start;
        m_valid = true;
        return m_found;
    }

private:
    Bytes m_bytes;
    std::size_t m_start = 0;
    std::size_t m_found = 0;
    bool m_valid = false;
};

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
};

struct TrackResult
{
    std::uint64_t lastTick = 0; // time of the last complete event
    std::size_t stop = 0; // position behind the last byte read
    bool endOfTrack = false;
};

// Parses the events of one track from start up to limit (exclusive).
TrackResult parseTrack(Bytes b, std::size_t start, std::size_t limit, Damage& damage)
{
    TrackResult r { 0, start, false };
    std::size_t pos = start;
    std::uint64_t tick = 0;
    std::uint8_t running = 0;

    auto readNumber = [&](std::uint32_t& value) -> bool {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (pos >= limit) {
                damage.note(SequenceError::TruncatedEvent, pos);
                return false;
            }
            const std::uint8_t c = b[pos++];
            value = value << 7 | (c & 0x7Fu);
            if (!(c & 0x80))
                return true;
        }
        damage.note(SequenceError::BadVariableLength, pos);
        return false;
    };

    while (pos < limit) {
        std::uint32_t delta = 0;
        if (!readNumber(delta))
            break;
        if (pos >= limit) {
            damage.note(SequenceError::TruncatedEvent, pos);
            break;
        }
        std::uint8_t status = b[pos];
        if (status & 0x80) {
            ++pos;
            if (status < 0xF0)
                running = status;
        } else if (running) {
            status = running;
        } else {
            damage.note(SequenceError::DataWithoutStatus, pos);
            break;
        }

        std::uint64_t skip = 0;
        bool endOfTrack = false;
        switch (status >> 4) {
        case 0xC:
        case 0xD:
            skip = 1;
            break;
        case 0xF:
            if (status == 0xF0 || status == 0xF7) {
                std::uint32_t length = 0;
                if (!readNumber(length))
                    return r;
                skip = length;
            } else if (status == 0xFF) {
                if (pos >= limit) {
                    damage.note(SequenceError::TruncatedEvent, pos);
                    return r;
                }
                const std::uint8_t type = b[pos++];
                std::uint32_t length = 0;
                if (!readNumber(length))
                    return r;
                skip = length;
                endOfTrack = type == 0x2F;
            } else {
                skip = (status == 0xF2) ? 2 : (status == 0xF1 || status == 0xF3) ? 1 : 0;
            }
            break;
        default:
            skip = 2;
            break;
        }
        if (skip > limit - pos) {
            damage.note(SequenceError::TruncatedEvent, pos);
            break;
        }
        pos += static_cast<std::size_t>(skip);
        tick += delta;
        r.lastTick = tick;
        r.stop = pos;
        if (endOfTrack) {
            r.endOfTrack = true;
            return r;
        }
    }
    return r;
}

// The bytes of the Standard MIDI File: the whole file, or the "data" chunk of a
// RIFF RMID file. base is its offset in the file.
Bytes standardFile(Bytes file, std::size_t& base, Damage& damage)
{
    base = 0;
    if (!(idAt(file, 0, "RIFF") && idAt(file, 8, "RMID")))
        return file;
    std::size_t at = 12;
    while (at + 8 <= file.size()) {
        const std::uint64_t length = le32(file, at + 4);
        if (idAt(file, at, "data")) {
            base = at + 8;
            const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(base + length, file.size()));
            return file.subspan(base, end - base);
        }
        at = static_cast<std::size_t>(std::min<std::uint64_t>(at + 8 + length + (length & 1), file.size()));
    }
    damage.note(SequenceError::NoHeader, at);
    return {};
}

std::int32_t clampToLength(long double sixteenths)
{
    constexpr long double kMax = std::numeric_limits<std::int32_t>::max();
    if (!(sixteenths >= 0))
        return 0;
    return sixteenths >= kMax ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(sixteenths);
}

} // namespace

SequenceMeasure measureSequence(Bytes file, int tempoForSmpte)
{
    SequenceMeasure m;
    Damage damage;
    auto finish = [&]() {
        m.error = damage.error;
        m.errorOffset = damage.offset;
        return m;
    };

    std::size_t base = 0;
    const Bytes smf = standardFile(file, base, damage);
    if (damage.error != SequenceError::None)
        return finish();
    if (!idAt(smf, 0, "MThd") || smf.size() < 14) {
        damage.note(smf.size() >= 4 && idAt(smf, 0, "MThd") ? SequenceError::BadHeader : SequenceError::NoHeader, base);
        return finish();
    }
    const std::uint32_t headerLength = be32(smf, 4);
    if (headerLength < 6) {
        damage.note(SequenceError::BadHeader, base + 4);
        return finish();
    }
    m.format = be16(smf, 8);
    m.declaredTracks = be16(smf, 10);
    m.division = be16(smf, 12);

    const bool smpte = m.division & 0x8000;
    const int framesPerSecond = smpte ? -static_cast<std::int8_t>(m.division >> 8) : 0;
    const int ticksPerFrame = m.division & 0xFF;
    if (m.division == 0 || (smpte && (framesPerSecond <= 0 || ticksPerFrame == 0))) {
        damage.note(SequenceError::BadDivision, base + 12);
        return finish();
    }
    if (m.declaredTracks == 0) {
        damage.note(SequenceError::NoTrack, base + 10);
        return finish();
    }

    // A header length that leads nowhere is taken as the standard 6.
    std::size_t pos = 8 + static_cast<std::size_t>(std::min<std::uint32_t>(headerLength, 0x7FFFFFFF));
    if (!chunkIdAt(smf, pos) && chunkIdAt(smf, 14)) {
        damage.note(SequenceError::BadChunk, base + 4);
        pos = 14;
    }

    TrackChunkFinder findTrackChunk(smf);
    std::uint64_t latest = 0;
    while (m.tracksRead < m.declaredTracks && pos + 8 <= smf.size()) {
        if (!idAt(smf, pos, "MTrk")) {
            if (chunkIdAt(smf, pos)) { // an alien chunk: passed over by its length
                const std::uint64_t next = std::uint64_t { pos } + 8 + be32(smf, pos + 4);
                if (next == smf.size()) {
                    pos = smf.size();
                } else if (next > smf.size() || !chunkIdAt(smf, static_cast<std::size_t>(next))) {
                    damage.note(SequenceError::BadChunk, base + pos);
                    pos = findTrackChunk.from(pos + 1);
                } else {
                    pos = static_cast<std::size_t>(next);
                }
            } else {
                damage.note(SequenceError::BadChunk, base + pos);
                pos = findTrackChunk.from(pos + 1);
            }
            continue;
        }
        const std::size_t start = pos + 8;
        const std::uint64_t declaredEnd = std::uint64_t { start } + be32(smf, pos + 4);
        const bool endLooksRight = declaredEnd == smf.size()
            || (declaredEnd < smf.size() && chunkIdAt(smf, static_cast<std::size_t>(declaredEnd)));

        TrackResult track;
        std::size_t next;
        if (declaredEnd <= smf.size()) {
            Damage inside;
            track = parseTrack(smf, start, static_cast<std::size_t>(declaredEnd), inside);
            if (!track.endOfTrack && !endLooksRight) {
                // The length is too short: read on to the End of Track event, at most
                // up to the next track chunk.
                Damage beyond;
                const std::size_t limit = findTrackChunk.from(static_cast<std::size_t>(declaredEnd));
                const TrackResult longer = parseTrack(smf, start, limit, beyond);
                if (longer.endOfTrack) {
                    track = longer;
                    inside = {};
                    damage.note(SequenceError::BadChunk, base + pos + 4);
                }
            }
            if (inside.error != SequenceError::None)
                damage.note(inside.error, base + inside.offset);
            next = endLooksRight || !track.endOfTrack ? static_cast<std::size_t>(declaredEnd) : track.stop;
        } else {
            // Length beyond the file: a truncated track or a length that is too long.
            Damage inside;
            track = parseTrack(smf, start, smf.size(), inside);
            if (inside.error != SequenceError::None)
                damage.note(inside.error, base + inside.offset);
            next = track.endOfTrack ? track.stop : smf.size();
        }
        if (!track.endOfTrack)
            damage.note(SequenceError::TruncatedTrack, base + track.stop);

        ++m.tracksRead;
        if (m.format == 2)
            latest = std::min(latest + track.lastTick, std::numeric_limits<std::uint64_t>::max() / 16);
        else
            latest = std::max(latest, track.lastTick);

        pos = next;
        if (m.tracksRead < m.declaredTracks && pos < smf.size() && !chunkIdAt(smf, pos)) {
            damage.note(SequenceError::BadChunk, base + pos);
            pos = findTrackChunk.from(pos);
        }
    }
    if (m.tracksRead == 0) {
        damage.note(SequenceError::NoTrack, base + pos);
        return finish();
    }

    m.ticks = latest;
    if (smpte) {
        const long double frames = framesPerSecond == 29 ? 29.97L : framesPerSecond;
        const long double seconds = static_cast<long double>(latest) / (frames * ticksPerFrame);
        const int bpm = tempoForSmpte > 0 ? tempoForSmpte : 120;
        m.sixteenths = clampToLength(seconds * bpm / 60.0L * 4.0L + 0.5L);
    } else {
        const std::uint64_t perQuarter = m.division;
        const std::uint64_t ticks = std::min(latest, std::numeric_limits<std::uint64_t>::max() / 16);
        // ticks x 4 / ticks-per-quarter, rounded to the nearest sixteenth, halves up.
        const std::uint64_t rounded = (ticks * 8 + perQuarter) / (2 * perQuarter);
        m.sixteenths = clampToLength(static_cast<long double>(rounded));
    }
    return finish();
}

std::int32_t GetTrackLength(Bytes file, std::int16_t tempo)
{
    return measureSequence(file, tempo).sixteenths;
}

} // namespace sdx::midi
