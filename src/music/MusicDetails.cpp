#include "music/MusicDetails.h"
#include "music/Polyphony.h"

#include "midi/ChunkBytes.h"
#include "midi/SequenceLength.h"
#include "midi/TrackParser.h"
#include "music/FileText.h"
#include "music/RollThumbnail.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>

namespace sdx::music {
namespace {

using midi::detail::be16;
using midi::detail::be32;
using midi::detail::chunkIdAt;
using midi::detail::idAt;
using midi::detail::TrackChunkFinder;
using midi::detail::TrackNotes;
using Bytes = std::span<const std::uint8_t>;

constexpr std::uint8_t kChannelDataBytes[16] = { 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 1, 1, 2, 0 };

// Where an event stands among all tracks merged in time: its tick, then its place in
// the file (tracks lie in file order, so an earlier track's event at the same tick
// comes first): its byte offset, or its track and its place in the track's events.
struct Order
{
    std::uint64_t tick;
    std::uint64_t pos;
    friend auto operator<=>(const Order&, const Order&) = default;
};

struct NoteRef
{
    Order at;
    std::uint8_t channel;
};

enum class Control : std::uint8_t { Program, BankMsb, BankLsb };

struct ControlRef
{
    Order at;
    std::uint8_t channel;
    Control kind;
    std::uint8_t value;
};

using detail::Edge;
using detail::polyphonyOf;
using detail::polyphonyOfNarrow;

struct ChannelTally
{
    std::uint32_t notes = 0;
    std::uint8_t lowest = 127;
    std::uint8_t highest = 0;
};

// Everything a track adds, so that a track read again (a chunk length too short) can
// take back what its first reading added.
struct Tally
{
    std::array<ChannelTally, 16> channels {};
    std::bitset<128> drumKeys;
    std::uint32_t lyrics = 0;
    std::uint32_t markers = 0;
    std::uint32_t tempos = 0;
    std::uint32_t timeSignatures = 0;
    bool gm = false;
    bool hasSpecific = false; // a GS or XG reset
    Order specificAt {};
    Standard specific = Standard::None;
};

struct Work
{
    Tally tally;
    std::vector<NoteRef> notes;
    std::vector<ControlRef> controls;
    std::vector<Edge> edges; // of all tracks
    std::vector<std::string> trackNames;
    std::vector<std::string> instrumentNames;
    std::array<std::uint32_t, 16 * 128> sounding {}; // per channel and key, this track
    std::array<std::uint32_t, 16 * 128> struck {}; // notes per channel and key, cleared after each file
    midi::detail::Room<Edge> edgeRoom; // of all tracks, from the length's walk
    midi::detail::Room<std::uint32_t> narrowRoom; // the same where the times fit 31 bits
    bool countsLeft = false; // a walk cut short (no memory) left counts in struck or sounding

    void clear()
    {
        tally = {};
        notes.clear();
        controls.clear();
        edges.clear();
        trackNames.clear();
        instrumentNames.clear();
    }

