#pragma once

// With CELVANE_QUEUE_ECHO naming a file, every stretch of 50 ms or more in which the interface
// thread did not look at its event queue appends a line to it:
//   KIND CPU_MS WALL_MS
// CPU_MS is the interface thread's own processor time over the stretch (what a busy machine's
// scheduler does not add), WALL_MS the clock's, both without the time spent waiting for events;
// KIND names what the pump handed out last before it (input, window, wakeup, timer, show, other,
// or start before the first). A stretch spans a handler and whatever runs before the next look
// (a window's start-up, a nested loop's handler), so it is the time the window could not answer.
// What measures the window's answering (bench/movie_import.sh) reads it to tell the program's own
// work from the machine's load. Interface thread only; two clock reads a look when set, one test
// when not.

// The pump looks at the queue now: the stretch since the last look ends.
void PlatEchoQueueLook();
// The pump starts waiting for events: the waiting is no part of a stretch.
void PlatEchoWaitStarts();
// The pump hands out something of that kind (a string that lives as long as the program).
void PlatEchoHandling(const char* kind);
