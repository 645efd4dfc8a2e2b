#pragma once

#include <algorithm>
#include <cstdint>

#include "plat_machine.h"
#include "run_pool.h"

// Below this many objects a pass over a mesh's objects is done on one thread: starting others
// costs more than it saves.
constexpr int32_t kObjectsPerRun = 4096;

// Calls work(run) for the runs 0..runs-1 on the run pool (run_pool.h, whose rules the work keeps)
// and returns once all are done. False when a run ended by an exception (memory ran out, say),
// which goes no further: the other runs were done, and the caller makes that run's part another
// way or does without it.
template <typename Work> [[nodiscard]] bool ForEachRun(int32_t runs, const Work& work)
{
    const auto call = [](const void* context, int32_t run) { (*static_cast<const Work*>(context))(run); };
    return RunOnPool(runs, call, &work) == PoolRun::kDone;
}

// How many ranges ForEachRange shares count items out in: as many as there are usable processors,
// each of at least minPerRun items, and one at least.
inline int32_t CountRanges(int32_t count, int32_t minPerRun)
{
    const int32_t most = count / std::max(minPerRun, 1);
    // Asking for the processors costs system calls: a small count, as most records have, is one
    // range whatever the machine.
    if (most <= 1)
        return 1;
    return std::clamp(std::min(PlatUsableProcessors(), most), 1, 64);
}

// The first item of the range of that number when count items are shared out in ranges; the
// range after the last starts at count.
inline int32_t RangeStart(int32_t count, int32_t ranges, int32_t range)
{
    return int32_t(int64_t(count) * range / std::max(ranges, 1));
}

// Calls work(range, first, end) for the ranges 0..ranges-1 of the items 0..count-1 (ForEachRun).
// For passes that keep a result per range and put them together in range order afterwards; the
// caller counts the ranges once (CountRanges), so that every pass over the same items agrees.
template <typename Work> [[nodiscard]] bool ForEachNumberedRange(int32_t count, int32_t ranges, const Work& work)
{
    return ForEachRun(ranges, [&work, count, ranges](int32_t range) {
        work(range, RangeStart(count, ranges, range), RangeStart(count, ranges, range + 1));
    });
}

// Calls work(first, end) over the items 0..count-1 in as many runs as there are usable
// processors, each of at least minPerRun items (ForEachRun). For passes over a large mesh's
// objects where each item's work touches that item only.
template <typename Work> [[nodiscard]] bool ForEachRange(int32_t count, int32_t minPerRun, const Work& work)
{
    return ForEachNumberedRange(count, CountRanges(count, minPerRun),
        [&work](int32_t, int32_t first, int32_t end) { work(first, end); });
}

// ForEachNumberedRange for a pass whose work, done again for a range, comes to the same part
// whatever an earlier call for that range left: when a run fails, every range is done again on
// this thread, where what the work throws reaches the caller as from its own code.
template <typename Work> void ForEachNumberedRangeOrHere(int32_t count, int32_t ranges, const Work& work)
{
    if (ForEachNumberedRange(count, ranges, work))
        return;
    for (int32_t range = 0; range < ranges; range++)
        work(range, RangeStart(count, ranges, range), RangeStart(count, ranges, range + 1));
}

// ForEachRange for a pass whose work, done again, comes to the same part (ForEachNumberedRangeOrHere).
template <typename Work> void ForEachRangeOrHere(int32_t count, int32_t minPerRun, const Work& work)
{
    if (!ForEachRange(count, minPerRun, work))
        work(0, count);
}
