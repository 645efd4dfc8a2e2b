#include "plat_quit_signals.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <semaphore.h>
#include <string>
#include <thread>

#include "plat_thread.h"
#include <unistd.h>

#include "plat_kept_program.h"
#include "plat_sdl_internal.h"
#include "plat_steady_wait.h"
#include "plat_time.h"
#include "plat_unblocking_output.h"

namespace {

constexpr int kQuitSignals[] = { SIGTERM, SIGINT, SIGHUP };

// How much longer than the deadline a hold may keep the program.
constexpr uint32_t kMostHeldMs = 25000;
// How much longer than the deadline a machine too busy to run the interface thread may keep it.
constexpr uint32_t kMostStarvedMs = 25000;
// How often the watch looks.
constexpr uint32_t kLookMs = 50;
// How long the work kept at the deadline, from another thread, may take.
constexpr uint32_t kMostKeepingMs = 25000;

// Written by the signal handler: only lock-free atomics and sem_post are safe there.
std::atomic<int> gQuitSignals { 0 };
std::atomic<uint32_t> gQuitSignalsEver { 0 };
sem_t gWake;
bool gCatching = false;
bool gCaught[sizeof(kQuitSignals) / sizeof(kQuitSignals[0])] = {};

// The deadline's state, between the interface thread, the waker and the watch.
std::atomic<uint32_t> gDeadlineMs { 0 };
std::atomic<bool> gReleased { false };
std::atomic<int> gHolds { 0 };
std::atomic<bool> gWatching { false };
// The interface thread's scheduling figures and state, opened while descriptors are still to be had.
int gInterfaceSchedStat = -1;
int gInterfaceStat = -1;

static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<uint32_t>::is_always_lock_free);

void OnQuitSignal(int)
{
    const int saved = errno;
    gQuitSignals.fetch_add(1);
    gQuitSignalsEver.fetch_add(1);
    // A script's program is ended with the script: a read from it would otherwise wait for it.
    PlatEndKeptProgramsForQuit();
    sem_post(&gWake);
    errno = saved;
}

// What the kernel says of the interface thread: the processor time it has had, and whether it
// is running or waiting for a processor (rather than sleeping or waiting for the disk).
struct InterfaceThreadNow {
    bool known = false;
    uint64_t ranMs = 0;
    bool runnable = false;
};

InterfaceThreadNow LookAtInterfaceThread()
{
    InterfaceThreadNow now;
    if (gInterfaceSchedStat < 0 || gInterfaceStat < 0)
        return now;
    char text[512];
    // "time on a processor, time waiting to run, slices" in nanoseconds.
    ssize_t n = pread(gInterfaceSchedStat, text, sizeof text - 1, 0);
    if (n <= 0)
        return now;
    text[n] = '\0';
    now.ranMs = std::strtoull(text, nullptr, 10) / 1000000u;
    // "tid (name) state ...": the name may hold anything, so the state follows the last ')'.
    n = pread(gInterfaceStat, text, sizeof text - 1, 0);
    if (n <= 0)
        return now;
    text[n] = '\0';
    const char* close = std::strrchr(text, ')');
    if (!close || close[1] != ' ')
        return now;
    now.runnable = close[2] == 'R';
    now.known = true;
    return now;
}

// The interface thread did not answer: what keeps the work runs on a thread of its own, so that
// a keeping that cannot finish (a disk that does not answer either) holds the ending only so long.
void KeepWhatTheInterfaceThreadCannot()
{
    // The deadline ends the process once: one keeping at most.
    static std::atomic<bool> done { false };
    PlatThread keeping;
    if (!keeping.Start("quit keeper", [] { PlatRunSteadyKeeper(); done.store(true); }))
        return;
    keeping.Detach();
    for (uint32_t waited = 0; !done.load() && waited < kMostKeepingMs; waited += kLookMs)
        PlatSleep(kLookMs);
}

