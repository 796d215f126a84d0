#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace sdx::midi {

// What a file's notes sound like, reduced to a number: two files with the same
// fingerprint play the same notes at the same times, however they were saved.
//
// Counted: every note-on with a velocity above 0, as (time, channel, key). Times are
// taken from the start of the sequence (format 2: the tracks one after another) and
// converted to a common resolution: 1/960 of a quarter note for files timed in ticks
// per quarter (rounded to the nearest unit, halves up), 1/1000 of a second for
// SMPTE-timed files (29 frames meaning 29.97). The two kinds never match each other.
//
// Ignored, so that these never make two files differ: the file format (0, 1 or 2 with
// its tracks in order), how the notes are spread over tracks and the order of the
// tracks, the resolution (within the rounding above), tempo and every tempo change,
// velocities, note-offs and so the length of each note, controllers, programs, pitch
// bend, aftertouch, system exclusive data, every meta event (texts, names, copyright,
// lyrics, markers, key and time signatures, End of Track times), running status,
// alien chunks, a RIFF RMID wrapper and junk behind the tracks.
//
// The hash is that of the notes ordered by (time, channel, key): it is computed as a
// sum over the notes of a 64-bit mix of each, so that it does not depend on the order
// in which tracks and events hold them (the same notes in any order give the same
// sum) while a note played twice counts twice. Damage is tolerated as the sequence
// length tolerates it: a track is read up to its End of Track event, its end, or its
// first damage. A file without a readable header or without a single note has no
// fingerprint (notes == 0): such files are never "the same music".
struct MusicFingerprint
{
    std::uint64_t hash = 0; // 0 when notes == 0
    std::uint32_t notes = 0; // note-ons counted
};

MusicFingerprint musicFingerprint(std::span<const std::uint8_t> file);

} // namespace sdx::midi