    struct Mark
    {
        Tally tally;
        std::size_t notes, controls, edges, trackNames, instrumentNames;
    };
    Mark mark() const
    {
        return { tally, notes.size(), controls.size(), edges.size(), trackNames.size(), instrumentNames.size() };
    }
    void rollBack(const Mark& m)
    {
        tally = m.tally;
        notes.resize(m.notes);
        controls.resize(m.controls);
        edges.resize(m.edges);
        trackNames.resize(m.trackNames);
        instrumentNames.resize(m.instrumentNames);
    }
};

// The standard a system exclusive message declares (its bytes behind F0).
Standard resetOf(Bytes d)
{
    auto is = [&](std::initializer_list<int> pattern) {
        if (d.size() < pattern.size())
            return false;
        std::size_t i = 0;
        for (const int p : pattern) {
            if (p >= 0 && d[i] != p)
                return false;
            ++i;
        }
        return true;
    };
    // -1: any byte (the device number); the GS and XG devices by their ranges below.
    if (is({ 0x7E, -1, 0x09, 0x01 }) || is({ 0x7E, -1, 0x09, 0x03 })) // GM 1 / GM 2 System On
        return Standard::GM;
    if (d.size() >= 8 && d[0] == 0x41 && d[2] == 0x42 && d[3] == 0x12 && d[6] == 0x7F
        && ((d[4] == 0x40 && d[5] == 0x00 && d[7] == 0x00) || (d[4] == 0x00 && d[5] == 0x00))) // GS reset, mode set
        return Standard::GS;
    if (is({ 0x43, -1, 0x4C, 0x00, 0x00, 0x7E, 0x00 }) && (d[1] & 0xF0) == 0x10) // XG System On
        return Standard::XG;
    return Standard::None;
}

void addReset(Tally& t, Standard s, const Order& at)
{
    if (s == Standard::GM) {
        t.gm = true;
    } else if (s != Standard::None && (!t.hasSpecific || at < t.specificAt)) {
        t.hasSpecific = true;
        t.specificAt = at;
        t.specific = s;
    }
}

void addMeta(Work& w, std::uint8_t type, Bytes body)
{
    Tally& t = w.tally;
    switch (type) {
    case 0x03:
        if (w.trackNames.size() < kMaxNames)
            w.trackNames.push_back(textFromFile(body, kMaxNameBytes));
        break;
    case 0x04:
        if (w.instrumentNames.size() < kMaxNames)
            w.instrumentNames.push_back(textFromFile(body, kMaxNameBytes));
        break;
    case 0x05:
        ++t.lyrics;
        break;
    case 0x06:
        ++t.markers;
        break;
    case 0x51:
        ++t.tempos;
        break;
    case 0x58:
        ++t.timeSignatures;
        break;
    default:
        break;
    }
}

struct TrackRead
{
    std::uint64_t lastTick = 0;
    std::size_t stop = 0;
    bool endOfTrack = false;
};

// One track from start to limit (positions in smf; base places them in the file),
// event by event with every byte checked, to its End of Track event, its limit or the
// first damage. Ticks start at offset (format 2).
TrackRead readTrack(Bytes smf, std::size_t base, std::size_t start, std::size_t limit, std::uint64_t offset, Work& w)
{
    const std::uint8_t* const data = smf.data();
    std::size_t pos = start;
    std::uint64_t tick = offset;
    std::uint8_t running = 0;
    std::int64_t open = 0; // notes of this track still sounding
    TrackRead r;
    r.stop = start;
    r.lastTick = offset;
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
        return false;
    };
    Tally& t = w.tally;

