#include "midi/MusicFingerprint.h"

#include "midi/ChunkBytes.h"
#include "midi/NoteHash.h"
#include "midi/SequenceLength.h"
#include "midi/TrackParser.h"

namespace sdx::midi {
namespace {

using detail::be32;
using detail::chunkIdAt;
using detail::idAt;
using detail::standardFileOf;

using Bytes = std::span<const std::uint8_t>;

// The next "MTrk" at or behind start, or the end of the bytes.
std::size_t nextTrackChunk(Bytes b, std::size_t start)
{
    for (std::size_t at = start; at + 8 <= b.size(); ++at)
        if (b[at] == 'M' && idAt(b, at, "MTrk"))
            return at;
    return b.size();
}

// The Standard MIDI File: the whole file or the "data" chunk of a RIFF RMID file.
Bytes standardFile(Bytes file)
{
    std::size_t base = 0;
    return standardFileOf(file, base).value_or(Bytes {});
}

} // namespace

MusicFingerprint musicFingerprint(Bytes file)
{
    MusicFingerprint music;
    (void)measureSequence(file, 120, music);
    return music;
}

MusicFingerprint detail::musicFingerprintChunkByChunk(Bytes file)
{
    const Bytes smf = standardFile(file);
    if (!idAt(smf, 0, "MThd") || smf.size() < 14)
        return {};
    const std::uint32_t headerLength = be32(smf, 4);
    const unsigned format = static_cast<unsigned>(smf[8] << 8 | smf[9]);
    const unsigned declaredTracks = static_cast<unsigned>(smf[10] << 8 | smf[11]);
    const auto division = static_cast<std::uint16_t>(smf[12] << 8 | smf[13]);
    const bool smpte = division & 0x8000;
    const int framesPerSecond = smpte ? -static_cast<std::int8_t>(division >> 8) : 0;
    const unsigned ticksPerFrame = division & 0xFF;
    if (headerLength < 6 || division == 0 || (smpte && (framesPerSecond <= 0 || ticksPerFrame == 0)))
        return {};

    // A header length that leads nowhere is taken as the standard 6.
    std::size_t pos = 8 + static_cast<std::size_t>(headerLength < 0x7FFFFFFF ? headerLength : 0x7FFFFFFF);
    if (!chunkIdAt(smf, pos) && chunkIdAt(smf, 14))
        pos = 14;

    NoteHash hash(division);
    TrackNotes notes;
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
        const std::size_t end = endLooksRight ? static_cast<std::size_t>(declaredEnd) : nextTrackChunk(smf, pos + 8);
        Damage damage; // the track's notes up to its first damage count
        notes.clear();
        const TrackResult track = parseTrack(smf, pos + 8, end, damage, &notes);
        hash.addTrack(notes, offset);
        if (format == 2)
            offset += track.lastTick;
        ++tracksRead;
        pos = end;
    }
    return hash.result();
}

} // namespace sdx::midi
