#pragma once

// The interface thread's waits in a blocking call that touches nothing the windows' handlers
// change (the open document): a finished picture being pushed to a display that does not
// answer. When the quit's deadline comes and the interface thread has not answered, the work is
// kept from another thread only if that thread is held in such a wait: it is claimed there, and
// once claimed it never leaves the wait, so nothing it would do next meets the reading.

// Marks the wait for as long as it lives. Nests. Leaving it while claimed waits for good: the
// program is ending.
class PlatSteadyWait {
public:
    PlatSteadyWait();
    ~PlatSteadyWait();
    PlatSteadyWait(const PlatSteadyWait&) = delete;
    PlatSteadyWait& operator=(const PlatSteadyWait&) = delete;
};

// Marks long work under way for as long as it lives (work that shows its progress and lets
// other events be handled meanwhile may be half-way through a change): a steady wait inside it
// does not count. Nests.
class PlatUnsteadyWork {
public:
    PlatUnsteadyWork();
    ~PlatUnsteadyWork();
    PlatUnsteadyWork(const PlatUnsteadyWork&) = delete;
    PlatUnsteadyWork& operator=(const PlatUnsteadyWork&) = delete;
};

// What keeps the work at the quit's deadline, on a thread other than the interface thread.
// `steady`: the interface thread was held in a steady wait, which it now does not leave, so the
// keeper may read what the handlers change; otherwise it must read none of it.
using PlatSteadyKeeper = void (*)(bool steady);

// The keeper from now on; null: none. Set and cleared on the interface thread; a keeper that
// runs unsteady may still be running when this returns, and must touch nothing the caller owns.
void PlatSetSteadyKeeper(PlatSteadyKeeper keeper);

// Claims the interface thread if it is held in a steady wait outside long work, then runs the
// keeper; false when
// there is none. On any thread but the interface thread.
bool PlatRunSteadyKeeper();

// Gives the claimed wait back (for tests: a program that is ending never does).
void PlatReleaseSteadyClaim();