    while (pos < limit) {
        std::uint32_t delta = 0;
        if (limit - pos >= 5) {
            // The delta time from one load: its length from the first byte without
            // the continuation bit (none in four bytes is damage).
            std::uint32_t word;
            std::memcpy(&word, data + pos, 4);
            if constexpr (std::endian::native == std::endian::big)
                word = (word >> 24) | (word >> 8 & 0xFF00u) | (word << 8 & 0xFF0000u) | (word << 24);
            const std::uint32_t stops = ~word & 0x80808080u;
            if (stops == 0)
                break;
            const unsigned bytes = static_cast<unsigned>(std::countr_zero(stops)) / 8 + 1;
            // All four digits as one number, first byte highest, then the digits
            // behind the number's last byte shifted out: no branch on its length.
            const std::uint32_t all
                = (word & 0x7Fu) << 21 | (word >> 8 & 0x7Fu) << 14 | (word >> 16 & 0x7Fu) << 7 | (word >> 24 & 0x7Fu);
            delta = all >> (7 * (4 - bytes));
            pos += bytes;
        } else if (!readNumber(delta) || pos >= limit) {
            break;
        }
        std::uint8_t status = data[pos];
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
            const std::uint8_t a = data[eventAt] & 0x7F;
            const std::uint8_t b = size == 2 ? data[eventAt + 1] & 0x7F : 0;
            switch (status >> 4) {
            case 0x9:
                // Any velocity byte but 0 strikes the note, as the length's walk and the
                // music fingerprint read it (a damaged 0x80 too).
                if (data[eventAt + 1] != 0) {
                    ChannelTally& c = t.channels[channel];
                    ++c.notes;
                    c.lowest = std::min(c.lowest, a);
                    c.highest = std::max(c.highest, a);
                    if (channel == kDrumChannel - 1)
                        t.drumKeys.set(a);
                    w.notes.push_back({ { tick, base + eventAt }, static_cast<std::uint8_t>(channel) });
                    ++w.sounding[channel << 7 | a];
                    ++open;
                    w.edges.push_back(tick << 1 | 1);
                    break;
                }
                [[fallthrough]];
            case 0x8:
                if (std::uint32_t& s = w.sounding[channel << 7 | a]; s > 0) {
                    --s;
                    --open;
                    w.edges.push_back(tick << 1);
                }
                break;
            case 0xB:
                if (a == 0 || a == 32)
                    w.controls.push_back({ { tick, base + eventAt }, static_cast<std::uint8_t>(channel),
                        a == 0 ? Control::BankMsb : Control::BankLsb, b });
                break;
            case 0xC:
                w.controls.push_back(
                    { { tick, base + eventAt }, static_cast<std::uint8_t>(channel), Control::Program, a });
                break;
            default:
                break;
            }
        } else if (status == 0xF0 || status == 0xF7) {
            std::uint32_t length = 0;
            if (!readNumber(length) || length > limit - pos)
                break;
            if (status == 0xF0)
                addReset(t, resetOf(smf.subspan(pos, length)), { tick, base + eventAt });
            pos += length;
        } else if (status == 0xFF) {
            if (pos >= limit)
                break;
            const std::uint8_t type = data[pos++];
            std::uint32_t length = 0;
            if (!readNumber(length) || length > limit - pos)
                break;
            addMeta(w, type, smf.subspan(pos, length));
            pos += length;
            if (type == 0x2F)
                r.endOfTrack = true;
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
    if (open > 0) {
        w.edges.insert(w.edges.end(), static_cast<std::size_t>(open), r.lastTick << 1);
        for (std::uint32_t& s : w.sounding)
            s = 0;
    }
    return r;
}

// Reads the tracks as the sequence length does: alien chunks and junk passed over,
// a chunk length too short read on to the End of Track event (at most to the next
// track chunk), one too long or a cut track read to where the bytes end.
void readTracks(Bytes file, Work& w, int& format)
{
    std::size_t base = 0;
    const std::optional<Bytes> found = midi::detail::standardFileOf(file, base);
    if (!found)
        return;
    const Bytes smf = *found;
    if (!idAt(smf, 0, "MThd") || smf.size() < 14 || be32(smf, 4) < 6)
        return;
    format = be16(smf, 8);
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
            track = readTrack(smf, base, start, static_cast<std::size_t>(declaredEnd), offset, w);
            if (!track.endOfTrack && !endLooksRight) {
                const std::size_t limit = findTrackChunk.from(static_cast<std::size_t>(declaredEnd));
                w.rollBack(before);
                const TrackRead longer = readTrack(smf, base, start, limit, offset, w);
                if (longer.endOfTrack) {
                    track = longer;
                } else {
                    // Read again as it was: the longer reading found no end either.
                    w.rollBack(before);
                    track = readTrack(smf, base, start, static_cast<std::size_t>(declaredEnd), offset, w);
                }
            }
            next = endLooksRight || !track.endOfTrack ? static_cast<std::size_t>(declaredEnd) : track.stop;
        } else {
            track = readTrack(smf, base, start, smf.size(), offset, w);
            next = track.endOfTrack ? track.stop : smf.size();
        }
        ++tracksRead;
        if (format == 2)
            offset = track.lastTick;
        pos = next;
        if (tracksRead < declaredTracks && pos < smf.size() && !chunkIdAt(smf, pos))
            pos = findTrackChunk.from(pos);
    }
}

