#include "record_ranges.h"

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "animval.h"
#include "plat_machine.h"
#include "qv_iostream.h"

namespace {

// Below this many items a run costs more in starting its thread and copying its bytes than it
// saves.
constexpr int32_t kItemsPerThread = 4096;

} // namespace

void WriteRecordsInRanges(QV_IoStream* stream, int32_t count, const std::function<void(QV_IoStream*, int32_t)>& write)
{
    const int32_t threads = std::clamp(std::min(PlatUsableProcessors(), count / kItemsPerThread), 1, 64);
    // A numbering under way counts the channels in the order written, on this thread only.
    std::vector<std::unique_ptr<QV_IoStream>> branches;
    if (threads > 1 && !NoiseNumbering::Active()) {
        for (int32_t i = 1; i < threads; i++) {
            std::unique_ptr<QV_IoStream> branch = stream->NewBranch();
            if (!branch)
                break;
            branches.push_back(std::move(branch));
        }
    }
    if (branches.empty()) {
        for (int32_t i = 0; i < count; i++)
            write(stream, i);
        return;
    }
    const auto runs = int32_t(branches.size()) + 1;
    const auto first = [count, runs](int32_t run) { return int32_t(int64_t(count) * run / runs); };
    const auto writeRun = [&write, &first](QV_IoStream* into, int32_t run) {
        for (int32_t i = first(run); i < first(run + 1); i++)
            write(into, i);
    };
    std::vector<std::thread> workers;
    std::vector<int32_t> left;
    for (int32_t run = 1; run < runs; run++) {
        QV_IoStream* branch = branches[size_t(run - 1)].get();
        try {
            workers.emplace_back([&writeRun, branch, run] { writeRun(branch, run); });
        } catch (...) {
            // No thread to be had: written here once the first run is.
            left.push_back(run);
        }
    }
    writeRun(stream, 0);
    for (const int32_t run : left)
        writeRun(branches[size_t(run - 1)].get(), run);
    for (std::thread& worker : workers)
        worker.join();
    for (std::unique_ptr<QV_IoStream>& branch : branches) {
        if (!stream->AppendBranch(*branch))
            return;
    }
}
