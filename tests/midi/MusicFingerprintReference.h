#pragma once

// The music fingerprint as a walk of its own over the events, as it was read before
// the length parser collected the notes: the values it gives are those catalogues
// keep, so the collected notes must hash to exactly these.
#include "midi/ChunkBytes.h"
#include "midi/MusicFingerprint.h"

#include <bit>
#include <cstring>

namespace sdx::test::reference {
namespace fingerprint {

using midi::detail::be32;
using midi::detail::chunkIdAt;
using midi::detail::idAt;
using midi::detail::le32;

using Bytes = std::span<const std::uint8_t>;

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

constexpr std::uint64_t kUnitsPerQuarter = 960;
constexpr std::uint64_t kUnitsPerSecond = 1000;

// The next "MTrk" at or behind start, or the end of the bytes.
inline std::size_t nextTrackChunk(Bytes b, std::size_t start)
{
    for (std::size_t at = start; at + 8 <= b.size(); ++at)
        if (b[at] == 'M' && idAt(b, at, "MTrk"))
            return at;
    return b.size();
}

// The Standard MIDI File: the whole file or the "data" chunk of a RIFF RMID file.
inline Bytes standardFile(Bytes file)
{
    if (!(idAt(file, 0, "RIFF") && idAt(file, 8, "RMID")))
        return file;
    std::size_t at = 12;
    while (at + 8 <= file.size()) {
        const std::uint64_t length = le32(file, at + 4);
        if (idAt(file, at, "data")) {
            const std::size_t base = at + 8;
            const std::uint64_t end = base + length < file.size() ? base + length : file.size();
            return file.subspan(base, static_cast<std::size_t>(end) - base);
        }
        const std::uint64_t next = at + 8 + length + (length & 1);
        at = next < file.size() ? static_cast<std::size_t>(next) : file.size();
    }
    return {};
}

// The finaliser of SplitMix64 (Steele, Lea and Flood): every input bit changes about
// half of the output bits, so sums of mixed values do not cancel by accident.
constexpr std::uint64_t mix(std::uint64_t x)
{
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    return x;
}

// Ticks to common units: ticks x units / perTick, rounded halves up, without
// overflow for any tick a file can hold (the quotient part wraps only beyond 2^54
// units, far past any real sequence, and wraps the same way for every file).
class TimeScale
{
public:
    TimeScale(std::uint64_t units, std::uint64_t ticks)
        : m_units(units)
        , m_ticks(ticks)
        , m_factor(units % ticks == 0 ? units / ticks : 0)
    {
    }
    std::uint64_t convert(std::uint64_t tick) const
    {
        if (m_factor)
            return tick * m_factor; // the usual resolutions (96, 120, 192, 240, 480, 960)
        const std::uint64_t whole = tick / m_ticks;
        const std::uint64_t rest = tick % m_ticks;
        return whole * m_units + (rest * m_units * 2 + m_ticks) / (2 * m_ticks);
    }

private:
    std::uint64_t m_units;
    std::uint64_t m_ticks;
    std::uint64_t m_factor;
};

struct Notes
{
    std::uint64_t sum = 0;
    std::uint32_t count = 0;
};

// Reads one track's events from start to its End of Track event, limit or first
// damage, adding its note-ons (at offset + tick) to the notes. Gives the time of its
// last complete event.
inline std::uint64_t readTrack(
    Bytes smf, std::size_t start, std::size_t limit, std::uint64_t offset, const TimeScale& scale, Notes& notes)
{
    const std::uint8_t* data = smf.data();
    std::size_t pos = start;
    std::uint64_t tick = 0;
    std::uint64_t lastTick = 0;
    std::uint8_t running = 0;
    auto readNumber = [&](std::uint32_t& value) -> bool {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (pos >= limit)
                return false;
            const std::uint8_t b = data[pos++];
            value = value << 7 | (b & 0x7Fu);
            if (!(b & 0x80))
                return true;
        }
        return false; // a number of more than four bytes
    };
    auto addNote = [&](std::uint8_t status, std::size_t at) {
        const std::uint64_t time = scale.convert(offset + tick);
        const std::uint64_t note = time << 11 | std::uint64_t { status & 0x0Fu } << 7 | (data[at] & 0x7Fu);
        notes.sum += mix(note);
        ++notes.count;
    };
    while (pos < limit) {
        // Channel messages while at least eight bytes are left: a delta time of up to
        // four bytes, a status and two data bytes are then all inside the track, so
        // none of them is checked. Anything else takes the careful step below.
        if (limit - pos >= 8) {
            // The delta time from one four-byte load, without a branch on its length:
            // the first byte without the continuation bit ends it.
            std::uint32_t word;
            std::memcpy(&word, data + pos, 4);
            word = littleEndian(word);
            const std::uint32_t stops = ~word & 0x80808080u;
            if (stops != 0) {
                const unsigned top = static_cast<unsigned>(std::countr_zero(stops)); // 7, 15, 23 or 31
                const unsigned more = top >> 3; // bytes of the number before its last
                const std::uint32_t digits = word & 0x7F7F7F7Fu & (top == 31 ? ~0u : (2u << top) - 1);
                const std::uint32_t full = (digits & 0x7F) << 21 | (digits >> 8 & 0x7F) << 14
                    | (digits >> 16 & 0x7F) << 7 | (digits >> 24 & 0x7F);
                const std::uint32_t delta = full >> (7 * (3 - more));
                std::size_t p = pos + more + 1;
                std::uint8_t status = data[p];
                const bool newStatus = status & 0x80;
                if (newStatus ? status < 0xF0 : running != 0) {
                    if (newStatus) {
                        running = status;
                        ++p;
                    } else {
                        status = running;
                    }
                    tick += delta;
                    // Every event is mixed; only note-ons count, without a branch.
                    const bool isNote = (status & 0xF0) == 0x90 && data[p + 1] != 0;
                    const std::uint64_t time = scale.convert(offset + tick);
                    const std::uint64_t note = time << 11 | std::uint64_t { status & 0x0Fu } << 7 | (data[p] & 0x7Fu);
                    notes.sum += mix(note) & (0 - std::uint64_t { isNote });
                    notes.count += isNote;
                    pos = p + kChannelDataBytes[status >> 4];
                    lastTick = tick;
                    continue;
                }
            }
        }
        std::uint32_t delta = 0;
        if (!readNumber(delta) || pos >= limit)
            break;
        std::uint8_t status = data[pos];
        if (status & 0x80) {
            ++pos;
            if (status < 0xF0)
                running = status;
        } else if (running) {
            status = running;
        } else {
            break; // a data byte without any status
        }
        std::uint64_t skip = kChannelDataBytes[status >> 4];
        bool endOfTrack = false;
        if (status == 0xF0 || status == 0xF7) {
            std::uint32_t length = 0;
            if (!readNumber(length))
                break;
            skip = length;
        } else if (status == 0xFF) {
            if (pos >= limit)
                break;
            const std::uint8_t type = data[pos++];
            std::uint32_t length = 0;
            if (!readNumber(length))
                break;
            skip = length;
            endOfTrack = type == 0x2F;
        } else if (status >= 0xF0) {
            skip = (status == 0xF2) ? 2 : (status == 0xF1 || status == 0xF3) ? 1 : 0;
        }
        if (skip > limit - pos)
            break; // the event runs past the track
        tick += delta;
        if ((status & 0xF0) == 0x90 && data[pos + 1] != 0)
            addNote(status, pos);
        pos += static_cast<std::size_t>(skip);
        lastTick = tick;
        if (endOfTrack)
            break;
    }
    return lastTick;
}

} // namespace fingerprint