// The programs of each channel in order of first use, with the bank in force then.
void programsOf(Work& w, MusicDetails& out)
{
    struct State
    {
        Order at;
        ProgramUse use;
    };
    struct First
    {
        Order at;
        ProgramUse use;
        bool seen = false;
    };
    // Kept from file to file: the state after each control per channel, and the first
    // note of each program (cleared again where a file used it).
    thread_local std::array<std::vector<State>, 16> keptTimeline;
    thread_local std::array<std::array<First, 128>, 16> keptFirst {};
    thread_local std::vector<std::uint16_t> keptTouched;
    // Taken once: each use of a thread_local with a destructor may check its setup.
    std::array<std::vector<State>, 16>& timeline = keptTimeline;
    std::array<std::array<First, 128>, 16>& first = keptFirst;
    std::vector<std::uint16_t>& touched = keptTouched;

    std::stable_sort(
        w.controls.begin(), w.controls.end(), [](const ControlRef& a, const ControlRef& b) { return a.at < b.at; });
    for (std::vector<State>& line : timeline)
        line.clear();
    for (const ControlRef& c : w.controls) {
        std::vector<State>& line = timeline[c.channel];
        State s { c.at, line.empty() ? ProgramUse {} : line.back().use };
        if (c.kind == Control::Program)
            s.use.program = c.value;
        else if (c.kind == Control::BankMsb)
            s.use.bankMsb = c.value;
        else
            s.use.bankLsb = c.value;
        line.push_back(s);
    }
    touched.clear();
    // Each channel's place in its timeline moves on with its notes, which rise within a
    // track: a note in the same place as the channel's note before it comes later, so it
    // cannot be the first use of its program. Only where the notes go back in time (the
    // next track) is the place searched again.
    std::array<std::size_t, 16> place {};
    std::array<Order, 16> before {};
    std::array<bool, 16> started {};
    for (const NoteRef& n : w.notes) {
        const std::size_t ch = n.channel;
        const std::vector<State>& line = timeline[ch];
        std::size_t at = place[ch];
        if (!started[ch] || n.at < before[ch]) {
            at = static_cast<std::size_t>(std::upper_bound(line.begin(), line.end(), n.at,
                                              [](const Order& o, const State& s) { return o < s.at; })
                - line.begin());
        } else {
            while (at < line.size() && line[at].at < n.at)
                ++at;
            if (at == place[ch]) {
                before[ch] = n.at;
                continue;
            }
        }
        started[ch] = true;
        place[ch] = at;
        before[ch] = n.at;
        const ProgramUse use = at > 0 ? line[at - 1].use : ProgramUse {};
        First& f = first[ch][use.program];
        if (!f.seen) {
            touched.push_back(static_cast<std::uint16_t>(ch << 7 | use.program));
            f = { n.at, use, true };
        } else if (n.at < f.at) {
            f = { n.at, use, true };
        }
    }
    std::sort(touched.begin(), touched.end(), [&first](std::uint16_t a, std::uint16_t b) {
        const First& x = first[a >> 7][a & 0x7F];
        const First& y = first[b >> 7][b & 0x7F];
        return (a >> 7) != (b >> 7) ? a < b : x.at < y.at;
    });
    std::size_t next = 0;
    for (std::size_t ch = 0; ch < 16; ++ch) {
        const ChannelTally& c = w.tally.channels[ch];
        if (c.notes == 0)
            continue;
        ChannelMusic m;
        m.channel = static_cast<int>(ch) + 1;
        m.notes = c.notes;
        m.lowest = c.lowest;
        m.highest = c.highest;
        for (; next < touched.size() && (touched[next] >> 7) == ch; ++next) {
            First& f = first[ch][touched[next] & 0x7F];
            m.programs.push_back(f.use);
            f.seen = false;
        }
        out.channels.push_back(std::move(m));
    }
}

// The program changes and bank selects of a track as the length's walk kept them, each
// placed in the track's order of all its kept events.
void addTrackControls(const midi::FileEvents& file, std::size_t index, Work& w)
{
    const midi::FileEvents::Track& track = file.tracks[index];
    std::uint64_t start = std::uint64_t { index } << 40; // of the piece
    std::uint64_t offset = track.offset;
    for (const TrackNotes* piece = track.events; piece; piece = piece->next) {
        const std::span<const TrackNotes::Event> events = piece->events();
        for (std::size_t e = 0; e < events.size(); ++e) {
            const std::uint32_t word = events[e].word;
            const bool program = TrackNotes::isProgram(word);
            if (!program && !TrackNotes::isBankSelect(word))
                continue;
            const Order at { offset + events[e].tick, start + events[e].notesBefore + e };
            const auto channel = static_cast<std::uint8_t>(TrackNotes::channelOf(word));
            const std::uint8_t first = TrackNotes::firstOf(word);
            if (program)
                w.controls.push_back({ at, channel, Control::Program, first });
            else
                w.controls.push_back(
                    { at, channel, first == 0 ? Control::BankMsb : Control::BankLsb, TrackNotes::secondOf(word) });
        }
        start += piece->notes().size() + events.size();
        offset += piece->nextOffset;
    }
}

