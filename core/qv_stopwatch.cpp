/*
 * Times an interval as the difference of two readings from one replaceable tick function: Start
 * stores the first, and Stop and Elapsed take the second only while the watch runs.
 */
#include "qv_stopwatch.h"

#include "plat_time.h"

#include <atomic>

namespace {

std::atomic<QV_TickSource> gTickSource { PlatTickCount };

float SecondsSince(uint32_t start)
{
    const uint32_t now = gTickSource.load(std::memory_order_relaxed)();
    // A start of 0xFFFFFF00 and a now of 0x100 give 512 ticks, so 0.512 seconds.
    return float(uint32_t(now - start)) / 1000.0f;
}

} // namespace

uint32_t QV_StopwatchTicks()
{
    return gTickSource.load(std::memory_order_relaxed)();
}

void QV_SetStopwatchTickSource(QV_TickSource source)
{
    gTickSource.store(source ? source : PlatTickCount, std::memory_order_relaxed);
}

void QV_Stopwatch::Start()
{
    elapsed = 0.0f;
    start = gTickSource.load(std::memory_order_relaxed)();
    running = true;
}

void QV_Stopwatch::Stop()
{
    if (running)
        elapsed = SecondsSince(start);
    running = false;
}

float QV_Stopwatch::Elapsed()
{
    if (running)
        elapsed = SecondsSince(start);
    return elapsed;
}
