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

// The whole process's processor time, in milliseconds: with the thread's own, it tells the work
// handed to other threads (the image files' encoding) from the thread's.
inline double ProcessCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}
