#pragma once

#include <cstdint>

namespace sdx {

// The computer's physical memory as the about box shows it.
struct MemoryStatus
{
    std::uint64_t totalBytes = 0;
    // Share of the total in use, in percent (0 to 100).
    int loadPercent = 0;
};

// From sysinfo(2): memory in use is the total less free and buffer memory, its share
// of the total rounded to the nearest percent, halves to even. All zero when the call
// fails.
MemoryStatus readMemoryStatus();

// The load of `usedBytes` out of `totalBytes`, rounded as above.
int memoryLoadPercent(std::uint64_t usedBytes, std::uint64_t totalBytes);

} // namespace sdx