// Where the controls of each channel stand, in time order over all tracks.
using ControlTimes = std::array<std::vector<Order>, 16>;

// The roll's picture made in the same walk: the columns, and per channel and key the
// first column of the stretch in which its notes sound and that of its latest note
// (how many sound is the walk's own count).
struct PictureWalk
{
    detail::PictureColumns& columns;
    std::array<std::uint8_t, 16 * 128>& first;
    std::array<std::uint8_t, 16 * 128>& latest;
};

// A track's events as the length's walk kept them, fed to the work as readTrack feeds
// it: the notes and the note-offs merged back into the track's order, each begin and
// matched end written at edges (room for two per note: each note ends once, matched or
// at the track's end). The notes are counted per channel and key (struck), the
// channels' figures made from those counts once for the file. Of the notes of a
// channel only those that may sound a program first are kept for the programs: the
// track's first, and each one with a control of its channel (in any track) between it
// and the channel's note before it in the track; the others sound what that one does.
template <bool kPicture, typename Key>
Key* addTrackEvents(const midi::FileEvents& file, std::size_t index, const ControlTimes& controls, Work& w, Key* edges,
    PictureWalk* picture)
{
    const midi::FileEvents::Track& track = file.tracks[index];
    std::uint64_t start = std::uint64_t { index } << 40; // of the piece
    std::uint64_t metaPlace = start;
    std::uint32_t* const sounding = w.sounding.data();
    std::uint32_t* const struck = w.struck.data();
    std::uint64_t offset = track.offset;
    std::size_t begins = 0;
    Key* const first = edges;
    std::array<std::size_t, 16> passed {}; // controls of the channel before its last note kept
    // Below this tick no control of the channel is ahead of its last note kept (0: no
    // note of the channel kept yet): a note before it sounds what that one does.
    std::array<std::uint64_t, 16> watch {};
    std::array<bool, 16> started {};
    if constexpr (kPicture)
        picture->columns.startTrack();
    for (const TrackNotes* piece = track.events; piece; piece = piece->next) {
        const std::span<const TrackNotes::Note> notes = piece->notes();
        const std::span<const TrackNotes::Event> events = piece->events();
        const TrackNotes::Event* const ev = events.data();
        const std::size_t eventCount = events.size();
        std::size_t e = 0;
        auto eventsBefore = [&](std::size_t j) {
            for (; e < eventCount && ev[e].notesBefore == j; ++e) {
                const std::uint32_t word = ev[e].word;
                if (TrackNotes::isNoteOff(word)) {
                    std::uint32_t& s = sounding[word & 0x7FF];
                    const std::uint32_t ends = s > 0 ? 1 : 0; // an end without a note ends none
                    s -= ends;
                    *edges = static_cast<Key>((offset + ev[e].tick) << 1);
                    edges += ends;
                    if constexpr (kPicture) {
                        const std::uint32_t slot = word & 0x7FF;
                        if (ends != 0 && s == 0) // the key's stretch ends
                            picture->columns.sound(slot, picture->first[slot], picture->latest[slot],
                                picture->columns.endCount(offset + ev[e].tick));
                    }
                }
            }
        };
        for (std::size_t j = 0; j < notes.size(); ++j) {
            eventsBefore(j);
            const std::uint32_t channelKey = notes[j].channelKey;
            const unsigned channel = channelKey >> 7;
            const std::uint64_t tick = offset + notes[j].tick;
            ++struck[channelKey];
            if constexpr (kPicture) {
                const std::uint8_t column = picture->columns.startColumn(tick);
                if (sounding[channelKey] == 0)
                    picture->first[channelKey] = column;
                picture->latest[channelKey] = column;
            }
            ++sounding[channelKey];
            *edges++ = static_cast<Key>(tick << 1 | 1);
            if (tick < watch[channel])
                continue;
            const Order at { tick, start + j + e };
            const std::vector<Order>& times = controls[channel];
            std::size_t& p = passed[channel];
            if (!started[channel] || (p < times.size() && times[p] < at)) {
                started[channel] = true;
                while (p < times.size() && times[p] < at)
                    ++p;
                w.notes.push_back({ at, static_cast<std::uint8_t>(channel) });
            }
            watch[channel] = p < times.size() ? times[p].tick : std::numeric_limits<std::uint64_t>::max();
        }
        eventsBefore(notes.size());
        begins += notes.size();
        for (const TrackNotes::Meta& m : piece->metas()) {
            const Bytes body = file.smf.subspan(m.body, m.length);
            if (m.type == 0xF0)
                addReset(w.tally, resetOf(body), { offset + m.tick, metaPlace });
            else
                addMeta(w, m.type, body);
            ++metaPlace;
        }
        start += notes.size() + eventCount;
        offset += piece->nextOffset;
    }
    // Notes never ended sound to the end of their track.
    const auto ended = static_cast<std::size_t>(edges - first) - begins;
    if (ended < begins) {
        edges = std::fill_n(edges, begins - ended, static_cast<Key>((track.offset + track.lastTick) << 1));
        if constexpr (kPicture) {
            const int trackEnd = picture->columns.endCountAt(track.offset + track.lastTick);
            for (std::uint32_t slot = 0; slot < 16 * 128; ++slot)
                if (sounding[slot] > 0)
                    picture->columns.sound(slot, picture->first[slot], picture->latest[slot], trackEnd);
        }
        std::fill(w.sounding.begin(), w.sounding.end(), 0);
    }
    return edges;
}

