#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace sdx::maintenance {

// Worker threads that read and analyse files ahead of the thread that stores them (the
// update run; a scan, whose jobs are all of one kind, uses AnalysisRing). A job only
// reads: it touches neither the catalogue nor the toolkit. Jobs start in the order they
// were handed over; each one's result (or what it threw) arrives through its future,
// so the storing thread takes them in its own order, whatever order they finish in.
class AnalysisWorkers
{
public:
    // Sized to the machine (maintenance::defaultWorkers).
    static int defaultWorkers();

    // Starts `workers` threads named threadName (for profilers and debuggers). One or
    // fewer starts none: nothing runs ahead, the caller does each job itself. When the
    // system gives fewer threads, those it gives do the work (none: as for one).
    AnalysisWorkers(int workers, const char* threadName);
    // Forgets the jobs not yet begun and waits for the ones being done.
    ~AnalysisWorkers();
    AnalysisWorkers(const AnalysisWorkers&) = delete;
    AnalysisWorkers& operator=(const AnalysisWorkers&) = delete;

    int workers() const { return m_workerCount; }
    bool runAhead() const { return !m_threads.empty(); }
    // How many jobs to keep handed over ahead of the one being stored: enough to keep
    // the workers busy while the store takes its turn, few enough to keep memory small.
    std::size_t window() const { return runAhead() ? static_cast<std::size_t>(16 * m_workerCount) : 0; }

    // Hands the job to the next free worker (only when runAhead()).
    template <typename Job> std::future<std::invoke_result_t<Job>> submit(Job job)
    {
        std::packaged_task<std::invoke_result_t<Job>()> task(std::move(job));
        auto result = task.get_future();
        push(std::packaged_task<void()>([task = std::move(task)]() mutable { task(); }));
        return result;
    }
    // Forgets the jobs not yet begun (their futures are then broken promises).
    void forgetQueued();

private:
    void push(std::packaged_task<void()> job);
    void work(const char* threadName);

    int m_workerCount;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::packaged_task<void()>> m_jobs;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace sdx::maintenance
