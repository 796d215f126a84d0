#pragma once

#include <chrono>
#include <ctime>
#include <thread>

namespace sdx::test {

// Until the kernel's file clock (the coarse clock that stamps file times) has passed
// this moment: whatever changes after that carries a later time than what was made
// before.
inline void waitForTheFileClockToPassNow()
{
    timespec fine {};
    ::clock_gettime(CLOCK_REALTIME, &fine);
    for (;;) {
        timespec coarse {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &coarse);
        if (coarse.tv_sec > fine.tv_sec || (coarse.tv_sec == fine.tv_sec && coarse.tv_nsec > fine.tv_nsec))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace sdx::test
