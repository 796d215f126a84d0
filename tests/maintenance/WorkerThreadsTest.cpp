#include "maintenance/WorkerThreads.h"

#include "maintenance/AnalysisWorkers.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace sdx::maintenance {
namespace {

constexpr std::uint64_t kGiB = 1024ULL * 1024 * 1024;

TEST(WorkerThreadsTest, WorkersAreTheCoresLessTheStoringThreadWithinAQuarterOfTheMemory)
{
    struct Case
    {
        int cores;
        std::uint64_t memory;
        int workers;
    };
    const Case cases[] = {
        { 1, 16 * kGiB, 1 }, { 2, 16 * kGiB, 2 }, // one worker would run nothing ahead
        { 3, 16 * kGiB, 2 }, { 8, 16 * kGiB, 7 }, { 15, 24 * kGiB, 14 }, // no longer capped at 8
        { 64, 64 * kGiB, 63 }, { 64, 4 * kGiB, 8 }, // 1 GiB at 128 MiB each
        { 64, kWorkerMemoryBytes * 4 * 3 + 1, 3 },
        { 16, 256ULL * 1024 * 1024, 1 }, // too little for even one: still one
        { 0, 0, 1 }, // nothing known
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cores) + " cores, " + std::to_string(c.memory) + " bytes");
        EXPECT_EQ(workersFor(c.cores, c.memory), c.workers);
    }
}

TEST(WorkerThreadsTest, TheRunsTakeTheWorkersOfThisMachine)
{
    EXPECT_GE(machineCores(), 1);
    const auto memory
        = static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) * static_cast<std::uint64_t>(::sysconf(_SC_PAGE_SIZE));
    EXPECT_EQ(defaultWorkers(), workersFor(machineCores(), memory));
    EXPECT_EQ(AnalysisWorkers::defaultWorkers(), defaultWorkers()); // the update run's and the scan's
    EXPECT_EQ(maxWorkers(), std::max(machineCores(), 8));
}

} // namespace
} // namespace sdx::maintenance