// The channels' figures from the notes counted per channel and key, which are cleared:
// gives the channels with a note, one bit each.
std::uint32_t tallyStruck(Work& w)
{
    std::uint32_t struckChannels = 0;
    Tally& t = w.tally;
    for (std::size_t ch = 0; ch < 16; ++ch) {
        std::uint32_t* const keys = w.struck.data() + ch * 128;
        std::uint32_t notes = 0; // wraps as a count kept up per note would
        std::uint32_t any = 0;
        for (std::size_t key = 0; key < 128; ++key) {
            notes += keys[key];
            any |= keys[key];
        }
        if (any == 0)
            continue;
        struckChannels |= 1u << ch;
        ChannelTally& c = t.channels[ch];
        c.notes = notes;
        std::size_t low = 0;
        while (keys[low] == 0)
            ++low;
        std::size_t high = 127;
        while (keys[high] == 0)
            --high;
        c.lowest = static_cast<std::uint8_t>(low);
        c.highest = static_cast<std::uint8_t>(high);
        if (ch == kDrumChannel - 1)
            for (std::size_t key = low; key <= high; ++key)
                if (keys[key] != 0)
                    t.drumKeys.set(key);
        std::fill(keys, keys + 128, 0);
    }
    return struckChannels;
}

MusicDetails detailsOf(Work& w, std::uint32_t polyphony)
{
    MusicDetails out;
    const Tally& t = w.tally;
    for (const ChannelTally& c : t.channels)
        out.notes += c.notes;
    out.drums = t.channels[kDrumChannel - 1].notes > 0;
    out.drumKeys = t.drumKeys;
    out.polyphony = polyphony;
    out.standard = t.hasSpecific ? t.specific : t.gm ? Standard::GM : Standard::None;
    out.lyrics = t.lyrics;
    out.markers = t.markers;
    out.tempoChanges = t.tempos;
    out.timeSignatureChanges = t.timeSignatures;
    out.trackNames = std::move(w.trackNames);
    out.instrumentNames = std::move(w.instrumentNames);
    programsOf(w, out);
    return out;
}

