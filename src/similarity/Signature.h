#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sdx::midi {
struct FileEvents;
}

namespace sdx::similarity {

// What the tune of a file is like, in a few hundred bytes: enough to tell how much of
// its music another file plays too, without the files.
//
// The notes: every note-on with a velocity above 0, channel 10 (drums) left out, times
// from the start of the sequence (format 2: the tracks one after another). Each
// channel is one melodic line, whatever tracks hold it: notes starting within a
// thirty-second note of each other are one onset, sounding its highest key. A step of
// a line is the pitch interval to the next onset (clamped to two octaves; intervals
// make a transposition the same line) and the class of the ratio of its time to the
// step before (log2 rounded, clamped to -2..2: ratios make tempo and resolution the
// same, and the rounding a note played a little early or late). A fragment (shingle)
// is kShingle successive steps: three, because a changed note changes the fragments
// that hold either of its two intervals, four of them, so that a tenth of the notes
// changed still leaves about two thirds of the fragments, while fragments of three
// steps already keep unrelated tunes of one style apart (see the tests' measures).
// Lines that mostly repeat a few fragments are accompaniment and count only in a file
// without another line. The signature holds the set of fragments as a one-permutation
// MinHash of kBins bins (the least hash per bin, empty bins filled from their right
// neighbour) and the number of distinct fragments.
//
// Ignored: programs, velocities, note lengths, controllers, meta events, the file
// format, the track layout and which channel plays which line. A file without a line
// of more than kShingle steps has no signature (fragments == 0): it is similar to nothing.
struct Signature
{
    static constexpr std::size_t kBins = 128;
    static constexpr std::size_t kShingle = 3;

    std::array<std::uint16_t, kBins> bins {};
    std::uint32_t fragments = 0; // distinct fragments; 0: no signature

    bool empty() const { return fragments == 0; }
    bool operator==(const Signature&) const = default;
};

Signature signatureOf(std::span<const std::uint8_t> file);

// The signature from the events the sequence length's walk kept (events.read must be
// set; see midi::FileEvents): what signatureOf gives for the same file.
Signature signatureOf(const midi::FileEvents& events);

namespace detail {
// signatureOf by a walk of its own over the tracks, by the music fingerprint's chunk
// rules: for files whose chunks the length's walk does not keep the events of, and
// the reference the single walk is checked against.
Signature signatureOfPlainly(std::span<const std::uint8_t> file);
} // namespace detail

// How much of the music two signatures share, 0-100: the part of the smaller set of
// fragments that the other holds too (so that an added accompaniment, a cut or a
// repeated section keeps the figure high), estimated from the equal bins (Jaccard J)
// and the sizes as J / (1 + J) x (a + b) / min(a, b), and scaled so that a share of
// kFullShare or more is 100: a tenth of changed notes leaves about two thirds. Below
// kMinFragments fragments the smaller file is too short for its share to mean much,
// and the figure is that of all fragments (Jaccard). 0 when either is empty.
inline constexpr std::uint32_t kMinFragments = 16;
inline constexpr double kFullShare = 0.75;
int similarity(const Signature& a, const Signature& b);

// The candidate look-up: kBands band keys of kRows bins each. Two rows, so that a
// pair with a third of its fragments in common (J = 1/3: a file and one twice its size
// that holds it all) shares a band with a chance of 1 - (1 - 1/9)^32 = 0.98, while
// unrelated files (J about 0.02) share one with a chance of about 1 in 80. 32 bands keep
// the rows per record in the band table few.
inline constexpr std::size_t kBands = 32;
inline constexpr std::size_t kRows = 2;
std::array<std::uint64_t, kBands> bandKeys(const Signature& s);

// Stored form: 4 bytes of fragments then the bins, little-endian. Bytes of another
// length read as nothing.
inline constexpr std::size_t kStoredSize = 4 + 2 * Signature::kBins;
std::vector<std::uint8_t> toBytes(const Signature& s);
std::optional<Signature> fromBytes(std::span<const std::uint8_t> bytes);

} // namespace sdx::similarity
