/*
 * Starts worker threads and works out how many to use. The default count combines the cores this
 * process may run on with the physical memory, and both the default and the upper limit come out
 * at one or more. Starting threads is best effort, so the returned vector may be shorter than
 * asked, even empty, and its owner must join the threads.
 */
#include "maintenance/WorkerThreads.h"

#include <algorithm>
#include <sched.h>
#include <system_error>
#include <unistd.h>

namespace sdx::maintenance {

std::vector<std::thread> startWorkerThreads(int count, const std::function<void()>& body)
{
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i) {
        try {
            threads.emplace_back(body);
        } catch (const std::system_error&) {
            break; // no more threads to be had
        }
    }
    return threads;
}

int machineCores()
{
    // The affinity, not the cores installed: a container or taskset may give fewer.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) == 0)
        return std::max(CPU_COUNT(&set), 1);
    return static_cast<int>(std::max(std::thread::hardware_concurrency(), 1U));
}

int workersFor(int cores, std::uint64_t memoryBytes)
{
    // 8 cores want 7 workers, 2 want 2, 1 wants 1. With 2 GiB of memory, a quarter holds 4
    // workers, so 8 cores get 4.
    const int wanted = std::max({ cores - 1, std::min(cores, 2), 1 });
    const std::uint64_t affordable = memoryBytes / 4 / kWorkerMemoryBytes;
    // The minimum is taken in 64 bits, before narrowing to int; below 512 MiB it is 0 and is
    // raised to 1.
    return std::max(static_cast<int>(std::min<std::uint64_t>(affordable, static_cast<std::uint64_t>(wanted))), 1);
}

int defaultWorkers()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    const std::uint64_t memory = pages > 0 && pageSize > 0
        ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize)
        : 4 * kWorkerMemoryBytes * 8; // unknown: as much as 8 workers need
    return workersFor(machineCores(), memory);
}

int maxWorkers()
{
    return std::max(machineCores(), 8);
}

} // namespace sdx::maintenance