// The details from the kept events, and with kPicture the roll's picture from the same
// walk (picture set only then).
template <bool kPicture>
MusicDetails detailsFromEvents(const midi::FileEvents& events, std::vector<std::uint8_t>* picture)
{
    thread_local Work kept; // its room is kept from file to file
    Work& w = kept;
    w.clear();
    for (std::size_t i = 0; i < events.tracks.size(); ++i)
        addTrackControls(events, i, w);
    std::stable_sort(
        w.controls.begin(), w.controls.end(), [](const ControlRef& a, const ControlRef& b) { return a.at < b.at; });
    thread_local ControlTimes keptTimes; // its room is kept from file to file
    ControlTimes& times = keptTimes;
    for (std::vector<Order>& line : times)
        line.clear();
    for (const ControlRef& c : w.controls)
        times[c.channel].push_back(c.at);
    // The notes, and the last tick of any track: edges whose keys fit 32 bits are
    // written so from the start.
    std::size_t notes = 0;
    std::uint64_t lastTick = 0;
    for (const midi::FileEvents::Track& track : events.tracks) {
        std::uint64_t offset = track.offset;
        lastTick = std::max(lastTick, track.offset + track.lastTick);
        for (const TrackNotes* piece = track.events; piece; piece = piece->next) {
            const std::span<const TrackNotes::Note> n = piece->notes();
            const std::span<const TrackNotes::Event> e = piece->events();
            notes += n.size();
            lastTick = std::max(
                { lastTick, n.empty() ? 0 : offset + n.back().tick, e.empty() ? 0 : offset + e.back().tick });
            offset += piece->nextOffset;
        }
    }
    if (w.countsLeft) {
        w.struck.fill(0);
        w.sounding.fill(0);
    }
    w.countsLeft = true;
    thread_local detail::PictureColumns keptColumns;
    thread_local std::array<std::uint8_t, 16 * 128> keptFirst;
    thread_local std::array<std::uint8_t, 16 * 128> keptLatest;
    PictureWalk pictureWalk { keptColumns, keptFirst, keptLatest };
    const bool withPicture = kPicture && pictureWalk.columns.prepare(events);
    std::uint32_t polyphony = 0;
    auto walk = [&](auto* edges) {
        auto* end = edges;
        for (std::size_t i = 0; i < events.tracks.size(); ++i)
            end = withPicture ? addTrackEvents<kPicture>(events, i, times, w, end, &pictureWalk)
                              : addTrackEvents<false>(events, i, times, w, end, nullptr);
        return std::span(edges, static_cast<std::size_t>(end - edges));
    };
    // A matched end is written one ahead of the last edge.
    if (lastTick < std::uint64_t { 1 } << 31)
        polyphony = polyphonyOfNarrow(walk(w.narrowRoom.room(2 * notes + 1)));
    else
        polyphony = polyphonyOf(walk(w.edgeRoom.room(2 * notes + 1)));
    const std::uint32_t struckChannels = tallyStruck(w);
    w.countsLeft = false;
    if constexpr (kPicture) {
        picture->clear();
        if (withPicture) {
            // The key rows span the keys struck outside the drums.
            std::uint8_t lowest = 127;
            std::uint8_t highest = 0;
            for (std::size_t ch = 0; ch < 16; ++ch)
                if (ch != kDrumChannel - 1 && (struckChannels >> ch & 1)) {
                    lowest = std::min(lowest, w.tally.channels[ch].lowest);
                    highest = std::max(highest, w.tally.channels[ch].highest);
                }
            if (lowest > highest)
                lowest = highest = 0;
            *picture = pictureWalk.columns.picture(lowest, highest);
        }
    }
    return detailsOf(w, polyphony);
}

} // namespace

MusicDetails musicDetailsOf(const midi::FileEvents& events)
{
    return detailsFromEvents<false>(events, nullptr);
}

MusicDetails musicDetailsOf(const midi::FileEvents& events, std::vector<std::uint8_t>& picture)
{
    return detailsFromEvents<true>(events, &picture);
}

MusicDetails collectMusicDetails(Bytes file)
{
    midi::MusicFingerprint music;
    thread_local midi::FileEvents kept; // its room is kept from file to file
    midi::FileEvents& events = kept;
    (void)midi::measureSequence(file, 120, music, events);
    return events.read ? musicDetailsOf(events) : detail::collectMusicDetailsPlainly(file);
}

MusicDetails detail::collectMusicDetailsPlainly(Bytes file)
{
    thread_local Work kept; // its room is kept from file to file
    Work& w = kept;
    w.clear();
    int format = 0;
    readTracks(file, w, format);
    return detailsOf(w, polyphonyOf(w.edges));
}

const char* standardName(Standard standard)
{
    switch (standard) {
    case Standard::GM:
        return "GM";
    case Standard::GS:
        return "GS";
    case Standard::XG:
        return "XG";
    case Standard::None:
        break;
    }
    return nullptr;
}

} // namespace sdx::music
