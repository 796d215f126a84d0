/*
 * Checks the memory load percentage on fixed figures, then checks that the values read from the
 * running system are plausible.
 */
#include "platform/MemoryStatus.h"

#include <gtest/gtest.h>

namespace {

TEST(MemoryStatus, LoadIsTheUsedShareRoundedHalvesToEven)
{
    struct Case
    {
        std::uint64_t used, total;
        int load;
    };
    // 3 of 200 is 1.5 and 5 of 200 is 2.5, and both round to 2. A total of 0 gives 0.
    const Case cases[] = {
        { 50, 100, 50 },
        { 1, 200, 0 }, // 0.5
        { 3, 200, 2 }, // 1.5
        { 5, 200, 2 }, // 2.5
        { 2, 3, 67 },
        { 100, 100, 100 },
        { 0, 0, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(sdx::memoryLoadPercent(c.used, c.total), c.load) << c.used << "/" << c.total;
}

TEST(MemoryStatus, ReadFromTheSystem)
{
    const sdx::MemoryStatus status = sdx::readMemoryStatus();
    EXPECT_GT(status.totalBytes, 0u);
    EXPECT_GE(status.loadPercent, 0);
    EXPECT_LE(status.loadPercent, 100);
}

} // namespace
