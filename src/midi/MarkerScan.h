#pragma once

#include "midi/FilePrefix.h"

#include <cstdint>
#include <span>

namespace sdx::midi {

// Outcome of a marker scan. position is the marker's first byte for Found, the
// position that could not be read for BehindPrefix, and the scan's end position
// (6144 or more) for NotFound.
struct ScanResult
{
    enum class Kind { Found, NotFound, BehindPrefix };
    Kind kind = Kind::NotFound;
    long position = 0;

    bool found() const { return kind == Kind::Found; }
};

// The one way every value is searched for in the prefix: the first occurrence of the
// byte pattern anywhere, ignoring the file's structure. Two quirks are deliberate and
// relied on by the catalogue's values:
//  - a byte that broke a partial match is not tried again as a first marker byte, so
//    in "MMThd" no header marker is found;
//  - only the second marker byte is bounded (it must lie at 6143 or before); the third
//    and following bytes are compared without a bound, so "MTh" in the last three
//    positions asks for a byte behind the prefix (Kind::BehindPrefix).
ScanResult scanForMarker(const FilePrefix& prefix, std::span<const std::uint8_t> marker);

namespace marker {
inline constexpr std::uint8_t Header[] = { 0x4D, 0x54, 0x68, 0x64 }; // "MThd"
inline constexpr std::uint8_t Tempo[] = { 0xFF, 0x51 };
inline constexpr std::uint8_t TimeSignature[] = { 0xFF, 0x58, 0x04 };
inline constexpr std::uint8_t KeySignature[] = { 0xFF, 0x59 };
inline constexpr std::uint8_t Copyright[] = { 0xFF, 0x02 };
} // namespace marker

} // namespace sdx::midi
