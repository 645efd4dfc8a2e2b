#include "record_ranges.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <vector>

#include "animval.h"
#include "each_range.h"
#include "interpsetting.h"
#include "qv_iostream.h"
#include "record_runs.h"
#include "text_scan.h"

namespace {

std::atomic<int64_t> gFailCountdown { 0 };
// A stream that gives way is left within this many items' records.
constexpr int32_t kItemsBetweenLooks = 64;

// An item's read; throws as an allocation does when memory runs out, where a test asked.
bool ReadItem(const std::function<bool(QV_IoStream*, int32_t)>& read, QV_IoStream* from, int32_t i)
{
    if (gFailCountdown.load(std::memory_order_relaxed) > 0 && gFailCountdown.fetch_sub(1) == 1)
        throw std::bad_alloc();
    return read(from, i);
}

bool OnlyBlankLeft(QV_IoStream* stream)
{
    char c;
    while (stream->ReadChar(c)) {
        if (!IsScanSpace(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

// A list of channels for each run to number; false when there is no memory for it (the records
// then go in order on this thread).
bool MakeRunChannels(std::vector<NoiseNumbering::RunChannels>& numbered, int32_t runs)
{
    try {
        numbered.resize(size_t(runs));
    } catch (const std::bad_alloc&) {
        numbered.clear();
        return false;
    }
    return true;
}

} // namespace

void WriteRecordsInRanges(QV_IoStream* stream, int32_t count, const std::function<void(QV_IoStream*, int32_t)>& write)
{
    // The stream is asked between items now and then: one giving way is left at once.
    auto* runWriter = dynamic_cast<RecordRunWriter*>(stream);
    const auto givingWay = [runWriter] { return runWriter && runWriter->GivingWay(); };
    if (givingWay())
        return;
    const int32_t threads = CountRanges(count, kObjectsPerRun);
    RecordRunWriter* writer = threads > 1 ? runWriter : nullptr;
    std::vector<std::unique_ptr<RecordRunBranch>> branches;
    // A numbering under way goes on in the order written: each run's channels follow the last's.
    std::vector<NoiseNumbering::RunChannels> numbered;
    if (writer && NoiseNumbering::Active() && !MakeRunChannels(numbered, threads))
        writer = nullptr;
    if (writer) {
        for (int32_t i = 1; i < threads; i++) {
            std::unique_ptr<RecordRunBranch> branch = writer->NewBranch();
            if (!branch)
                break;
            branches.push_back(std::move(branch));
        }
    }
    const auto stopAt = [&givingWay](int32_t i) { return i % kItemsBetweenLooks == 0 && givingWay(); };
    if (branches.empty()) {
        for (int32_t i = 0; i < count && !stopAt(i); i++)
            write(stream, i);
        return;
    }
    const auto runs = int32_t(branches.size()) + 1;
    const auto first = [count, runs](int32_t run) { return int32_t(int64_t(count) * run / runs); };
    writer->MarkRun(0);
    const bool written = ForEachRun(runs, [&](int32_t run) {
        const NoiseNumbering::InRun numbering(numbered.empty() ? nullptr : &numbered[size_t(run)]);
        RecordRunBranch* branch = run == 0 ? nullptr : branches[size_t(run - 1)].get();
        QV_IoStream* into = branch ? branch : stream;
        for (int32_t i = first(run); i < first(run + 1) && !stopAt(i); i++)
            write(into, i);
        if (branch && !givingWay())
            branch->SettleBranch();
    });
    // Given way, the branches are no whole part of anything: none is appended.
    if (givingWay())
        return;
    // A run cut short would leave a hole in the records: none of the branches is appended.
    if (!written) {
        if (stream->fError.IsEmpty())
            stream->SetError("Not enough memory to write the records.");
        return;
    }
    for (int32_t run = 1; run < runs; run++) {
        writer->MarkRun(first(run));
        if (!writer->AppendBranch(*branches[size_t(run - 1)]))
            return;
    }
    writer->MarkRun(count);
    if (!numbered.empty() && !NoiseNumbering::FollowRuns(numbered) && stream->fError.IsEmpty())
        stream->SetError("Not enough memory to write the records.");
}

bool ReadRecordsInRanges(QV_IoStream* stream, int32_t count, const std::function<bool(QV_IoStream*, int32_t)>& read)
{
    std::vector<RecordRun> runs;
    auto* reader = dynamic_cast<RecordRunReader*>(stream);
    std::vector<NoiseNumbering::RunChannels> numbered;
    const bool split = count >= 2 * kObjectsPerRun && reader && reader->SplitRuns(count, runs)
        && (!NoiseNumbering::Active() || MakeRunChannels(numbered, int32_t(runs.size())));
    if (!split) {
        try {
            for (int32_t i = 0; i < count; i++) {
                if (!ReadItem(read, stream, i))
                    return false;
            }
        } catch (const std::bad_alloc&) {
            if (stream->fError.IsEmpty())
                stream->SetError("Not enough memory to read the records.");
            return false;
        }
        return true;
    }
    // New keys take the default of the moment, which other threads ask of this one.
    const int32_t interp = DefaultInterpMode();
    std::vector<char> complete(runs.size(), 0);
    const bool ran = ForEachRun(int32_t(runs.size()), [&](int32_t run) {
        const ScopedDefaultInterp keyDefaults(interp);
        const NoiseNumbering::InRun numbering(numbered.empty() ? nullptr : &numbered[size_t(run)]);
        QV_IoStream* from = runs[size_t(run)].reader.get();
        const int32_t end = size_t(run) + 1 < runs.size() ? runs[size_t(run) + 1].firstItem : count;
        try {
            for (int32_t i = runs[size_t(run)].firstItem; i < end; i++) {
                if (!ReadItem(read, from, i))
                    return;
            }
        } catch (...) {
            // Out of memory on a thread of its own: the run failed, the program goes on.
            if (from->fError.IsEmpty())
                from->SetError("Not enough memory to read the records.");
            return;
        }
        // A run read to its end, not one that holds more than its items.
        complete[size_t(run)] = OnlyBlankLeft(from) ? 1 : 0;
    });
    if (!ran) {
        stream->SetError("Not enough memory to read the records.");
        return false;
    }
    for (size_t run = 0; run < runs.size(); run++) {
        if (complete[run])
            continue;
        const QV_String& error = runs[run].reader->fError;
        stream->SetError(error.IsEmpty() ? "Read error in a run of records." : error.CString());
        return false;
    }
    if (!numbered.empty() && !NoiseNumbering::FollowRuns(numbered)) {
        stream->SetError("Not enough memory to read the records.");
        return false;
    }
    return true;
}

void FailRecordReadForTest(int64_t nth)
{
    gFailCountdown.store(std::max<int64_t>(nth, 0));
}
