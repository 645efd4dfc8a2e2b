#pragma once

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include "plat_machine.h"

// Below this many objects a pass over a mesh's objects is done on one thread: starting others
// costs more than it saves.
constexpr int32_t kObjectsPerRun = 4096;

// Calls work(run) for the runs 0..runs-1, every run but the first on a thread of its own, and
// returns once all are done; a thread that cannot be had leaves its run to this one.
template <typename Work> void ForEachRun(int32_t runs, const Work& work)
{
    std::vector<std::thread> workers;
    std::vector<int32_t> left;
    for (int32_t run = 1; run < runs; run++) {
        try {
            workers.emplace_back([&work, run] { work(run); });
        } catch (...) {
            left.push_back(run);
        }
    }
    if (runs > 0)
        work(0);
    for (const int32_t run : left)
        work(run);
    for (std::thread& worker : workers)
        worker.join();
}

// Calls work(first, end) over the items 0..count-1 in as many runs as there are usable
// processors, each of at least minPerRun items (ForEachRun). For passes over a large mesh's
// objects where each item's work touches that item only.
template <typename Work> void ForEachRange(int32_t count, int32_t minPerRun, const Work& work)
{
    const int32_t runs = std::clamp(std::min(PlatUsableProcessors(), count / std::max(minPerRun, 1)), 1, 64);
    const auto first = [count, runs](int32_t run) { return int32_t(int64_t(count) * run / runs); };
    ForEachRun(runs, [&work, &first](int32_t run) { work(first(run), first(run + 1)); });
}
