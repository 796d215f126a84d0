#pragma once

#include <QString>

#include <string_view>

namespace sdx::maintenance {

// Text bytes of the catalogue's character set, Windows-1252, as a QString. The five
// bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the
// control characters of the same number, as Windows itself converts them.
QString fromWindows1252(std::string_view bytes);

} // namespace sdx::maintenance
