#pragma once

#include <bit>
#include <cstdint>

namespace sdx::similarity::detail {

// The rhythm class of a step that took now ticks after one of before (before > 0): log2
// of the ratio rounded, clamped to -2..2, as 0..4. Stored signatures were made with the
// ratio divided in doubles and compared against these halfway ratios (2^(k+1/2)):
inline constexpr double kRhythmBounds[4] = { 0.35355339, 0.70710678, 1.41421356, 2.82842712 };

inline unsigned rhythmClassByDivision(std::uint64_t before, std::uint64_t now)
{
    // (the reference, and the rare steps of 2^53 ticks or more)
    const double r = static_cast<double>(now) / static_cast<double>(before);
    return (r >= kRhythmBounds[0]) + (r >= kRhythmBounds[1]) + (r >= kRhythmBounds[2]) + (r >= kRhythmBounds[3]);
}

// The same classes from one integer product instead of the division, whose latency held
// up every step. The bounds are one mantissa C at four exponents, c_k = C * 2^(e+k).
// Below 2^53 both ticks convert to doubles exactly and their quotient is rounded to
// nearest, so it reaches c_k exactly when now/before lies above the midpoint between c_k
// and the double below it, (2C - 1) * 2^(e+k-1): when now * 2^s > P for
// P = (2C - 1) * before and s = 1 - e - k, that is when now > P >> s (now is whole).
// It never lies on a midpoint: 2C - 1 is odd, so before would be a multiple of 2^s
// (s >= 52), and now = (2C - 1) * before / 2^s would need more than 53 bits. Larger
// ticks take the division.
namespace rhythm {
__extension__ using Wide = unsigned __int128;

struct Bounds
{
    std::uint64_t midpoint; // 2C - 1
    unsigned shift; // 1 - e - 3: P >> shift is the highest bound's
};

constexpr Bounds boundsOf(const double (&c)[4])
{
    const auto bits = std::bit_cast<std::uint64_t>(c[0]);
    const std::uint64_t mantissa = (bits & ((std::uint64_t { 1 } << 52) - 1)) | std::uint64_t { 1 } << 52;
    const int e = static_cast<int>(bits >> 52 & 0x7FF) - 1075;
    return { 2 * mantissa - 1, static_cast<unsigned>(1 - e - 3) };
}

constexpr bool oneMantissa(const double (&c)[4])
{
    for (int k = 1; k < 4; ++k)
        if (std::bit_cast<std::uint64_t>(c[k]) != std::bit_cast<std::uint64_t>(c[0]) + (std::uint64_t(k) << 52))
            return false;
    return true;
}

// Out of line, so that the common case stays small enough to be inlined into its loop.
[[gnu::noinline]] inline unsigned ofLongSteps(std::uint64_t before, std::uint64_t now)
{
    return rhythmClassByDivision(before, now);
}

inline constexpr Bounds kBounds = boundsOf(kRhythmBounds);
static_assert(oneMantissa(kRhythmBounds), "each bound twice the one below, as doubles");
static_assert(kBounds.midpoint != (std::uint64_t { 1 } << 53) - 1, "a power of two has a closer double below");
static_assert(kBounds.shift >= 52 && kBounds.shift <= 64, "no quotient of 53-bit ticks on a midpoint");
} // namespace rhythm

inline unsigned rhythmClass(std::uint64_t before, std::uint64_t now)
{
    if ((before | now) >> 53) [[unlikely]]
        return rhythm::ofLongSteps(before, now);
    const rhythm::Wide product = rhythm::Wide { rhythm::kBounds.midpoint } * before;
    const auto top = static_cast<std::uint64_t>(product >> rhythm::kBounds.shift); // the highest bound's
    return (now > top >> 3) + (now > top >> 2) + (now > top >> 1) + (now > top);
}

} // namespace sdx::similarity::detail
