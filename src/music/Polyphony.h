#pragma once

#include <cstdint>
#include <span>

namespace sdx::music::detail {

// A note's begin or end: tick << 1, plus 1 for a begin, so that at one tick the ends
// sort before the begins.
using Edge = std::uint64_t;

// The most notes sounding at one instant, from every begin and end of the file's notes
// in any order (the edges are sorted in place or beside them, in room kept per thread).
std::uint32_t polyphonyOf(std::span<Edge> edges);
// The same for edges written as 32-bit keys in the first place (times within 31 bits).
std::uint32_t polyphonyOfNarrow(std::span<std::uint32_t> keys);

} // namespace sdx::music::detail
