#include "record_ranges.h"

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "animval.h"
#include "interpsetting.h"
#include "plat_machine.h"
#include "qv_iostream.h"
#include "text_scan.h"

namespace {

// Below this many items a run costs more in starting its thread and copying its bytes than it
// saves.
constexpr int32_t kItemsPerThread = 4096;

bool OnlyBlankLeft(QV_IoStream* stream)
{
    char c;
    while (stream->ReadChar(c)) {
        if (!IsScanSpace(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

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
        if (run > 0)
            into->SettleBranch();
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
    stream->MarkRun(0);
    writeRun(stream, 0);
    for (const int32_t run : left)
        writeRun(branches[size_t(run - 1)].get(), run);
    for (std::thread& worker : workers)
        worker.join();
    for (int32_t run = 1; run < runs; run++) {
        stream->MarkRun(first(run));
        if (!stream->AppendBranch(*branches[size_t(run - 1)]))
            return;
    }
    stream->MarkRun(count);
}

bool ReadRecordsInRanges(QV_IoStream* stream, int32_t count, const std::function<bool(QV_IoStream*, int32_t)>& read)
{
    std::vector<QV_StreamRun> runs;
    if (count < 2 * kItemsPerThread || NoiseNumbering::Active() || !stream->SplitRuns(count, runs)) {
        for (int32_t i = 0; i < count; i++) {
            if (!read(stream, i))
                return false;
        }
        return true;
    }
    // New keys take the default of the moment, which other threads ask of this one.
    const int32_t interp = DefaultInterpMode();
    std::vector<char> complete(runs.size(), 0);
    const auto readRun = [&](size_t run) {
        const ScopedDefaultInterp keyDefaults(interp);
        QV_IoStream* from = runs[run].reader.get();
        const int32_t end = run + 1 < runs.size() ? runs[run + 1].firstItem : count;
        try {
            for (int32_t i = runs[run].firstItem; i < end; i++) {
                if (!read(from, i))
                    return;
            }
        } catch (...) {
            // Out of memory on a thread of its own: the run failed, the program goes on.
            return;
        }
        // A run read to its end, not one that holds more than its items.
        complete[run] = OnlyBlankLeft(from) ? 1 : 0;
    };
    std::vector<std::thread> workers;
    std::vector<size_t> left;
    for (size_t run = 1; run < runs.size(); run++) {
        try {
            workers.emplace_back(readRun, run);
        } catch (...) {
            left.push_back(run);
        }
    }
    readRun(0);
    for (const size_t run : left)
        readRun(run);
    for (std::thread& worker : workers)
        worker.join();
    for (size_t run = 0; run < runs.size(); run++) {
        if (complete[run])
            continue;
        const QV_String& error = runs[run].reader->fError;
        stream->SetError(error.IsEmpty() ? "Read error in a run of records." : error.CString());
        return false;
    }
    return true;
}
