#pragma once

#include <cstdint>

// The threads the passes over a large mesh share their runs out to. Starting a thread for each
// run cost more than many of those passes (a few milliseconds for eight on a busy machine), and a
// thread started afresh takes its memory from pages the system has yet to hand it, where a
// thread that stays keeps reusing what it freed. The threads start at the first use and wait for
// work for as long as the program runs.
//
// How a job given to the pool ended.
enum class PoolRun : int32_t {
    // Every run was done.
    kDone,
    // Nothing was run: the caller runs the work its own way.
    kRefused,
    // A run ended by an exception (memory ran out, say); the others were done. The exception goes
    // no further, and the pool takes the next job as ever.
    kFailed,
};

// Runs run(context, 1) .. run(context, runs - 1) on the pool's threads and run(context, 0) on the
// calling thread, which takes any run no pool thread has started yet once its own is done, and
// returns once all are done, also when one of them threw. Refused when the pool cannot take the
// work: it is at work for another caller, the caller is one of its threads, or its threads
// cannot be had.
PoolRun RunOnPool(int32_t runs, void (*run)(const void* context, int32_t index), const void* context);

