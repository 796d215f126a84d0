#include "maintenance/AnalysisRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>

namespace sdx::maintenance {
namespace {

using Ring = AnalysisRing<int, std::string>;

// A gate jobs wait at until it is opened, and a count of jobs that reached it.
class Gate
{
public:
    void pass()
    {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        // Jobs and the test wait on the same condition variable for different things, so everybody
        // is woken and each checks its own condition. Once the gate is open, later jobs pass
        // without stopping.
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    void waitForWaiting(int count)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_waiting >= count; });
    }
    void open()
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_waiting = 0;
    bool m_open = false;
};

// The jobs that ran, from any worker.
class Ran
{
public:
    void add(int job)
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.insert(job);
    }
    std::set<int> jobs()
    {
        const std::lock_guard lock(m_mutex);
        return m_jobs;
    }

private:
    std::mutex m_mutex;
    std::set<int> m_jobs;
};

TEST(AnalysisRingTest, ResultsComeInTheOrderPutWhateverOrderTheJobsFinishAndAThrowInItsTurn)
{
    constexpr int kJobs = 12;
    std::atomic<int> finished { 0 };
    Gate lastOthers;
    Ring ring(4, "test-ring", [&](const int& job) {
        if (job == 0) // the first finishes last
            lastOthers.pass();
        // Job 0 is not counted until it is let through, so the count reaches 11 with the last of
        // the other eleven jobs. Job 5 is counted before it throws; otherwise the count would stop
        // at 10 and job 0 would wait for ever.
        if (++finished == kJobs - 1)
            lastOthers.open();
        if (job == 5)
            throw std::runtime_error("five");
        return std::to_string(job);
    });
    ASSERT_TRUE(ring.runAhead());
    // All twelve jobs are put before the first take, so the ring needs a slot for each.
    ASSERT_GE(ring.capacity(), static_cast<std::size_t>(kJobs));

    for (int job = 0; job < kJobs; ++job)
        ring.put(job);
    for (int job = 0; job < kJobs; ++job) {
        if (job == 5)
            EXPECT_THROW(ring.take(), std::runtime_error);
        else
            EXPECT_EQ(ring.take(), std::to_string(job));
    }
    // The job that threw has given its slot back like the others.
    EXPECT_EQ(ring.room(), ring.capacity());
}

// A result taken in place is held in its slot until the next take: the slot is not
// handed out meanwhile, and afterwards the ring goes round over it as over any other,
// each result where it belongs.
TEST(AnalysisRingTest, AResultTakenInPlaceIsHeldUntilTheNextTakeAndTheRingGoesRoundOverIt)
{
    const auto resultOf
        = [](int job) { return std::string(64, static_cast<char>('a' + job % 26)) + std::to_string(job); };
    Ring ring(2, "test-ring", resultOf);
    ASSERT_TRUE(ring.runAhead());
    const std::size_t capacity = ring.capacity();
    int put = 0;
    while (ring.room() > 0)
        ring.put(put++);
    int taken = 0;
    const std::string& held = ring.takeInPlace();
    EXPECT_EQ(held, resultOf(taken++));
    EXPECT_EQ(ring.room(), 0U); // the held slot is not free
    EXPECT_EQ(ring.take(), resultOf(taken++));
    EXPECT_EQ(ring.room(), 2U); // released by that take
    // Three rounds over every slot, in place and not, held ones included.
    for (std::size_t step = 0; step < 3 * capacity; ++step) {
        while (ring.room() > 0)
            ring.put(put++);
        if (step % 2 == 0)
            EXPECT_EQ(ring.takeInPlace(), resultOf(taken++));
        else
            EXPECT_EQ(ring.take(), resultOf(taken++));
    }
    ring.forget();
    EXPECT_EQ(ring.room(), capacity);
}

TEST(AnalysisRingTest, ForgottenJobsNotBegunNeverRunAndTheRingGoesOnOverTheSlotsOfThoseStillRunning)
{
    Gate gate;
    Ran ran;
    Ring ring(2, "test-ring", [&](const int& job) {
        // Jobs 0 and 1 occupy both workers at the gate, so 2 to 9 are certain to be queued and not
        // begun when forget is called.
        if (job < 2)
            gate.pass();
        ran.add(job);
        return std::to_string(job);
    });
    for (int job = 0; job < 10; ++job)
        ring.put(job);
    ring.handOver();
    gate.waitForWaiting(2); // both workers hold a job
    ring.forget();
    EXPECT_EQ(ring.room(), ring.capacity());
    gate.open();

    // Twice round the ring: the first round meets the slots of the two running jobs.
    for (int round = 0; round < 2; ++round) {
        // The rounds start at 100 and 1100, clear of the first ten numbers, so a job from 2 to 9
        // found in the record can only be a forgotten one that ran.
        const int first = 100 + round * 1000;
        const int count = static_cast<int>(ring.capacity());
        for (int job = first; job < first + count; ++job)
            ring.put(job);
        for (int job = first; job < first + count; ++job)
            ASSERT_EQ(ring.take(), std::to_string(job));
    }
    const std::set<int> jobs = ran.jobs();
    for (int job = 2; job < 10; ++job)
        EXPECT_FALSE(jobs.count(job)) << job;
    EXPECT_TRUE(jobs.count(0) && jobs.count(1));
}

TEST(AnalysisRingTest, TheEndWithJobsQueuedAndRunningLeavesTheQueuedAndWaitsForTheRunning)
{
    Gate gate;
    Ran ran;
    {
        // The gate and the record are declared outside this block because the workers use them
        // until the ring's destructor has finished.
        Ring ring(3, "test-ring", [&](const int& job) {
            gate.pass();
            ran.add(job);
            return std::string();
        });
        for (int job = 0; job < 20; ++job)
            ring.put(job);
        ring.handOver();
        gate.waitForWaiting(3);
        // The ring's end waits for running jobs, so the gate has to be opened first or the three
        // would never return.
        gate.open();
    } // ends with jobs still queued
    // At least three and not exactly three: a worker may pick up another job between the opening
    // of the gate and the end of the ring.
    EXPECT_GE(ran.jobs().size(), 3U); // the running ones were finished
}

// Each job handed over in time is told ahead once, a round of the workers before it:
// by the worker that begins the job that many places earlier.
TEST(AnalysisRingTest, EachJobHandedOverARoundAheadIsToldOnce)
{
    constexpr int kWorkers = 3;
    constexpr int kJobs = 40;
    std::mutex mutex;
    std::map<int, int> told;
    {
        Ring ring(
            kWorkers, "test-ring", [](const int& job) { return std::to_string(job); },
            [&](const int& job) {
                const std::lock_guard lock(mutex);
                ++told[job];
            });
        ASSERT_GE(ring.capacity(), static_cast<std::size_t>(kJobs));
        for (int job = 0; job < kJobs; ++job)
            ring.put(job);
        ring.handOver(); // all at once: every job but the last round has one a round on
        for (int job = 0; job < kJobs; ++job)
            EXPECT_EQ(ring.take(), std::to_string(job));
    }
    std::map<int, int> expected;
    for (int job = kWorkers; job < kJobs; ++job)
        expected[job] = 1;
    EXPECT_EQ(told, expected);
}

TEST(AnalysisRingTest, OneWorkerRunsNothingAhead)
{
    for (const int workers : { 1, 0 }) {
        const Ring ring(workers, "test-ring", [](const int&) { return std::string(); });
        EXPECT_FALSE(ring.runAhead());
        EXPECT_EQ(ring.capacity(), 0U);
    }
}

} // namespace
} // namespace sdx::maintenance
