/*
 * Starts threads that each run a copy of body; the caller must join or detach them before the
 * vector is destroyed.
 */
#include "maintenance/WorkerThreads.h"

#include <system_error>

namespace sdx::maintenance {

std::vector<std::thread> startWorkerThreads(int count, const std::function<void()>& body)
{
    std::vector<std::thread> threads;
    // Cast unchecked, a negative count would become a huge size.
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

} // namespace sdx::maintenance
