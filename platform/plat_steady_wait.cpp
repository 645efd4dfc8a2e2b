/*
 * Counts, under one lock, the steady waits and the unsteady work now alive, and lets
 * PlatRunSteadyKeeper claim the thread held in such a wait. The claim is a flag that the wait's
 * destructor blocks on, so the claimed thread stays there until PlatReleaseSteadyClaim clears it.
 * The keeper itself runs with the lock free.
 */
#include "plat_steady_wait.h"

#include <condition_variable>
#include <mutex>

namespace {

struct Steady {
    std::mutex lock;
    std::condition_variable released;
    int waits = 0;
    int unsteady = 0;
    bool claimed = false;
    PlatSteadyKeeper keeper = nullptr;
};

Steady& State()
{
    static Steady state;
    return state;
}

} // namespace

PlatSteadyWait::PlatSteadyWait()
{
    const std::lock_guard<std::mutex> hold(State().lock);
    State().waits++;
}

PlatSteadyWait::~PlatSteadyWait()
{
    std::unique_lock<std::mutex> hold(State().lock);
    // The condition wait gives up the lock while it sleeps, so PlatReleaseSteadyClaim can take it
    // to clear the flag.
    State().released.wait(hold, [] { return !State().claimed; });
    State().waits--;
}

PlatUnsteadyWork::PlatUnsteadyWork()
{
    const std::lock_guard<std::mutex> hold(State().lock);
    State().unsteady++;
}

PlatUnsteadyWork::~PlatUnsteadyWork()
{
    const std::lock_guard<std::mutex> hold(State().lock);
    State().unsteady--;
}

void PlatSetSteadyKeeper(PlatSteadyKeeper keeper)
{
    const std::lock_guard<std::mutex> hold(State().lock);
    State().keeper = keeper;
}

bool PlatRunSteadyKeeper()
{
    PlatSteadyKeeper keeper = nullptr;
    bool steady = false;
    {
        // Claimed under the same lock that registers the keeper: a keeper cleared before the
        // claim never runs, and once claimed the thread that would clear it stays in its wait.
        const std::lock_guard<std::mutex> hold(State().lock);
        keeper = State().keeper;
        // One wait inside one piece of unsteady work gives false: waits is 1, but unsteady is 1
        // too.
        steady = keeper && State().waits > 0 && State().unsteady == 0;
        if (steady)
            State().claimed = true;
    }
    if (!keeper)
        return false;
    keeper(steady);
    return true;
}

void PlatReleaseSteadyClaim()
{
    {
        const std::lock_guard<std::mutex> hold(State().lock);
        State().claimed = false;
    }
    State().released.notify_all();
}
