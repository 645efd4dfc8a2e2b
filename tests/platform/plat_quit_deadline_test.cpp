// The quit deadline ends a program that takes too long to quit, and counts only the time the
// program had a processor for: on a machine too busy to run its interface thread, the wait is
// given back.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "plat_quit_signals.h"

namespace {

double ThreadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// In a child: asks itself to quit with a deadline of 300 ms, then works for workMs of its own
// processor time (for ever when negative) before ending by itself with status 0. With a neighbour, the child
// shares one processor with a thread that always wants it, at a far higher priority than the interface
// thread's: the interface thread waits long stretches between short turns, as it does on a busy machine.
// The child's wait status.
int QuitThatWorks(double workMs, bool busyNeighbour)
{
    const pid_t child = fork();
    if (child != 0) {
        int status = 0;
        waitpid(child, &status, 0);
        return status;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
    std::atomic<bool> done { false };
    std::thread neighbour;
    if (busyNeighbour) {
        neighbour = std::thread([&done] {
            while (!done.load(std::memory_order_relaxed)) { }
        });
        setpriority(PRIO_PROCESS, 0, 19);
    }
    if (!PlatCatchQuitSignals())
        _exit(3);
    PlatSetQuitDeadline(300);
    raise(SIGTERM);
    for (const double start = ThreadCpuMs(); workMs < 0 || ThreadCpuMs() - start < workMs;) { }
    PlatReleaseQuitSignals();
    done.store(true);
    if (neighbour.joinable())
        neighbour.join();
    _exit(0);
}

TEST(QuitDeadline, EndsAQuitThatWorksPastItAndGivesBackTheWaitForAProcessor)
{
    const int stuck = QuitThatWorks(-1, false);
    ASSERT_TRUE(WIFEXITED(stuck));
    EXPECT_EQ(WEXITSTATUS(stuck), 1);
    // 10 ms of its own work, spread over a second or more by the neighbour: within the deadline.
    const int starved = QuitThatWorks(10, true);
    ASSERT_TRUE(WIFEXITED(starved));
    EXPECT_EQ(WEXITSTATUS(starved), 0);
}

} // namespace