inline midi::MusicFingerprint musicFingerprint(std::span<const std::uint8_t> file)
{
    using namespace fingerprint;
    const Bytes smf = standardFile(file);
    if (!idAt(smf, 0, "MThd") || smf.size() < 14)
        return {};
    const std::uint32_t headerLength = be32(smf, 4);
    const unsigned format = static_cast<unsigned>(smf[8] << 8 | smf[9]);
    const unsigned declaredTracks = static_cast<unsigned>(smf[10] << 8 | smf[11]);
    const unsigned division = static_cast<unsigned>(smf[12] << 8 | smf[13]);
    const bool smpte = division & 0x8000;
    const int framesPerSecond = smpte ? -static_cast<std::int8_t>(division >> 8) : 0;
    const unsigned ticksPerFrame = division & 0xFF;
    if (headerLength < 6 || division == 0 || (smpte && (framesPerSecond <= 0 || ticksPerFrame == 0)))
        return {};
    // 29 frames a second stand for 29.97: 2997 frames in 100 seconds.
    const TimeScale scale = !smpte ? TimeScale(kUnitsPerQuarter, division)
        : framesPerSecond == 29
        ? TimeScale(kUnitsPerSecond * 100, 2997ull * ticksPerFrame)
        : TimeScale(kUnitsPerSecond, static_cast<std::uint64_t>(framesPerSecond) * ticksPerFrame);

    // A header length that leads nowhere is taken as the standard 6.
    std::size_t pos = 8 + static_cast<std::size_t>(headerLength < 0x7FFFFFFF ? headerLength : 0x7FFFFFFF);
    if (!chunkIdAt(smf, pos) && chunkIdAt(smf, 14))
        pos = 14;

    Notes notes;
    std::uint64_t offset = 0; // format 2: where the next track starts
    unsigned tracksRead = 0;
    while (tracksRead < declaredTracks && pos + 8 <= smf.size()) {
        const std::uint64_t declaredEnd = std::uint64_t { pos } + 8 + be32(smf, pos + 4);
        const bool endLooksRight = declaredEnd == smf.size()
            || (declaredEnd < smf.size() && chunkIdAt(smf, static_cast<std::size_t>(declaredEnd)));
        if (!idAt(smf, pos, "MTrk")) {
            // An alien chunk is passed over by its length; junk is searched through.
            pos = chunkIdAt(smf, pos) && endLooksRight ? static_cast<std::size_t>(declaredEnd)
                                                       : nextTrackChunk(smf, pos + 1);
            continue;
        }
        // A length that leads nowhere (too short or too long): the track runs to the
        // next track chunk at most.
        const std::size_t end = endLooksRight ? static_cast<std::size_t>(declaredEnd) : nextTrackChunk(smf, pos + 8);
        const std::uint64_t last = readTrack(smf, pos + 8, end, offset, scale, notes);
        if (format == 2)
            offset += last;
        ++tracksRead;
        pos = end;
    }
    if (notes.count == 0)
        return {};
    const std::uint64_t kind = smpte ? 0x5350u : 0x5051u; // the two time scales never meet
    std::uint64_t hash = mix(notes.sum ^ mix(std::uint64_t { notes.count } << 16 | kind));
    if (hash == 0)
        hash = 1; // 0 means no fingerprint
    return { hash, notes.count };
}

} // namespace sdx::test::reference
