#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sdx::similarity {

// What the tune of a file is like, in a few hundred bytes: enough to tell how much of
// its music another file plays too, without the files.
//
// The notes: every note-on with a velocity above 0, channel 10 (drums) left out, times
// from the start of the sequence (format 2: the tracks one after another). Each
// channel is one melodic line, whatever tracks hold it: notes starting within a
// thirty-second note of each other are one onset, sounding its highest key. A step of
// a line is the pitch interval to the next onset (clamped to two octaves, so a
// transposition is the same line) and the class of the ratio of its time to the
// step before (log2 rounded, clamped to -2..2, so tempo, resolution and timing off by
// less than a third of the step are the same). A fragment (shingle) is kShingle
// successive steps; the signature holds the set of the fragments of all lines as a
// one-permutation MinHash of kBins bins (the least hash per bin, empty bins filled
// from their right neighbour) and the number of distinct fragments.
//
// Ignored: programs, velocities, note lengths, controllers, meta events, the file
// format, the track layout and which channel plays which line. A file without a
// readable header or without a line of more than kShingle steps has no signature
// (fragments == 0): it is similar to nothing.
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

// How much of the music two signatures share, 0-100: the part of the smaller set of
// fragments that the other holds too (so that an added accompaniment, a cut or a
// repeated section keeps the figure high), estimated from the bins and the sizes and
// scaled so that the share a tenth of changed notes leaves is already 80. Below
// kMinFragments fragments the smaller file is too short for its share to mean much,
// and the figure is that of the fragments the two have in common of all (Jaccard).
// 0 when either signature is empty.
inline constexpr std::uint32_t kMinFragments = 16;
inline constexpr double kFullShare = 0.75;
int similarity(const Signature& a, const Signature& b);

// The candidate look-up: kBands band keys of kRows bins each. Two files whose figure
// reaches 60 share at least one band key almost always (see the tests' measures).
inline constexpr std::size_t kBands = 32;
inline constexpr std::size_t kRows = 2;
std::array<std::uint64_t, kBands> bandKeys(const Signature& s);

// Stored form: 4 bytes of fragments then the bins, little-endian. Bytes of another
// length read as nothing.
inline constexpr std::size_t kStoredSize = 4 + 2 * Signature::kBins;
std::vector<std::uint8_t> toBytes(const Signature& s);
std::optional<Signature> fromBytes(std::span<const std::uint8_t> bytes);

} // namespace sdx::similarity
