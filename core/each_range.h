#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "plat_machine.h"
#include "run_pool.h"

// Below this many objects a pass over a mesh's objects is done on one thread: starting others
// costs more than it saves.
constexpr int32_t kObjectsPerRun = 4096;

// Calls work(run) for the runs 0..runs-1, the first on this thread and the others on the run
// pool's threads (run_pool.h), or each on a thread of its own when the pool is taken, and returns
// once all are done; a thread that cannot be had leaves its run to this one. False when a run
// ended by an exception (memory ran out, say), which goes no further: the other runs were done.
template <typename Work> bool ForEachRun(int32_t runs, const Work& work)
{
    const auto call = [](const void* context, int32_t run) { (*static_cast<const Work*>(context))(run); };
    const PoolRun pooled = RunOnPool(runs, call, &work);
    if (pooled != PoolRun::kRefused)
        return pooled == PoolRun::kDone;
    std::atomic<bool> failed { false };
    const auto guarded = [&work, &failed](int32_t run) {
        try {
            work(run);
        } catch (...) {
            failed.store(true);
        }
    };
    std::vector<std::thread> workers;
    std::vector<int32_t> left;
    for (int32_t run = 1; run < runs; run++) {
        try {
            workers.emplace_back([&guarded, run] { guarded(run); });
        } catch (...) {
            try {
                left.push_back(run);
            } catch (...) {
                // Without room to note it, the run is done here and now.
                guarded(run);
            }
        }
    }
    if (runs > 0)
        guarded(0);
    for (const int32_t run : left)
        guarded(run);
    for (std::thread& worker : workers)
        worker.join();
    return !failed.load();
}

// How many ranges ForEachRange shares count items out in: as many as there are usable processors,
// each of at least minPerRun items, and one at least.
inline int32_t CountRanges(int32_t count, int32_t minPerRun)
{
    return std::clamp(std::min(PlatUsableProcessors(), count / std::max(minPerRun, 1)), 1, 64);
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
template <typename Work> bool ForEachNumberedRange(int32_t count, int32_t ranges, const Work& work)
{
    return ForEachRun(ranges, [&work, count, ranges](int32_t range) {
        work(range, RangeStart(count, ranges, range), RangeStart(count, ranges, range + 1));
    });
}

// Calls work(first, end) over the items 0..count-1 in as many runs as there are usable
// processors, each of at least minPerRun items (ForEachRun). For passes over a large mesh's
// objects where each item's work touches that item only.
template <typename Work> bool ForEachRange(int32_t count, int32_t minPerRun, const Work& work)
{
    return ForEachNumberedRange(count, CountRanges(count, minPerRun),
        [&work](int32_t, int32_t first, int32_t end) { work(first, end); });
}
