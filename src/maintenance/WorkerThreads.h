#pragma once

#include <functional>
#include <thread>
#include <vector>

namespace sdx::maintenance {

// Starts up to `count` threads that run `body`. A system out of threads (task limit)
// refuses one: the threads started so far do the work, and with none the caller
// does it itself.
std::vector<std::thread> startWorkerThreads(int count, const std::function<void()>& body);

} // namespace sdx::maintenance
