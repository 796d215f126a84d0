#pragma once

#include "maintenance/WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <thread>
#include <utility>
#include <vector>

namespace sdx::maintenance {

// Worker threads that run one kind of job ahead of the thread that takes their results
// (a scan's reading and analysis): the same as AnalysisWorkers, without an allocation
// or a wake-up per job. The jobs wait in a fixed ring of slots, in the order they were
// put; the taking thread takes the results in that order, whatever order they finish
// in. Jobs put are handed to the workers together (handOver), and only a worker that
// is waiting is woken: the first one by the taking thread, each further one by the
// worker before it, so the taking thread wakes at most one per hand-over.
//
// put, handOver, take and forget belong to the taking thread.
template <typename Job, typename Result> class AnalysisRing
{
public:
    using Run = std::function<Result(const Job& job)>;
    // Told of a job a round of the workers ahead of the one a worker begins (each job
    // once, when it is handed over in time), e.g. to have the disk read its file while
    // the workers are busy with the jobs before it.
    using Ahead = std::function<void(const Job& job)>;

    // Starts `workers` threads named threadName, each running run on the jobs it gets.
    // One or fewer starts none: nothing runs ahead, the caller does each job itself.
    // When the system gives fewer threads, those it gives do the work.
    AnalysisRing(int workers, const char* threadName, Run run, Ahead ahead = {})
        : m_run(std::move(run))
        , m_ahead(std::move(ahead))
        , m_aheadDistance(static_cast<std::uint64_t>(std::max(workers, 1)))
    {
        if (workers > 1) {
            m_slots = std::vector<Slot>(16 * static_cast<std::size_t>(workers));
            m_threads = startWorkerThreads(workers, [this, threadName] { work(threadName); });
            if (m_threads.empty())
                m_slots.clear();
        }
    }
    // Forgets the jobs not yet begun and waits for the ones being done.
    ~AnalysisRing()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_work.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }
    AnalysisRing(const AnalysisRing&) = delete;
    AnalysisRing& operator=(const AnalysisRing&) = delete;

    bool runAhead() const { return !m_threads.empty(); }
    // How many more jobs can be put before a result is taken: enough to keep the
    // workers busy while the taker takes its turn, few enough to keep memory small.
    std::size_t room() const { return m_slots.size() - static_cast<std::size_t>(m_tail - m_head) - (m_held ? 1 : 0); }
    // The room when every result was taken (none when nothing runs ahead).
    std::size_t capacity() const { return m_slots.size(); }

    // Puts a job in the next slot (only when room()); the workers see it once handed over.
    void put(Job job)
    {
        Slot& slot = slotOf(m_tail);
        waitUntilNotRunning(slot); // a job forgotten while it ran may still be at it
        // An old result stays: the worker frees it as it puts the new one there.
        slot.error = nullptr;
        slot.job = std::move(job);
        slot.state.store(Slot::Queued, std::memory_order_relaxed); // published by the mutex
        ++m_tail;
    }
    // Lets the workers see the jobs put; wakes one that waits.
    void handOver()
    {
        bool wake = false;
        {
            const std::lock_guard lock(m_mutex);
            if (m_published == m_tail)
                return;
            m_published = m_tail;
            wake = m_idle > 0;
        }
        if (wake)
            m_work.notify_one();
    }
    // The result of the oldest job not yet taken (what it threw is thrown here).
    Result take()
    {
        release();
        handOver();
        Slot& slot = slotOf(m_head);
        waitUntil(slot, Slot::Done);
        ++m_head;
        slot.state.store(Slot::Free, std::memory_order_relaxed);
        slot.job = Job();
        if (slot.error)
            std::rethrow_exception(std::exchange(slot.error, nullptr));
        Result result = std::move(*slot.result);
        slot.result.reset();
        return result;
    }
    // The same left where the worker put it, valid until the next take or forget: the
    // worker that next uses its slot frees it, so that the taker spends no time on it.
    const Result& takeInPlace()
    {
        release();
        handOver();
        Slot& slot = slotOf(m_head);
        waitUntil(slot, Slot::Done);
        ++m_head;
        slot.job = Job();
        if (slot.error) {
            slot.state.store(Slot::Free, std::memory_order_relaxed);
            std::rethrow_exception(std::exchange(slot.error, nullptr));
        }
        m_held = &slot; // neither free nor counted among the jobs until released
        return *slot.result;
    }
    // Forgets the jobs not yet taken; those not begun are never run.
    void forget()
    {
        release();
        {
            const std::lock_guard lock(m_mutex);
            m_nextToRun = m_tail;
            m_published = m_tail;
        }
        m_head = m_tail;
    }

private:
    struct Slot
    {
        enum State : std::uint32_t { Free, Queued, Running, Done };
        std::atomic<std::uint32_t> state { Free };
        Job job {};
        std::optional<Result> result;
        std::exception_ptr error;
    };

