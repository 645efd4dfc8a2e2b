#pragma once
#include <cstdint>

// Milliseconds from a monotonic clock, cut to 32 bits: callers compare
// differences, which stay right across the wrap.
uint32_t PlatTickCount();

// Suspends the calling thread for at least the given milliseconds.
void PlatSleep(uint32_t ms);

// Processor seconds the calling thread, and the whole process, have had: what work cost the
// program, which a busy machine does not stretch as it stretches the clock's time.
double PlatThreadCpuSeconds();
double PlatProcessCpuSeconds();

// When an input event happened, in milliseconds of clocks that only differences are taken of:
// the tick count's, which every event has, and the display server's, where the server stamped
// the event. The server's is the truer one: the program may read an event long after it
// happened (its handling of the one before was slow), and only the server saw it when it came.
struct PlatEventTime {
    uint32_t ticks = 0;
    uint32_t serverTime = 0;
    bool hasServerTime = false;
};

// Now, on the tick clock: for input the program makes itself.
PlatEventTime PlatEventTimeNow();
// Seconds from earlier to later: on the server's clock when both have its time, else on the
// tick clock (the two clocks start at different moments and never mix).
float PlatSecondsBetween(const PlatEventTime& earlier, const PlatEventTime& later);
