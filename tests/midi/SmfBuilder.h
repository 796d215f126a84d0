#pragma once

// Builds MIDI file bytes for tests, benchmarks and fuzz seeds: Standard MIDI Files
// track by track, RIFF RMID wrappers, and file prefixes with bytes at given positions.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace sdx::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes vlq(std::uint32_t value)
{
    Bytes out { static_cast<std::uint8_t>(value & 0x7F) };
    while (value >>= 7)
        out.insert(out.begin(), static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
    return out;
}

inline void append(Bytes& to, const Bytes& more)
{
    // Grown and copied rather than vector::insert, which GCC 12 at -O3 takes for an
    // out-of-bounds copy (a false -Warray-bounds) once the sizes are known.
    const std::size_t at = to.size();
    to.resize(at + more.size());
    std::copy(more.begin(), more.end(), to.begin() + static_cast<std::ptrdiff_t>(at));
}

inline Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// The events of one track, written as they are called.
class TrackBuilder
{
public:
    // Any event: delta time, then the bytes as given (status may be left out for
    // running status).
    TrackBuilder& raw(std::uint32_t delta, std::initializer_list<std::uint8_t> bytes)
    {
        append(m_events, vlq(delta));
        m_events.insert(m_events.end(), bytes);
        return *this;
    }
    TrackBuilder& raw(std::uint32_t delta, const Bytes& bytes)
    {
        append(m_events, vlq(delta));
        append(m_events, bytes);
        return *this;
    }
    TrackBuilder& meta(std::uint32_t delta, std::uint8_t type, const Bytes& data)
    {
        append(m_events, vlq(delta));
        m_events.push_back(0xFF);
        m_events.push_back(type);
        append(m_events, vlq(static_cast<std::uint32_t>(data.size())));
        append(m_events, data);
        return *this;
    }
    TrackBuilder& tempo(std::uint32_t delta, std::uint32_t microsPerQuarter)
    {
        return meta(delta, 0x51,
            { static_cast<std::uint8_t>(microsPerQuarter >> 16), static_cast<std::uint8_t>(microsPerQuarter >> 8),
                static_cast<std::uint8_t>(microsPerQuarter) });
    }
    TrackBuilder& timeSignature(std::uint32_t delta, std::uint8_t numerator, std::uint8_t power)
    {
        return meta(delta, 0x58, { numerator, power, 0x18, 0x08 });
    }
    TrackBuilder& keySignature(std::uint32_t delta, std::uint8_t sharpsOrFlats, std::uint8_t mode)
    {
        return meta(delta, 0x59, { sharpsOrFlats, mode });
    }
    TrackBuilder& copyright(std::uint32_t delta, const std::string& notice) { return meta(delta, 0x02, text(notice)); }
    TrackBuilder& noteOn(std::uint32_t delta, std::uint8_t key, std::uint8_t velocity = 0x40, int channel = 0)
    {
        return raw(delta, { static_cast<std::uint8_t>(0x90 | channel), key, velocity });
    }
    TrackBuilder& sysex(std::uint32_t delta, const Bytes& data)
    {
        append(m_events, vlq(delta));
        m_events.push_back(0xF0);
        append(m_events, vlq(static_cast<std::uint32_t>(data.size())));
        append(m_events, data);
        return *this;
    }
    TrackBuilder& end(std::uint32_t delta = 0) { return raw(delta, { 0xFF, 0x2F, 0x00 }); }
    const Bytes& events() const { return m_events; }

private:
    Bytes m_events;
};

// "MTrk", the length (the true one unless given) and the events.
inline Bytes trackChunk(const Bytes& events, std::optional<std::uint32_t> declaredLength = std::nullopt)
{
    const std::uint32_t length = declaredLength.value_or(static_cast<std::uint32_t>(events.size()));
    Bytes out = text("MTrk");
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(length >> shift));
    append(out, events);
    return out;
}

inline Bytes headerChunk(std::uint16_t format, std::uint16_t tracks, std::uint16_t division)
{
    return { 'M', 'T', 'h', 'd', 0, 0, 0, 6, static_cast<std::uint8_t>(format >> 8), static_cast<std::uint8_t>(format),
        static_cast<std::uint8_t>(tracks >> 8), static_cast<std::uint8_t>(tracks),
        static_cast<std::uint8_t>(division >> 8), static_cast<std::uint8_t>(division) };
}

