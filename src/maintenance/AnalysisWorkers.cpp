/*
 * Runs queued jobs on a fixed set of threads. push() appends under m_mutex and wakes one thread;
 * work() loops, taking the front job and running it. The destructor sets m_stopping, which ends
 * each loop, then joins.
 */
#include "maintenance/AnalysisWorkers.h"

#include "maintenance/WorkerThreads.h"

#include <algorithm>
#include <pthread.h>

namespace sdx::maintenance {

int AnalysisWorkers::defaultWorkers()
{
    return maintenance::defaultWorkers();
}

AnalysisWorkers::AnalysisWorkers(int workers, const char* threadName)
    : m_workerCount(std::max(workers, 1))
{
    if (m_workerCount > 1) {
        m_threads = startWorkerThreads(m_workerCount, [this, threadName] { work(threadName); });
    }
}

AnalysisWorkers::~AnalysisWorkers()
{
    {
        const std::lock_guard lock(m_mutex);
        // Set under the mutex: otherwise a worker could find the condition false, miss notify_all
        // and sleep on, and join would never return.
        m_stopping = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void AnalysisWorkers::push(std::packaged_task<void()> job)
{
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void AnalysisWorkers::forgetQueued()
{
    const std::lock_guard lock(m_mutex);
    m_jobs.clear();
}

void AnalysisWorkers::work(const char* threadName)
{
    ::pthread_setname_np(::pthread_self(), threadName);
    for (;;) {
        // Declared outside the lock's scope, so the job runs and is destroyed with the mutex free.
        std::packaged_task<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job(); // what it throws goes to its future
    }
}

} // namespace sdx::maintenance
