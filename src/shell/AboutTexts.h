#pragma once

#include <QString>

#include <cstdint>

namespace sdx::shell {

// The program's four-part version as the about box reads it: two 32-bit parts, major
// and minor in the high one, build and revision in the low one (16 bits each).
struct FileVersion
{
    std::uint32_t high = 0;
    std::uint32_t low = 0;
};

FileVersion fileVersion(int major, int minor, int build, int revision);
// The version the program was built with (its CMake project version).
FileVersion programFileVersion();

// "Sonduvex32 Version " with the formatted high part (a blank, major, ".", minor) and
// the formatted low part from its "." on, at most four characters: 2.50.0.47 gives
// "Sonduvex32 Version  2.50.47". The build number is not shown.
QString versionText(const FileVersion& version);

// "Total :" of the about box: the total in KB, rounded (halves to even), and " KB".
QString totalMemoryText(std::uint64_t totalBytes);
// "Available :": the total in KB less the loaded percentage of it, rounded likewise.
QString availableMemoryText(std::uint64_t totalBytes, int loadPercent);

} // namespace sdx::shell