    Slot& slotOf(std::uint64_t sequence) { return m_slots[sequence % m_slots.size()]; }

    void release()
    {
        if (m_held)
            std::exchange(m_held, nullptr)->state.store(Slot::Free, std::memory_order_relaxed);
    }

    void waitUntilNotRunning(Slot& slot)
    {
        if (slot.state.load(std::memory_order_acquire) == Slot::Running)
            waitUntil(slot, Slot::Done);
    }
    // Waits until the slot's job (handed over) has reached the state.
    void waitUntil(Slot& slot, std::uint32_t state)
    {
        if (slot.state.load(std::memory_order_acquire) == state)
            return;
        m_takerWaits.store(true);
        {
            std::unique_lock lock(m_mutex);
            m_finished.wait(lock, [&] { return slot.state.load() == state; }); // seq_cst: against the worker's store
        }
        m_takerWaits.store(false);
    }

    void work(const char* threadName)
    {
        ::pthread_setname_np(::pthread_self(), threadName);
        for (;;) {
            Slot* slot = nullptr;
            bool wakeAnother = false;
            std::optional<Job> ahead;
            {
                std::unique_lock lock(m_mutex);
                ++m_idle;
                m_work.wait(lock, [this] { return m_stopping || m_nextToRun < m_published; });
                --m_idle;
                if (m_stopping)
                    return;
                slot = &slotOf(m_nextToRun++);
                slot->state.store(Slot::Running, std::memory_order_relaxed);
                // A copy: once the mutex is let go the taker may forget the job and
                // put another in its slot.
                if (m_ahead && m_nextToRun - 1 + m_aheadDistance < m_published)
                    ahead = slotOf(m_nextToRun - 1 + m_aheadDistance).job;
                wakeAnother = m_idle > 0 && m_nextToRun < m_published;
            }
            if (wakeAnother)
                m_work.notify_one();
            if (ahead) {
                try {
                    m_ahead(*ahead);
                } catch (...) { // only a hint
                }
            }
            try {
                slot->result.emplace(m_run(slot->job));
            } catch (...) {
                slot->error = std::current_exception();
            }
            slot->state.store(Slot::Done); // seq_cst: against the taker's m_takerWaits
            if (m_takerWaits.load()) {
                { // the taker is in its wait or about to check the slot under the mutex
                    const std::lock_guard lock(m_mutex);
                }
                m_finished.notify_one();
            }
        }
    }

    Run m_run;
    Ahead m_ahead;
    std::uint64_t m_aheadDistance;
    std::vector<Slot> m_slots;
    std::uint64_t m_head = 0; // the oldest job not yet taken (the taker's)
    std::uint64_t m_tail = 0; // the next slot to put a job in (the taker's)
    Slot* m_held = nullptr; // its result is the taker's (takeInPlace)

    std::mutex m_mutex;
    std::condition_variable m_work; // jobs handed over, or stopping
    std::condition_variable m_finished; // a job finished while the taker waits
    std::uint64_t m_published = 0; // jobs before it are handed over
    std::uint64_t m_nextToRun = 0; // the next job a worker begins
    int m_idle = 0;
    bool m_stopping = false;
    std::atomic<bool> m_takerWaits { false };
    std::vector<std::thread> m_threads; // last: they start once the rest is made
};

} // namespace sdx::maintenance
