#pragma once

#include <cstdint>

// The threads the passes over a large mesh share their runs out to. Starting a thread for each
// run cost more than many of those passes (a few milliseconds for eight on a busy machine), and a
// thread started afresh takes its memory from pages the system has yet to hand it, where a
// thread that stays keeps reusing what it freed. The threads start at the first use and wait for
// work for as long as the program runs.
//
// What a run may do. The runs of one job run at once, on the caller's thread and on the pool's,
// while the caller waits for them; so a run:
// - touches its own range of items and its own results (the slots numbered by its run), and
//   otherwise only reads what the caller set up before the job and leaves alone until it returns;
// - reaches nothing the caller does not hand it: a pool thread has its own thread-locals, so a
//   setting the caller holds in one (view quality, key defaults) is handed in and set by the run;
// - calls nothing of the windows, the display, the console or the layer scripts, and never waits
//   for the caller or for a lock the caller may hold, which the caller cannot give up meanwhile;
// - may share work of its own out to the pool: that job is served as any other;
// - must not throw. A run that can fail (memory running out) catches it and says so in its
//   result. One that throws all the same is caught by the pool: the other runs are still done,
//   and the caller is told the job failed, as a value it checks, rather than the program ending
//   or the pool being left waiting.
//
// How a job given to the pool ended.
enum class PoolRun : int32_t {
    // Every run was done.
    kDone,
    // A run ended by an exception (memory ran out, say); the others were done. The exception goes
    // no further, and the pool takes the next job as ever. What the failed run was to make is
    // missing or half made: the caller makes it another way or does without.
    kFailed,
};

// Runs run(context, 0) .. run(context, runs - 1), each once, and returns once all are done, also
// when one of them threw. Run 0 runs on the calling thread, which then takes any run no pool
// thread has started yet. The pool serves several callers at once, its own threads included (a
// run that shares out work of its own): each caller does the runs no thread is free for. Without
// threads (none could be started) every run is done on the calling thread.
[[nodiscard]] PoolRun RunOnPool(int32_t runs, void (*run)(const void* context, int32_t index), const void* context);

