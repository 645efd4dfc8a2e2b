// The cost of a recovery copy of the blob document of 1,000, 5,000 and 30,000 translucent blobs:
// the snapshot (as an export takes it, and as the copy takes it in the file's form; real time);
// the file the copy's own thread then writes from it, the text of one part or of four at a time
// (processor time of the whole program); and,
// for a copy taken aside while
// the window waits for events, what the interface thread spends: the look that starts it, and the
// wait of input that arrives while the snapshot is being read, until it gives way.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "blob_scene.h"
#include "document_copy.h"
#include "file_snapshot.h"
#include "plat_mutex.h"
#include "qv_filestream.h"
#include "running_copy.h"
#include "thread_cpu.h"
#include "vorndoc.h"

namespace {

void BM_RecoverySnapshot(benchmark::State& state)
{
    VornDoc doc;
    blob_scene::BuildScene(doc, true, int32_t(state.range(0)));
    int64_t bytes = 0;
    for (auto _ : state) {
        DocumentSnapshot snapshot;
        benchmark::DoNotOptimize(snapshot.Take(&doc));
        bytes = snapshot.Bytes();
    }
    state.counters["MB"] = double(bytes) / (1 << 20);
}
BENCHMARK(BM_RecoverySnapshot)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecoveryFileSnapshot(benchmark::State& state)
{
    VornDoc doc;
    blob_scene::BuildScene(doc, true, int32_t(state.range(0)));
    int64_t bytes = 0;
    for (auto _ : state) {
        FileSnapshot snapshot;
        benchmark::DoNotOptimize(snapshot.Take(&doc, "kept"));
        bytes = snapshot.Bytes();
    }
    state.counters["MB"] = double(bytes) / (1 << 20);
}
BENCHMARK(BM_RecoveryFileSnapshot)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecoveryCopyWrite(benchmark::State& state)
{
    VornDoc doc;
    blob_scene::BuildScene(doc, true, int32_t(state.range(0)));
    const std::string path = "/tmp/celvane-bench-copy-" + std::to_string(getpid()) + ".celv";
    FileSnapshot snapshot;
    snapshot.Take(&doc, "kept");
    for (auto _ : state) {
        QV_FileStream file;
        file.SetOwnerOnly(true);
        file.Open(path.c_str(), false);
        std::string reason;
        benchmark::DoNotOptimize(snapshot.Write(&file, reason, {}, int32_t(state.range(1))));
        benchmark::DoNotOptimize(file.Commit());
    }
    std::remove(path.c_str());
}
// The second argument: how many parts' text is made at once (1 below the program's priority, 4
// at it).
BENCHMARK(BM_RecoveryCopyWrite)
    ->Args({ 30000, 1 })
    ->Args({ 30000, 4 })
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration: a change, the look that starts a copy aside, and input 20 ms later (the
// snapshot of 30,000 blobs is then being read), which the copy gives way to.
void BM_RecoveryCopyAside(benchmark::State& state)
{
    VornDoc doc;
    blob_scene::BuildScene(doc, true, int32_t(state.range(0)));
    char folder[] = "/tmp/celvane-bench-aside-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    setenv("XDG_CONFIG_HOME", folder, 1);
    PlatMutex* handlers = PlatMutexCreate();
    double lookReal = 0, lookCpuMs = 0, wait = 0, longest = 0, now = 1000;
    int64_t looks = 0;
    {
        RunningCopy copy;
        copy.TakeAside(handlers);
        for (auto _ : state) {
            doc.SetDirty();
            const auto start = std::chrono::steady_clock::now();
            const double cpuMs = ThreadCpuMs();
            copy.Tick(&doc, now, 1, false, 5.0);
            lookCpuMs += ThreadCpuMs() - cpuMs;
            lookReal += SecondsSince(start);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const auto input = std::chrono::steady_clock::now();
            RunningCopy::PassGate(true);
            const double waited = SecondsSince(input);
            wait += waited;
            longest = std::max(longest, waited);
            copy.Finish();
            // Saved meanwhile: the next change starts an interval of its own, whose copy is taken
            // aside again (one that gave way would otherwise be taken in the look in the end).
            doc.fDirty = false;
            copy.Tick(&doc, now, 1, false, 5.0);
            now += 10;
            looks++;
        }
        doc.fDirty = false;
        copy.Tick(&doc, now, 1, false, 5.0);
    }
    PlatMutexDestroy(handlers);
    std::filesystem::remove_all(folder);
    unsetenv("XDG_CONFIG_HOME");
    const double n = double(std::max<int64_t>(looks, 1));
    state.counters["look_ms"] = 1e3 * lookReal / n;
    state.counters["look_cpu_ms"] = lookCpuMs / n;
    state.counters["input_wait_ms"] = 1e3 * wait / n;
    state.counters["input_wait_max_ms"] = 1e3 * longest;
}
BENCHMARK(BM_RecoveryCopyAside)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace
