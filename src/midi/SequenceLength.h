#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "midi/FileEvents.h"
#include "midi/MusicFingerprint.h"

namespace sdx::midi {

// What was wrong with a file, first damage met. A measure with an error may still
// carry a length: damage behind complete events does not hide those events.
enum class SequenceError {
    None,
    NoHeader, // neither "MThd" at the start nor a RIFF RMID "data" chunk holding it
    BadHeader, // header chunk too short
    BadDivision, // zero ticks per quarter, or an SMPTE division without frames/ticks
    NoTrack, // no "MTrk" chunk could be read
    BadChunk, // bytes that are no chunk where one was expected (skipped)
    TruncatedTrack, // a track ends without its End of Track event
    DataWithoutStatus, // a data byte with no running status to apply
    BadVariableLength, // a number of more than four bytes
    TruncatedEvent, // an event that runs past its track or the file
};

struct SequenceMeasure
{
    std::int32_t sixteenths = 0; // the length the catalogue keeps
    std::uint64_t ticks = 0; // latest event time of the sequence, in the file's ticks
    int format = -1;
    int declaredTracks = 0;
    int tracksRead = 0;
    std::uint16_t division = 0;
    SequenceError error = SequenceError::None;
    std::size_t errorOffset = 0; // byte offset in the file of the first damage
};

// Measures a whole Standard MIDI File, bare or wrapped in a RIFF RMID file, from its
// bytes. The length is the latest event time over all tracks (format 2: the tracks
// one after another, as players play them), End of Track events included, converted
// to sixteenth notes:
//   - ticks-per-quarter files: ticks x 4 / ticks-per-quarter, rounded to the nearest
//     sixteenth, halves up;
//   - SMPTE-timed files: the real duration in seconds turned into sixteenths at the
//     given tempo (beats per minute; 120 when it is not positive), rounded likewise.
// The result is clamped to the 32-bit range. No valid header or no track gives 0.
// Damage is tolerated as players do: running status, a truncated last track, chunk
// lengths that are too short or too long, alien chunks and junk after the last chunk.
// No read leaves the file (the unchecked fast path runs only where the bytes it may
// read are known to be there) and every step advances, so no input reads out of
// bounds or loops.
SequenceMeasure measureSequence(std::span<const std::uint8_t> file, int tempoForSmpte);

// measureSequence that also gives the file's music fingerprint (see
// musicFingerprint), the note-ons collected in the same walk over the events. Only a
// file whose chunks do not all lie where their lengths say has its tracks walked a
// second time, by the fingerprint's own rules for such chunks.
SequenceMeasure measureSequence(std::span<const std::uint8_t> file, int tempoForSmpte, MusicFingerprint& music);

// The same walk, also keeping the tracks' events for the music details and the
// similarity signature (see FileEvents).
SequenceMeasure measureSequence(
    std::span<const std::uint8_t> file, int tempoForSmpte, MusicFingerprint& music, FileEvents& events);

// The sequence length in sixteenth notes (see measureSequence); 0 for a file that
// cannot be read as a MIDI sequence.
std::int32_t GetTrackLength(std::span<const std::uint8_t> file, std::int16_t tempo);

} // namespace sdx::midi
