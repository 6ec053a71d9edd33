#pragma once

#include <chrono>
#include <cstdint>

#include <time.h>

namespace velmora::bench
{
// The calling thread's CPU time: on a shared machine a wall clock would time the other processes
// that preempt a call, not the call.
struct ThreadCpuClock
{
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<ThreadCpuClock, duration>;

    static time_point now() noexcept
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return time_point(duration(std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec));
    }
};

inline double secondsOf(ThreadCpuClock::duration d)
{
    return std::chrono::duration<double>(d).count();
}
} // namespace velmora::bench
