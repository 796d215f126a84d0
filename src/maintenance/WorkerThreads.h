#pragma once

#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace sdx::maintenance {

// Starts up to `count` threads that run `body`. A system out of threads (task limit)
// refuses one: the threads started so far do the work, and with none the caller
// does it itself.
std::vector<std::thread> startWorkerThreads(int count, const std::function<void()>& body);

// The cores this process may run on (its CPU affinity, as nproc counts them), at
// least 1.
int machineCores();

// What one worker may hold at worst: the largest file it reads (kMaxMidiBytes) and as
// much again for what the analysis collects from it. The results waiting in a ring's
// slots are plain values of a few kilobytes and do not count beside it.
inline constexpr std::uint64_t kWorkerMemoryBytes = 128ULL * 1024 * 1024;

// Workers for a run that reads and analyses files ahead of one storing thread: the
// cores less the storing thread, as many as a quarter of the memory can hold at
// kWorkerMemoryBytes each, and at least 2 when there are two cores or more (one worker
// would run nothing ahead and lose the overlap of reading and storing); at least 1.
int workersFor(int cores, std::uint64_t memoryBytes);
// workersFor this machine.
int defaultWorkers();
// The most workers a caller may ask for (--workers): the machine's cores, and never
// fewer than 8, which earlier versions always allowed.
int maxWorkers();

} // namespace sdx::maintenance