// A whole Standard MIDI File; the declared track count is the number of tracks given
// unless stated.
inline Bytes smf(std::uint16_t format, std::uint16_t division, const std::vector<TrackBuilder>& tracks,
    std::optional<std::uint16_t> declaredTracks = std::nullopt)
{
    Bytes out = headerChunk(format, declaredTracks.value_or(static_cast<std::uint16_t>(tracks.size())), division);
    for (const TrackBuilder& t : tracks)
        append(out, trackChunk(t.events()));
    return out;
}

inline void appendLe32(Bytes& out, std::uint32_t v)
{
    for (int shift = 0; shift <= 24; shift += 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A RIFF RMID file: an optional chunk before the "data" chunk that holds the file.
inline Bytes rmid(const Bytes& standardFile, bool withInfoChunkFirst = true)
{
    Bytes body = text("RMID");
    if (withInfoChunkFirst) {
        append(body, text("LIST"));
        appendLe32(body, 5);
        append(body, text("INFOx"));
        body.push_back(0); // pad byte of the odd-sized chunk
    }
    append(body, text("data"));
    appendLe32(body, static_cast<std::uint32_t>(standardFile.size()));
    append(body, standardFile);
    Bytes out = text("RIFF");
    appendLe32(out, static_cast<std::uint32_t>(body.size()));
    append(out, body);
    return out;
}

// A file of the given size filled with one byte, with pieces placed at 1-based
// positions (the way prefix positions are counted).
inline Bytes filledFile(std::size_t size, std::uint8_t fill, const std::vector<std::pair<long, Bytes>>& pieces)
{
    Bytes out(size, fill);
    for (const auto& [position, bytes] : pieces) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const std::size_t at = static_cast<std::size_t>(position - 1) + i;
            if (at >= out.size())
                out.resize(at + 1, fill);
            out[at] = bytes[i];
        }
    }
    return out;
}

// A typical format 1 file of about targetSize bytes: a tempo track with tempo, metre,
// key and copyright, and note tracks using running status.
inline Bytes typicalFile(std::size_t targetSize, unsigned seed, std::uint16_t division = 480)
{
    std::mt19937 random(seed);
    TrackBuilder conductor;
    conductor.copyright(0, "(c) 1997 Sonduvex")
        .timeSignature(0, static_cast<std::uint8_t>(2 + random() % 5), 2)
        .keySignature(0, static_cast<std::uint8_t>(random() % 8), 0)
        .tempo(0, 400000 + random() % 400000)
        .end(division * 4);
    std::vector<TrackBuilder> tracks { conductor };
    const int noteTracks = 1 + static_cast<int>(random() % 8);
    const std::size_t perTrack = targetSize / static_cast<std::size_t>(noteTracks);
    for (int t = 0; t < noteTracks; ++t) {
        TrackBuilder track;
        track.raw(0, { static_cast<std::uint8_t>(0xC0 | t), static_cast<std::uint8_t>(random() % 128) });
        track.noteOn(0, 60, 64, t);
        while (track.events().size() + 8 < perTrack) {
            const std::uint8_t key = static_cast<std::uint8_t>(36 + random() % 48);
            track.raw(random() % 240, { key, static_cast<std::uint8_t>(1 + random() % 126) }); // running status
            track.raw(random() % 240, { key, 0 });
        }
        track.end(random() % 480);
        tracks.push_back(track);
    }
    return smf(1, division, tracks);
}

// Events of every kind in a random order: channel messages with and without running
// status (one and two data bytes), delta times of one to four bytes, meta events,
// sysex, system common messages.
inline TrackBuilder mixedTrack(std::mt19937& random, std::size_t events)
{
    TrackBuilder t;
    auto delta = [&]() -> std::uint32_t {
        switch (random() % 4) {
        case 0:
            return random() % 128;
        case 1:
            return random() % 16384;
        case 2:
            return random() % 2097152;
        default:
            return random() % 268435456;
        }
    };
    auto data = [&]() { return static_cast<std::uint8_t>(random() % 128); };
    t.noteOn(delta(), data(), data(), static_cast<int>(random() % 16));
    for (std::size_t i = 0; i < events; ++i) {
        const unsigned kind = random() % 20;
        const auto status = static_cast<std::uint8_t>(0x80 + (random() % 7) * 0x10 + random() % 16);
        if (kind < 10)
            t.raw(delta(), { data(), data() }); // running status (one data byte of it may belong to the next)
        else if (kind < 15)
            t.raw(delta(), { status, data(), data() });
        else if (kind == 15)
            t.meta(delta(), static_cast<std::uint8_t>(1 + random() % 7), Bytes(random() % 40, 'x'));
        else if (kind == 16)
            t.sysex(delta(), Bytes(random() % 20, 0x11));
        else if (kind == 17)
            t.raw(delta(), { 0xF2, data(), data() });
        else if (kind == 18)
            t.raw(delta(), { static_cast<std::uint8_t>(0xF1 + 2 * (random() % 2)), data() });
        else
            t.raw(delta(), { 0xF6 });
    }
    return t.end(delta());
}

