#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sdx::midi {

namespace detail {
class TrackNotes;
}

// The events of a file's tracks as the sequence length's walk read them, for the
// analyses that need more than the length and the notes' fingerprint: each track's
// note-ons, note-offs, program changes, bank selects and the meta events and system
// exclusive messages the music details read (see detail::TrackNotes), with where the
// track starts in the sequence's time (format 2: after the tracks before it).
//
// Filled only when every chunk length of the file leads to the next chunk (read is
// then true): the chunk rules of all analyses agree on such files. For any other file
// each analysis reads the bytes by its own rules. The events lie in room of the
// calling thread that the next walk on that thread reuses.
struct FileEvents
{
    struct Track
    {
        const detail::TrackNotes* events = nullptr; // with the pieces read ahead behind it
        std::uint64_t offset = 0; // ticks before its first event
        std::uint64_t lastTick = 0; // of its last complete event, from its start
    };

    bool read = false;
    int format = 0;
    std::uint16_t division = 0; // valid when read
    std::span<const std::uint8_t> smf; // the Standard MIDI File the metas' bodies lie in
    std::vector<Track> tracks; // in file order
};

} // namespace sdx::midi
