// The quit's deadline keeps the work from its own thread only where the interface thread is held
// in a steady wait, and that thread never comes out of the wait while the work is kept.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "plat_quit_signals.h"
#include "plat_steady_wait.h"

namespace {

// The child's pipe to the parent: what the keeper saw, and whether the interface thread went on.
int gTold = -1;

void Tell(const char* what)
{
    const ssize_t ignored = write(gTold, what, std::char_traits<char>::length(what));
    (void)ignored;
}

void Keeper(bool steady)
{
    Tell(steady ? "steady;" : "busy;");
    // Past the end of the interface thread's wait: a thread let out of it would say so meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    Tell("kept;");
}

enum class Held { kInASteadyWait, kInAWaitWithinLongWork, kWorking, kNoKeeper };

// In a child: asks itself to quit with a deadline of 300 ms while its interface thread is held as
// given (in a steady wait of 600 ms, or for 2 s in one within long work or working), after which that thread says it went on and the
// child ends by itself with status 0. What the child told, and its exit status.
std::string QuitWhileHeld(Held held, int& exitStatus)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child != 0) {
        close(fds[1]);
        std::string told;
        char bytes[64];
        ssize_t got = 0;
        while ((got = read(fds[0], bytes, sizeof bytes)) > 0)
            told.append(bytes, size_t(got));
        close(fds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return told;
    }
    close(fds[0]);
    gTold = fds[1];
    if (!PlatCatchQuitSignals())
        _exit(3);
    PlatSetQuitDeadline(300);
    if (held != Held::kNoKeeper)
        PlatSetSteadyKeeper(Keeper);
    raise(SIGTERM);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(held == Held::kInASteadyWait ? 600 : 2000);
    if (held == Held::kInASteadyWait) {
        const PlatSteadyWait steady;
        std::this_thread::sleep_until(until);
    } else if (held == Held::kInAWaitWithinLongWork) {
        const PlatUnsteadyWork underWay;
        const PlatSteadyWait steady;
        std::this_thread::sleep_until(until);
    } else {
        while (std::chrono::steady_clock::now() < until) { }
    }
    Tell("went on;");
    PlatReleaseQuitSignals();
    _exit(0);
}

TEST(SteadyWait, TheDeadlineKeepsTheWorkOnlyWhereTheInterfaceThreadWaitsSteady)
{
    const struct {
        Held held;
        const char* told;
    } cases[] = {
        // Claimed in its wait, the thread stays there until the program has ended.
        { Held::kInASteadyWait, "steady;kept;" },
        // Working, or waiting half-way through long work, the thread is not stopped: the keeper
        // reads nothing of what it changes.
        { Held::kInAWaitWithinLongWork, "busy;kept;" },
        { Held::kWorking, "busy;kept;" },
        { Held::kNoKeeper, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        int status = -1;
        const std::string told = QuitWhileHeld(c.held, status);
        EXPECT_EQ(status, 1) << "ended by the deadline";
        EXPECT_EQ(told, c.told) << "\"went on\": the interface thread came out of its wait";
    }
}

// Given back, the wait ends as it would have; a keeper cleared first never runs.
TEST(SteadyWait, AReleasedClaimLetsTheWaitEndAndAClearedKeeperNeverRuns)
{
    std::atomic<bool> inside { false }, left { false };
    PlatSetSteadyKeeper([](bool steady) { EXPECT_TRUE(steady); });
    std::thread held([&] {
        const PlatSteadyWait steady;
        inside.store(true);
        while (!left.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    while (!inside.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(PlatRunSteadyKeeper());
    left.store(true);
    PlatReleaseSteadyClaim();
    held.join();
    PlatSetSteadyKeeper(nullptr);
    EXPECT_FALSE(PlatRunSteadyKeeper());
}

} // namespace