// From the first request on: ends a process that is still there when its time is up. The time
// counted is the program's own: while the interface thread is running or waiting to run, only
// the processor time it got counts, so a machine too busy to run it gives the wait back (up to
// a limit) and a slow quit is ended for its slowness, not for its neighbours'. Time it spends
// asleep or waiting for a lock or the disk counts whole.
void WatchTheDeadline(uint32_t deadlineMs)
{
    const uint32_t start = PlatTickCount();
    uint32_t last = start;
    InterfaceThreadNow before = LookAtInterfaceThread();
    uint64_t counted = 0;
    for (;;) {
        PlatSleep(kLookMs);
        if (gReleased.load())
            return;
        const uint32_t now = PlatTickCount();
        const uint32_t step = now - last;
        last = now;
        const InterfaceThreadNow seen = LookAtInterfaceThread();
        if (seen.known && before.known && seen.runnable)
            counted += std::min<uint64_t>(step, seen.ranMs - before.ranMs);
        else
            counted += step;
        before = seen;
        const uint32_t waited = now - start;
        const bool held = gHolds.load() > 0;
        const uint64_t due = deadlineMs + (held ? kMostHeldMs : 0);
        if (counted < due && waited < due + kMostStarvedMs)
            continue;
        // Said through the queue: a standard error nobody reads must not hold the ending.
        PlatErrorLine("Celvane: still running %u ms after being asked to quit; ending now.\n", unsigned(waited));
        KeepWhatTheInterfaceThreadCannot();
        PlatDrainUnblockingOutput(2, 200);
        _exit(1);
    }
}

// Wakes a pump that waits for events: an event the pump passes over, after which it looks at
// the signals taken. The first request also starts the deadline's watch.
void WakeThePump()
{
    for (;;) {
        while (sem_wait(&gWake) != 0 && errno == EINTR) { }
        const uint32_t deadline = gDeadlineMs.load();
        if (deadline > 0 && !gReleased.load() && !gWatching.exchange(true))
        {
            PlatThread watch;
            // A watch that could not start is tried again at the next signal.
            if (watch.Start("quit watchdog", [deadline] { WatchTheDeadline(deadline); }))
                watch.Detach();
            else
                gWatching.store(false);
        }
        const uint32_t type = PlatWakeUpEventType();
        if (type != 0 && SDL_WasInit(SDL_INIT_EVENTS)) {
            SDL_Event event {};
            event.type = type;
            SDL_PushEvent(&event);
        }
    }
}

bool Catch(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return sigaction(signal, &action, nullptr) == 0;
}

bool Ignored(int signal)
{
    struct sigaction now {};
    return sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

} // namespace

bool PlatCatchQuitSignals()
{
    if (!gCatching) {
        if (sem_init(&gWake, 0, 0) != 0)
            return false;
        PlatThread waker;
        if (!waker.Start("quit waker", WakeThePump))
            return false;
        waker.Detach();
        gCatching = true;
        const std::string task = "/proc/self/task/" + std::to_string(gettid());
        gInterfaceSchedStat = open((task + "/schedstat").c_str(), O_RDONLY | O_CLOEXEC);
        gInterfaceStat = open((task + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    }
    gReleased.store(false);
    bool caught = true;
    for (size_t i = 0; i < sizeof(kQuitSignals) / sizeof(kQuitSignals[0]); i++) {
        // Asked for when the program started: nohup's hang-up, a background job's interrupt.
        if (!gCaught[i] && Ignored(kQuitSignals[i]))
            continue;
        gCaught[i] = Catch(kQuitSignals[i], OnQuitSignal);
        caught = gCaught[i] && caught;
    }
    return caught;
}

void PlatReleaseQuitSignals()
{
    gReleased.store(true);
    for (size_t i = 0; i < sizeof(kQuitSignals) / sizeof(kQuitSignals[0]); i++) {
        if (gCaught[i])
            Catch(kQuitSignals[i], SIG_DFL);
        gCaught[i] = false;
    }
}

bool PlatTakeQuitSignal()
{
    int pending = gQuitSignals.load();
    while (pending > 0) {
        if (gQuitSignals.compare_exchange_weak(pending, pending - 1))
            return true;
    }
    return false;
}

uint32_t PlatQuitSignalsCaught()
{
    return gQuitSignalsEver.load();
}

void PlatSetQuitDeadline(uint32_t ms)
{
    gDeadlineMs.store(ms);
}

PlatQuitDeadlineHold::PlatQuitDeadlineHold()
{
    gHolds.fetch_add(1);
}

PlatQuitDeadlineHold::~PlatQuitDeadlineHold()
{
    gHolds.fetch_sub(1);
}
