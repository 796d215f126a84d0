#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sdx::midi {
struct FileEvents;
}

namespace sdx::music {

// The standard a file declares by its reset SysEx.
enum class Standard : std::uint8_t { None, GM, GS, XG };

// A program that sounded on a channel, with the bank select in force when it first did.
struct ProgramUse
{
    std::uint8_t program = 0;
    std::uint8_t bankMsb = 0;
    std::uint8_t bankLsb = 0;
    friend bool operator==(const ProgramUse&, const ProgramUse&) = default;
};

// A channel that has at least one note.
struct ChannelMusic
{
    int channel = 0; // 1 to 16
    std::vector<ProgramUse> programs; // each program once, in order of first use
    std::uint32_t notes = 0; // note-ons with a velocity above 0
    std::uint8_t lowest = 127;
    std::uint8_t highest = 0;
    friend bool operator==(const ChannelMusic&, const ChannelMusic&) = default;
};

inline constexpr int kDrumChannel = 10;

struct MusicDetails
{
    std::uint64_t notes = 0;
    bool drums = false; // a note on channel 10
    std::bitset<128> drumKeys; // the keys struck on channel 10
    std::uint32_t polyphony = 0; // most notes sounding at one instant
    Standard standard = Standard::None;
    std::uint32_t lyrics = 0; // lyric meta events
    std::uint32_t markers = 0;
    std::uint32_t tempoChanges = 0; // every Set Tempo event, the first one too
    std::uint32_t timeSignatureChanges = 0; // every Time Signature event
    std::vector<std::string> trackNames; // UTF-8, in file order
    std::vector<std::string> instrumentNames;
    std::vector<ChannelMusic> channels; // in channel order
    friend bool operator==(const MusicDetails&, const MusicDetails&) = default;
};

// Limits that keep what a damaged or hostile file gives small: the bytes of one name
// taken from the file, and the names kept of each kind.
inline constexpr std::size_t kMaxNameBytes = 255;
inline constexpr std::size_t kMaxNames = 128;

// Collects the details from the bytes of a file (bare or in a RIFF RMID file), read
// with the chunk rules of the sequence length: damage ends a track's reading where it
// starts, format 2 tracks play one after another, nothing is read out of bounds. A
// file without a valid header gives no details.
//
// A note sounds from its note-on to the first note-off (or note-on with velocity 0)
// of the same channel and key in its track, first in first out; a note never ended
// sounds to the end of its track. The program of a note is the one in force at its
// note-on with all tracks merged in time order (at one tick, earlier tracks first):
// program 0 and bank 0/0 before a channel's first program change or bank select.
MusicDetails collectMusicDetails(std::span<const std::uint8_t> file);

// The details from the events the sequence length's walk kept (events.read must be
// set; see midi::FileEvents): what collectMusicDetails gives for the same file.
MusicDetails musicDetailsOf(const midi::FileEvents& events);
// The same details and, from the same walk over the kept notes and their ends, the
// roll's small picture (what rollThumbnail(events) gives, written into picture).
MusicDetails musicDetailsOf(const midi::FileEvents& events, std::vector<std::uint8_t>& picture);

namespace detail {
// collectMusicDetails by a walk of its own over the bytes, event by event: for files
// whose chunks the length's walk does not keep the events of, and the reference the
// single walk is checked against.
MusicDetails collectMusicDetailsPlainly(std::span<const std::uint8_t> file);
} // namespace detail

// "GM", "GS", "XG", or nothing for Standard::None.
const char* standardName(Standard standard);

} // namespace sdx::music
