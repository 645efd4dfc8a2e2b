#pragma once

#include <ctime>

// The calling thread's own processor time, in milliseconds: steadier than the wall clock on a
// busy machine, and blind to work the thread hands to others.
inline double ThreadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}
