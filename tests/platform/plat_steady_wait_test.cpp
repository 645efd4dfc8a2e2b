// The quit's deadline keeps the work from its own thread only where the interface thread is held
// in a steady wait, and that thread never comes out of the wait while the work is kept.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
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
// Set once the keeper runs; counted up by the interface thread for as long as it goes on.
std::atomic<bool> gKeeperRuns { false };
std::atomic<uint64_t> gWentOn { 0 };

void Tell(const char* what)
{
    const ssize_t ignored = write(gTold, what, std::char_traits<char>::length(what));
    (void)ignored;
}

void Keeper(bool steady)
{
    Tell(steady ? "steady;" : "busy;");
    const uint64_t before = gWentOn.load();
    gKeeperRuns.store(true);
    // Long enough for a thread let out of its wait to be seen going on, on a machine however busy.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    if (gWentOn.load() != before)
        Tell("went on;");
    Tell("kept;");
}

enum class Held { kInASteadyWait, kInAWaitWithinLongWork, kWorking, kNoKeeper };

// The interface thread goes on working, for as long as the process lasts.
[[noreturn]] void GoOn()
{
    for (;;)
        gWentOn.fetch_add(1);
}

// In a child: asks itself to quit with a deadline of 300 ms while its interface thread is held as
// given (in a steady wait, or one within long work, until the keeper runs; or working), and goes
// on working after it: only the deadline ends the child. What the child told, and its exit status.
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
    const auto waitForTheKeeper = [] {
        while (!gKeeperRuns.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    if (held == Held::kInASteadyWait) {
        const PlatSteadyWait steady;
        waitForTheKeeper();
    } else if (held == Held::kInAWaitWithinLongWork) {
        const PlatUnsteadyWork underWay;
        const PlatSteadyWait steady;
        waitForTheKeeper();
    }
    GoOn();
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
        { Held::kInAWaitWithinLongWork, "busy;went on;kept;" },
        { Held::kWorking, "busy;went on;kept;" },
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
