#pragma once

#include <cstdint>

#include "plat_event.h"

// Work another thread does on what the windows' handlers change (the open document, read for
// its recovery copy) while the interface thread waits for its next event. Every event is handed
// to its window through the gate: before input the work gives way at once, and before anything
// else it is waited for, unless input arrives meanwhile. The interface thread also passes the
// gate wherever it acts outside a window's handler.
//
// `input` says whether the user's input (or the end of the run) waits to be handled.
using PlatHandlingGate = void (*)(bool input);

// The gate; null: none.
void PlatSetHandlingGate(PlatHandlingGate gate);
void PlatPassHandlingGate(bool input);

// Whether a press, release, move, wheel turn, key, drop, close box or quit waits in the queue, or a quit
// signal has come since `quitSignals` of them had (PlatQuitSignalsCaught). The interface thread
// only: it takes what the display sent meanwhile into the queue, handling nothing.
bool PlatInputWaiting(uint32_t quitSignals);

// Whether the event is the user's input: what a disabled window does not get.
bool PlatIsInput(PlatEventType type);

// How many windows' handlers are running now, one inside another (a modal loop or a long task
// that lets events through runs in a handler): 0 between events. The interface thread only.
int32_t PlatHandlersRunning();
// Counts a handler as running for as long as it lives.
class PlatHandlerScope {
public:
    PlatHandlerScope();
    ~PlatHandlerScope();
    PlatHandlerScope(const PlatHandlerScope&) = delete;
    PlatHandlerScope& operator=(const PlatHandlerScope&) = delete;
};

// Milliseconds since input was last handed to a window (since the start before any).
uint32_t PlatMsSinceInput();
// Notes input handed over now.
void PlatNoteInput();
