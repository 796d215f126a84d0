#pragma once

#include "midi/Failure.h"
#include "midi/FilePrefix.h"

#include <cstdint>
#include <string>

namespace sdx::midi {

// Values of the first meta event of each kind in the prefix. Texts are the file's own
// bytes (Windows-1252 for the copyright notice).

inline const std::string kDefaultTimeSign = " 4 / 4";
inline const std::string kDefaultKeySign = "C (no KeySign)";
inline const std::string kNoCopyright = "no Copyright found";
inline constexpr std::int16_t kDefaultTempo = 120;

// Beats per minute of the first tempo event: 60,000,000 / microseconds per quarter,
// rounded down; above 400 it counts as 120. A zero tempo is reported and gives 0.
std::int16_t GetBPM(const FilePrefix& prefix, FailureSink& sink);

// " n / 2^d" of the first time-signature event of length 4.
std::string GetTimeSign(const FilePrefix& prefix, FailureSink& sink);

// German key name of the first key-signature event.
std::string GetKeySign(const FilePrefix& prefix, FailureSink& sink);

// Text of the first copyright event, its length taken as one byte, cut at the end of
// the prefix.
std::string GetCopyright(const FilePrefix& prefix, FailureSink& sink);

// The byte at the position as two upper-case hexadecimal digits; an empty text (and a
// reported failure) for a position behind the prefix.
std::string FormatByte(const FilePrefix& prefix, long position, FailureSink& sink);

// The key-name table by sharps-or-flats byte and mode byte (0 major, else minor).
std::string keyName(std::uint8_t sharpsOrFlats, std::uint8_t mode);

// 2 to the power d as the program writes the number: whole digits up to 15
// significant digits, the shortened exponent form (1.12589990684262E+15) above.
std::string powerOfTwoText(unsigned exponent);

} // namespace sdx::midi
