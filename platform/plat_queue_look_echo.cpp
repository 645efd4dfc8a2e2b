/*
 * Times the gap between two looks at the event queue on two clocks and appends the long ones to a
 * file. A look writes the stretch it ends under the kind set last, so a new kind has to be set
 * after that look.
 */
#include "plat_queue_look_echo.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int64_t kEchoFromNs = 50 * 1000 * 1000;

int EchoFile()
{
    // The variable is read once, at the first call; a failed open also gives -1 and keeps the echo
    // off for good.
    static const int fd = [] {
        const char* path = std::getenv("CELVANE_QUEUE_ECHO");
        return path && *path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }();
    return fd;
}

int64_t Nanoseconds(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Interface thread only. A negative start: no stretch runs (before the first look, or waiting).
int64_t gCpuStart = -1;
int64_t gWallStart = 0;
const char* gKind = "start";

} // namespace

void PlatEchoQueueLook()
{
    if (EchoFile() < 0)
        return;
    const int64_t cpu = Nanoseconds(CLOCK_THREAD_CPUTIME_ID);
    const int64_t wall = Nanoseconds(CLOCK_MONOTONIC);
    // Either clock is enough: 10 ms of processor time within 60 ms of wall time writes "10.0
    // 60.0".
    if (gCpuStart >= 0 && (cpu - gCpuStart >= kEchoFromNs || wall - gWallStart >= kEchoFromNs)) {
        char line[96];
        const int length = std::snprintf(line, sizeof line, "%s %.1f %.1f\n", gKind,
            double(cpu - gCpuStart) / 1e6, double(wall - gWallStart) / 1e6);
        // A lost line only leaves the measure short of one stretch.
        if (length > 0) {
            [[maybe_unused]] const ssize_t written = write(EchoFile(), line, size_t(length));
        }
    }
    gCpuStart = cpu;
    gWallStart = wall;
}

void PlatEchoWaitStarts()
{
    if (EchoFile() < 0)
        return;
    PlatEchoQueueLook();
    // Must follow the look, which sets a start itself; the first look after the wait then writes
    // nothing.
    gCpuStart = -1;
}

void PlatEchoHandling(const char* kind)
{
    gKind = kind;
}
