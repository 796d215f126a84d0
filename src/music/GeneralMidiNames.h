#pragma once

#include <cstdint>

namespace sdx::music {

// The General MIDI Level 1 name of a program (0 to 127; nullptr beyond).
const char* gmProgramName(int program);

// The General MIDI Level 1 name of a percussion key on channel 10 (35 to 81; nullptr
// for any other key).
const char* gmPercussionName(int key);

} // namespace sdx::music
