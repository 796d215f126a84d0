#pragma once

#include "midi/Failure.h"
#include "midi/FilePrefix.h"

#include <cstdint>

namespace sdx::midi {

// The two values of the file header chunk, found by the marker scan for "MThd"
// wherever it lies in the prefix (a Standard MIDI File, a RIFF wrapper, a damaged
// file alike). Only the low bytes of the 16-bit fields are read.

// The MIDI format (low byte at H+9); 0 when the header is missing or too near the end.
std::int16_t GetMidiType(const FilePrefix& prefix, FailureSink& sink);

// The track count without the first track when two or more are declared (low byte at
// H+11, v > 1 gives v - 1); 1 when the header is missing or too near the end.
std::int16_t GetTracks(const FilePrefix& prefix, FailureSink& sink);

} // namespace sdx::midi
