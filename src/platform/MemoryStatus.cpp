/*
 * Reads the physical memory size from the kernel and works out the share in use as a whole
 * percentage.
 */
#include "platform/MemoryStatus.h"

#include <cmath>

#include <sys/sysinfo.h>

namespace sdx {

int memoryLoadPercent(std::uint64_t usedBytes, std::uint64_t totalBytes)
{
    // Avoids a division by zero. Halves go to the even number: 1 of 8 is 12.5 and gives 12, 3 of 8
    // is 37.5 and gives 38.
    if (totalBytes == 0)
        return 0;
    // std::nearbyint rounds halves to even in the default rounding mode.
    const double percent = std::nearbyint(100.0 * double(usedBytes) / double(totalBytes));
    return int(std::fmin(100.0, std::fmax(0.0, percent)));
}

MemoryStatus readMemoryStatus()
{
    struct sysinfo info
    {
    };
    if (::sysinfo(&info) != 0)
        return {};
    const std::uint64_t unit = info.mem_unit == 0 ? 1 : info.mem_unit;
    const std::uint64_t total = std::uint64_t(info.totalram) * unit;
    const std::uint64_t available = (std::uint64_t(info.freeram) + std::uint64_t(info.bufferram)) * unit;
    // The subtraction is unsigned and would wrap to a huge value if available exceeded total.
    const std::uint64_t used = available < total ? total - available : 0;
    return { total, memoryLoadPercent(used, total) };
}

} // namespace sdx
