#include "music/Polyphony.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <limits>
#include <vector>

namespace sdx::music::detail {
namespace {

// Sorts keys by digits from the lowest up (a radix sort), from into to and back as
// often as needed: gives where the sorted keys are. Unlike merging the tracks' runs,
// no step waits for the comparison before it. Each quarter of the keys has counters of
// its own, so that the four quarters' increments do not wait for each other where runs
// of equal digits follow one another (each track's edges are in order of time).
template <typename Key> Key* radixSorted(Key* from, Key* to, std::size_t n, std::uint64_t highest)
{
    constexpr std::size_t kWays = 4;
    constexpr unsigned kMaxDigit = 11;
    thread_local std::vector<std::uint32_t> countRoom(kWays << kMaxDigit);
    const unsigned bits = static_cast<unsigned>(std::bit_width(highest));
    const unsigned passes = (bits + kMaxDigit - 1) / kMaxDigit;
    const unsigned digit = passes ? (bits + passes - 1) / passes : 0;
    const std::size_t digits = std::size_t { 1 } << digit;
    const Key mask = static_cast<Key>(digits - 1);
    const std::size_t quarter = n / kWays;
    std::size_t begin[kWays];
    for (std::size_t k = 0; k < kWays; ++k)
        begin[k] = k * quarter;
    for (unsigned pass = 0, shift = 0; pass < passes; ++pass, shift += digit) {
        std::uint32_t* counts[kWays];
        for (std::size_t k = 0; k < kWays; ++k)
            counts[k] = countRoom.data() + k * digits;
        std::fill(countRoom.begin(), countRoom.begin() + static_cast<std::ptrdiff_t>(kWays * digits), 0);
        for (std::size_t i = 0; i < quarter; ++i)
            for (std::size_t k = 0; k < kWays; ++k)
                ++counts[k][(from[begin[k] + i] >> shift) & mask];
        for (std::size_t i = begin[kWays - 1] + quarter; i < n; ++i)
            ++counts[kWays - 1][(from[i] >> shift) & mask];
        std::uint32_t sum = 0;
        for (std::size_t d = 0; d < digits; ++d)
            for (std::size_t k = 0; k < kWays; ++k) {
                const std::uint32_t here = counts[k][d];
                counts[k][d] = sum;
                sum += here;
            }
        for (std::size_t i = 0; i < quarter; ++i)
            for (std::size_t k = 0; k < kWays; ++k) {
                const Key e = from[begin[k] + i];
                to[counts[k][(e >> shift) & mask]++] = e;
            }
        for (std::size_t i = begin[kWays - 1] + quarter; i < n; ++i)
            to[counts[kWays - 1][(from[i] >> shift) & mask]++] = from[i];
        std::swap(from, to);
    }
    return from;
}

// The most notes sounding at one instant: the tracks' begins and ends in order, the
// ends of a tick before its begins.
template <typename Key> std::uint32_t mostSounding(const Key* edges, std::size_t n)
{
    // A note of no length ends before it begins: it sounds at no instant.
    std::int64_t sounding = 0;
    std::int64_t most = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sounding += static_cast<std::int64_t>(edges[i] & 1) * 2 - 1;
        most = std::max(most, sounding);
    }
    return static_cast<std::uint32_t>(std::min<std::int64_t>(most, std::numeric_limits<std::uint32_t>::max()));
}

} // namespace

std::uint32_t polyphonyOf(std::span<Edge> edges)
{
    const std::size_t n = edges.size();
    Edge highest = 0;
    for (const Edge e : edges)
        highest |= e;
    // One track's notes, or tracks one after another, are in order already.
    if (std::is_sorted(edges.begin(), edges.end()))
        return mostSounding(edges.data(), n);
    if (highest <= std::numeric_limits<std::uint32_t>::max()) {
        // Times within 32 bits, as in nearly every file: half the bytes to move.
        thread_local std::vector<std::uint32_t> keys;
        thread_local std::vector<std::uint32_t> spare;
        keys.resize(n);
        spare.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            keys[i] = static_cast<std::uint32_t>(edges[i]);
        return mostSounding(radixSorted(keys.data(), spare.data(), n, highest), n);
    }
    thread_local std::vector<Edge> spare;
    spare.resize(n);
    return mostSounding(radixSorted(edges.data(), spare.data(), n, highest), n);
}

std::uint32_t polyphonyOfNarrow(std::span<std::uint32_t> keys)
{
    const std::size_t n = keys.size();
    std::uint32_t highest = 0;
    for (const std::uint32_t k : keys)
        highest |= k;
    if (std::is_sorted(keys.begin(), keys.end()))
        return mostSounding(keys.data(), n);
    thread_local std::vector<std::uint32_t> spare;
    spare.resize(n);
    return mostSounding(radixSorted(keys.data(), spare.data(), n, highest), n);
}

} // namespace sdx::music::detail
