#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace sdx::music {

// A text taken from a file as UTF-8: its bytes when they are valid UTF-8, otherwise
// read as Windows-1252, the character set of the catalogue's other texts (the five
// bytes the code page leaves undefined become the control characters of the same
// number, as Windows converts them). The text ends at its first NUL byte, as the
// programs that write such names mean it, and at most maxBytes of the file's bytes are
// taken (a UTF-8 text is cut where a character starts).
std::string textFromFile(std::span<const std::uint8_t> bytes, std::size_t maxBytes);

// Whether the bytes are valid UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF).
bool isValidUtf8(std::span<const std::uint8_t> bytes);

} // namespace sdx::music