// Damage as files get it: overwritten bytes, stray status bytes, lost and doubled
// bytes, cuts. The 14 header bytes stay; a file cut down to them takes no more edits.
inline void damage(Bytes& file, std::mt19937& random, unsigned edits)
{
    for (unsigned e = 0; e < edits && file.size() > 14; ++e) {
        const std::size_t at = 14 + random() % (file.size() - 14);
        switch (random() % 5) {
        case 0:
            file[at] = static_cast<std::uint8_t>(random());
            break;
        case 1:
            file[at] = static_cast<std::uint8_t>(0x80 | random()); // a continuation or status byte
            break;
        case 2:
            file.erase(file.begin() + static_cast<std::ptrdiff_t>(at));
            break;
        case 3:
            file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), file[at]);
            break;
        default:
            file.resize(at);
            break;
        }
    }
}

// A file with every kind of event the music details and the similarity signature
// read, on several tracks: bank selects and program changes (mid-song too, and in a
// conductor track), notes of one key overlapping, note-ons never ended, note-offs as
// 0x8n and as velocity 0, drums on channel 10, GM, GS and XG resets, names in UTF-8
// and Latin-1, lyrics, markers, tempo and time signature changes, other controllers,
// running status. With long set, one track is long enough to be read in pieces.
inline Bytes musicFile(unsigned seed, std::uint16_t format = 1, bool longTrack = false)
{
    std::mt19937 random(seed);
    auto pick = [&](unsigned n) { return static_cast<std::uint8_t>(random() % n); };
    TrackBuilder conductor;
    conductor.meta(0, 0x03, text("Caf\xe9")).tempo(0, 500000).timeSignature(0, 3, 2);
    const Bytes resets[]
        = { { 0x7E, 0x7F, 0x09, 0x01, 0xF7 }, { 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7 },
              { 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7 } };
    conductor.sysex(0, resets[random() % 3]);
    if (random() % 2)
        conductor.sysex(pick(200), resets[random() % 3]);
    conductor.raw(pick(100), { static_cast<std::uint8_t>(0xC0 | pick(16)), pick(128) });
    conductor.tempo(pick(200), 400000).meta(0, 0x06, text("Chorus")).end(pick(50));
    std::vector<TrackBuilder> tracks { conductor };
    const int count = 2 + static_cast<int>(random() % 5);
    for (int t = 0; t < count; ++t) {
        const int channel = t == count - 1 ? 9 : static_cast<int>(random() % 16);
        const auto status = [&](std::uint8_t kind) { return static_cast<std::uint8_t>(kind | channel); };
        TrackBuilder track;
        track.meta(0, 0x03, text("Track " + std::to_string(t))).meta(0, 0x04, text("Ins\xfc"));
        track.raw(pick(3), { status(0xB0), 0, pick(128) }).raw(0, { status(0xB0), 32, pick(128) });
        track.raw(0, { status(0xC0), pick(128) });
        const std::size_t events = longTrack && t == 0 ? 6000 : 20 + random() % 300;
        for (std::size_t e = 0; e < events; ++e) {
            const std::uint8_t key = static_cast<std::uint8_t>(40 + random() % 12);
            switch (random() % 12) {
            case 0:
                track.raw(pick(60), { status(0xC0), pick(128) });
                break;
            case 1:
                track.raw(pick(60), { status(0xB0), pick(2) ? std::uint8_t { 0 } : std::uint8_t { 32 }, pick(128) });
                break;
            case 2:
                track.raw(pick(60), { status(0xB0), 7, pick(128) });
                break;
            case 3:
                track.meta(pick(60), 0x05, text("la"));
                break;
            case 4:
                track.raw(pick(60), { status(0x80), key, 64 });
                break;
            case 5:
                track.raw(pick(60), { status(0xE0), 0, 64 });
                break;
            default:
                track.raw(
                    pick(2) ? 0 : pick(240), { status(0x90), key, static_cast<std::uint8_t>(1 + random() % 126) });
                if (random() % 4)
                    track.raw(pick(240), { key, 0 }); // running status
                break;
            }
        }
        tracks.push_back(track.end(pick(100)));
    }
    return smf(format, 96 * (1 + random() % 5), tracks);
}

} // namespace sdx::test
