/*
 * Turns the bytes of a MIDI file into its length in sixteenths, and on request its fingerprint and
 * events, through one function, measure, that the entry points at the end call with different
 * settings. It checks the header, then takes one of two ways through the tracks. If the chunk
 * lengths lead cleanly from one to the next, the ranges are collected first and parsed side by
 * side. Otherwise a loop reads track by track and repairs its position as it goes. Both ways feed
 * the same running latest tick, converted at the end. Offsets inside are relative to the MThd
 * chunk, and base is added when damage is noted.
 */
#include "midi/SequenceLength.h"

#include "midi/ChunkBytes.h"
#include "midi/NoteHash.h"
#include "midi/TrackParser.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace sdx::midi {
namespace {

using detail::be16;
using detail::be32;
using detail::chunkIdAt;
using detail::idAt;
using detail::standardFileOf;
using detail::TrackChunkFinder;

using detail::Damage;
using detail::TrackCursor;
using detail::TrackResult;

using Bytes = std::span<const std::uint8_t>;

// The bytes of the Standard MIDI File (see standardFileOf); an RMID file without a
// "data" chunk is damage at the place the search ended.
Bytes standardFile(Bytes file, std::size_t& base, Damage& damage)
{
    if (const std::optional<Bytes> smf = standardFileOf(file, base))
        return *smf;
    damage.note(SequenceError::NoHeader, base);
    base = 0;
    return {};
}

// Drops the fraction, so a caller that wants rounding adds its half beforehand. The negated
// comparison sends NaN to 0 along with negative values, and the upper limit is tested before the
// cast because converting a value out of range is undefined.
std::int32_t clampToLength(long double sixteenths)
{
    constexpr long double kMax = std::numeric_limits<std::int32_t>::max();
    if (!(sixteenths >= 0))
        return 0;
    return sixteenths >= kMax ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(sixteenths);
}

// Where the tracks lie when every chunk length leads to the next chunk or the end of
// the file: the common case, in which the tracks can be read independently.
struct TrackRange
{
    // First event byte, behind the eight bytes of chunk id and length.
    std::size_t start;
    // One past the last byte, which is where the next chunk begins.
    std::size_t end;
};

// Lists the MTrk chunks up to the declared number; other chunks are stepped over. One length that
// leads nowhere gives false, with ranges perhaps partly filled and endPos untouched, so the caller
// must then ignore ranges. True with no ranges is possible when the file holds only alien chunks.
bool cleanTrackRanges(
    Bytes smf, std::size_t pos, int declaredTracks, std::vector<TrackRange>& ranges, std::size_t& endPos)
{
    while (static_cast<int>(ranges.size()) < declaredTracks && pos + 8 <= smf.size()) {
        // Summed in 64 bits: a length near 2^32 would wrap a 32-bit size_t and seem to point back
        // into the file.
        const std::uint64_t next = std::uint64_t { pos } + 8 + be32(smf, pos + 4);
        const bool nextLooksRight
            = next == smf.size() || (next < smf.size() && chunkIdAt(smf, static_cast<std::size_t>(next)));
        if (!chunkIdAt(smf, pos) || !nextLooksRight)
            return false;
        if (idAt(smf, pos, "MTrk"))
            ranges.push_back({ pos + 8, static_cast<std::size_t>(next) });
        pos = static_cast<std::size_t>(next);
    }
    endPos = pos;
    return true;
}

// How the tracks are read: side by side when their chunks lie cleanly, one by one,
// or one by one without the fast path (the reference).
enum class Reading { Together, OneByOne, Carefully };

// Where the note-ons of the tracks read side by side go: kept from file to file, so
// that their room is found once, unless a file needed very much of it.
class TrackNotesPool
{
public:
    // The room of the file before is given back first if it was very large: the
    // events of a file stay until the next file on the thread is read.
    std::span<detail::TrackNotes> take(std::size_t tracks)
    {
        // Must come before the resize, since it may empty the vector.
        giveBack();
        // Grows only, so a file with fewer tracks leaves the later entries and their room in
        // place. The span handed out stays valid until the next take.
        if (m_tracks.size() < tracks)
            m_tracks.resize(tracks);
        for (std::size_t i = 0; i < tracks; ++i)
            m_tracks[i].clear();
        return { m_tracks.data(), tracks };
    }

private:
    // Measures capacity rather than notes in use, because clearing an entry is meant to keep its
    // room. Above the limit everything goes, not just the largest track.
    void giveBack()
    {
        constexpr std::size_t kKept = std::size_t { 1 } << 19; // notes of all tracks (8 MB)
        std::size_t kept = 0;
        for (const detail::TrackNotes& t : m_tracks)
            kept += t.capacity();
        if (kept > kKept) {
            m_tracks.clear();
            m_tracks.shrink_to_fit();
        }
    }

