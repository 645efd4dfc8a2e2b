/*
 * Reads the system's clocks for ticks, processor time and the span between two input events, and
 * puts threads to sleep.
 */
#include "plat_time.h"

#include <time.h>

uint32_t PlatTickCount()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
    return uint32_t(ms);
}

void PlatSleep(uint32_t ms)
{
    timespec ts;
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = long(ms % 1000) * 1000000L;
    // A signal ends nanosleep early and leaves the remaining time in ts, so the next pass sleeps
    // only the rest.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

namespace {

double ClockSeconds(clockid_t clock)
{
    timespec ts {};
    if (clock_gettime(clock, &ts) != 0)
        return 0;
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace

double PlatThreadCpuSeconds()
{
    return ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
}

double PlatProcessCpuSeconds()
{
    return ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

PlatEventTime PlatEventTimeNow()
{
    PlatEventTime now;
    now.ticks = PlatTickCount();
    return now;
}

float PlatSecondsBetween(const PlatEventTime& earlier, const PlatEventTime& later)
{
    const bool server = earlier.hasServerTime && later.hasServerTime;
    // Unsigned subtraction carries over the wrap: from 4294967290 to 4 is 10 ms.
    const uint32_t ms = server ? later.serverTime - earlier.serverTime : later.ticks - earlier.ticks;
    return static_cast<float>(ms) / 1000.0f;
}
