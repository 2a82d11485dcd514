// The clock of the manually timed benchmarks: the calling thread's processor
// time (user and system), so a figure is per core and does not change when
// other programs share the machine.
#pragma once

#include <time.h>

inline double BenchThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}