    std::vector<detail::TrackNotes> m_tracks;
};

// Works in a fixed order: outputs reset, header checked, tracks read, ticks converted. A header
// fault returns early with a length of 0, while damage in the tracks is noted and reading goes on.
// Passing events requires music as well, because the events are kept in the note stores that are
// attached only for music.
SequenceMeasure measure(
    Bytes file, int tempoForSmpte, Reading reading, MusicFingerprint* music = nullptr, FileEvents* events = nullptr)
{
    const bool tracksTogether = reading == Reading::Together;
    // Collects no notes: when the loop below is used, the fingerprint comes from a separate walk.
    auto readTrack = [reading](Bytes smf, std::size_t start, std::size_t limit, Damage& damage) {
        return reading == Reading::Carefully ? detail::parseTrackCarefully(smf, start, limit, damage)
                                             : detail::parseTrack(smf, start, limit, damage);
    };
    SequenceMeasure m;
    Damage damage;
    auto finish = [&]() {
        m.error = damage.error;
        m.errorOffset = damage.offset;
        return m;
    };

    // Reset before the first early return, so that an object reused from an earlier file cannot
    // keep that file's result.
    if (music)
        *music = {};
    if (events) {
        // Stays false unless the side-by-side way is taken; format, division and smf are not
        // reset, so they mean something only when read is true.
        events->read = false;
        events->tracks.clear();
    }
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
    // The high byte holds the frame rate as a negative number: in 0xE728, 0xE7 is -25 and gives 25
    // frames, and 0x28 gives 40 ticks per frame, together 1000 ticks a second.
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

    std::uint64_t latest = 0;
    auto addTrack = [&](const TrackResult& track) {
        ++m.tracksRead;
        // Format 2 tracks follow one another, so lengths of 480 and 960 ticks give 1440; in other
        // formats they run together and give 960. The cap leaves room for the multiplication by 8
        // in the final rounding.
        if (m.format == 2)
            latest = std::min(latest + track.lastTick, std::numeric_limits<std::uint64_t>::max() / 16);
        else
            latest = std::max(latest, track.lastTick);
    };

    std::vector<TrackRange> ranges;
    std::size_t endPos = pos;
    const bool clean = tracksTogether && cleanTrackRanges(smf, pos, m.declaredTracks, ranges, endPos);
    if (clean) {
        std::vector<TrackCursor> cursors;
        cursors.reserve(ranges.size());
        for (const TrackRange& r : ranges)
            cursors.emplace_back(r.start, r.end);
        // One pool per thread, so that files can be measured on several threads at once. The
        // pointers put into events lead here and hold only until the thread next reads a file for
        // music this way.
        thread_local TrackNotesPool pool;
        if (music) {
            const std::span<detail::TrackNotes> notes = pool.take(cursors.size());
            for (std::size_t i = 0; i < cursors.size(); ++i)
                cursors[i].notes = &notes[i];
        }
        // The parser keeps pointers to these cursors while it splits long tracks, so the vector
        // must not grow during the call.
        detail::parseTracks(smf, cursors, events != nullptr);
        if (events) {
            events->read = true;
            events->format = m.format;
            events->division = m.division;
            events->smf = smf;
            std::uint64_t offset = 0;
            for (const TrackCursor& c : cursors) {
                // The offset is where the track starts in the sequence: 0 throughout, except in
                // format 2, where each track starts at the sum of the lengths before it.
                events->tracks.push_back({ c.notes, offset, c.result.lastTick });
                if (m.format == 2)
                    offset += c.result.lastTick;
            }
        }
        if (music) {
            detail::NoteHash hash(m.division);
            std::uint64_t offset = 0; // format 2: the tracks one after another
            for (const TrackCursor& c : cursors) {
                hash.addTrack(*c.notes, offset);
                if (m.format == 2)
                    offset += c.result.lastTick;
            }
            *music = hash.result();
        }
        // Damage is gathered only now, in file order, because side-by-side reading may meet a
        // later track's damage first. A track's own damage goes before the missing End of Track
        // that it usually causes.
        for (const TrackCursor& c : cursors) {
            if (c.damage.error != SequenceError::None)
                damage.note(c.damage.error, base + c.damage.offset);
            if (!c.result.endOfTrack)
                damage.note(SequenceError::TruncatedTrack, base + c.result.stop);
            addTrack(c.result);
        }
        pos = endPos;
    }

    // Gets the whole file, not smf, as it does its own unwrapping.
    if (!clean && music)
        *music = detail::musicFingerprintChunkByChunk(file);

    TrackChunkFinder findTrackChunk(smf);
    while (!clean && m.tracksRead < m.declaredTracks && pos + 8 <= smf.size()) {
        if (!idAt(smf, pos, "MTrk")) {
            if (chunkIdAt(smf, pos)) { // an alien chunk: passed over by its length
                const std::uint64_t next = std::uint64_t { pos } + 8 + be32(smf, pos + 4);
                if (next == smf.size()) {
                    pos = smf.size();
                } else if (next > smf.size() || !chunkIdAt(smf, static_cast<std::size_t>(next))) {
                    damage.note(SequenceError::BadChunk, base + pos);
                    // Searching from pos + 1 guarantees progress even when the bytes at pos led
                    // nowhere.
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
            track = readTrack(smf, start, static_cast<std::size_t>(declaredEnd), inside);
            // Example: a chunk claims 10 bytes but its End of Track event ends at byte 40. The
            // first reading stops at 10, the second finds the event and replaces it, and any
            // damage from the cut at 10 is dropped in favour of BadChunk at the length field. If
            // the second reading finds no End of Track either, the first stands.
            if (!track.endOfTrack && !endLooksRight) {
                // The length is too short: read on to the End of Track event, at most
                // up to the next track chunk.
                Damage beyond;
                const std::size_t limit = findTrackChunk.from(static_cast<std::size_t>(declaredEnd));
                const TrackResult longer = readTrack(smf, start, limit, beyond);
                if (longer.endOfTrack) {
                    track = longer;
                    inside = {};
                    damage.note(SequenceError::BadChunk, base + pos + 4);
                }
            }
            if (inside.error != SequenceError::None)
                damage.note(inside.error, base + inside.offset);
            // A length that leads to a chunk is followed even if End of Track came earlier, which
            // skips padding. One that does not is trusted less than the place where End of Track
            // was found.
            next = endLooksRight || !track.endOfTrack ? static_cast<std::size_t>(declaredEnd) : track.stop;
        } else {
            // Length beyond the file: a truncated track or a length that is too long.
            Damage inside;
            track = readTrack(smf, start, smf.size(), inside);
            if (inside.error != SequenceError::None)
                damage.note(inside.error, base + inside.offset);
            // Going on from End of Track lets the tracks behind an overlong length still be found.
            next = track.endOfTrack ? track.stop : smf.size();
        }
        if (!track.endOfTrack)
            damage.note(SequenceError::TruncatedTrack, base + track.stop);

        addTrack(track);

        pos = next;
        // Checked only while tracks are still due, so junk behind the last declared track is not
        // damage.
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
        // At 1000 ticks a second, 2500 ticks are 2.5 seconds, at 120 beats a minute 5 beats or 20
        // sixteenths; the added half makes the truncating cast round.
        m.sixteenths = clampToLength(seconds * bpm / 60.0L * 4.0L + 0.5L);
    } else {
        const std::uint64_t perQuarter = m.division;
        // Needed for formats other than 2, whose latest tick was not capped above; times 8 it then
        // fits in 64 bits.
        const std::uint64_t ticks = std::min(latest, std::numeric_limits<std::uint64_t>::max() / 16);
        // ticks x 4 / ticks-per-quarter, rounded to the nearest sixteenth, halves up.
        const std::uint64_t rounded = (ticks * 8 + perQuarter) / (2 * perQuarter);
        m.sixteenths = clampToLength(static_cast<long double>(rounded));
    }
    return finish();
}

} // namespace

SequenceMeasure measureSequence(Bytes file, int tempoForSmpte)
{
    return measure(file, tempoForSmpte, Reading::Together);
}

SequenceMeasure measureSequence(Bytes file, int tempoForSmpte, MusicFingerprint& music)
{
    return measure(file, tempoForSmpte, Reading::Together, &music);
}

SequenceMeasure measureSequence(Bytes file, int tempoForSmpte, MusicFingerprint& music, FileEvents& events)
{
    return measure(file, tempoForSmpte, Reading::Together, &music, &events);
}

SequenceMeasure detail::measureSequenceTrackByTrack(Bytes file, int tempoForSmpte)
{
    return measure(file, tempoForSmpte, Reading::OneByOne);
}

SequenceMeasure detail::measureSequenceCarefully(Bytes file, int tempoForSmpte)
{
    return measure(file, tempoForSmpte, Reading::Carefully);
}

// Drops the error, so a damaged file can still give a positive length, and 0 may also be a valid
// sequence without duration. The tempo matters only for SMPTE-timed files.
std::int32_t GetTrackLength(Bytes file, std::int16_t tempo)
{
    return measureSequence(file, tempo).sixteenths;
}

} // namespace sdx::midi
