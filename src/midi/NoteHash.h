#pragma once

#include "midi/MusicFingerprint.h"
#include "midi/TrackParser.h"

#include <cstdint>

namespace sdx::midi::detail {

// Turns the note-ons of a file's tracks into its music fingerprint (see
// MusicFingerprint.h): each note's time brought to the common resolution, mixed, and
// summed, so that neither the order of the tracks nor that of their notes counts.
class NoteHash
{
public:
    // division as the header gives it (valid: not 0, SMPTE with frames and ticks).
    explicit NoteHash(std::uint16_t division);

    // The notes of one track whose first tick lies offset ticks into the sequence.
    void addTrack(const TrackNotes& track, std::uint64_t offset);

    MusicFingerprint result() const;

private:
    void addPiece(const TrackNotes& piece, std::uint64_t offset);

    // Ticks to common units: ticks x units / perTick, rounded halves up.
    std::uint64_t m_units;
    std::uint64_t m_ticks;
    std::uint64_t m_factor; // units / ticks when that is whole, else 0
    bool m_smpte;
    std::uint64_t m_sum = 0;
    std::uint32_t m_count = 0;
};

// The music fingerprint from a chunk walk of its own, track by track: for files whose
// chunks do not all lie where their lengths say (measureSequence reads the others).
// A track with such a length runs to the next track chunk at most.
MusicFingerprint musicFingerprintChunkByChunk(std::span<const std::uint8_t> file);

} // namespace sdx::midi::detail
