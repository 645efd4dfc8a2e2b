#pragma once
#include <cstdint>

// SIGTERM, SIGINT and SIGHUP (the session ending, Ctrl+C, the terminal gone) ask the program to
// end instead of ending it at once: the request reaches the interface thread through the message
// pump (PlatSetQuitRequestHandler), so that the application keeps what it must and leaves its run
// loop by the normal path.

// Catches the three signals from now on; call once at start-up, before other threads run. A
// signal the program was started ignoring (nohup, a background job) stays ignored. A request that
// arrives before the pump runs waits for it. False when the signals cannot be caught.
bool PlatCatchQuitSignals();
// The signals end the program again, as by default, and no deadline runs any more.
void PlatReleaseQuitSignals();
// True once for every caught signal not yet taken (the pump takes them).
bool PlatTakeQuitSignal();
// How many signals were caught since the program started, taken or not: work that runs long on
// any thread (a script) compares it with what it was when the work began, and stops.
uint32_t PlatQuitSignalsCaught();

// Whatever holds the interface thread, the program does not outlive the request by much: once a
// caught signal is ms old and PlatReleaseQuitSignals has not been called, the process ends at
// once with status 1, saying so on the terminal. Time the interface thread spent waiting for a
// processor on a busy machine is added to the deadline, up to a limit. 0 (the default) sets no
// deadline.
void PlatSetQuitDeadline(uint32_t ms);

// While one lives, work that must not be cut off (a copy of unsaved work being written) holds the
// deadline back, up to a limit of its own: a cut-off copy is worth nothing.
class PlatQuitDeadlineHold {
public:
    PlatQuitDeadlineHold();
    ~PlatQuitDeadlineHold();
    PlatQuitDeadlineHold(const PlatQuitDeadlineHold&) = delete;
    PlatQuitDeadlineHold& operator=(const PlatQuitDeadlineHold&) = delete;
};
