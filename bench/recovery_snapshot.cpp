// The cost of a recovery copy of the blob document of 1,000, 5,000 and 30,000 translucent blobs:
// the snapshot the interface thread takes (as an export takes it; real time, which the interface
// thread waits, and its processor time), and the file the copy's own thread then makes of it,
// reading it back into a document of its own and writing that (processor time of the whole
// program). Then the copy as the running program keeps it: a copy of the process is taken and
// writes the document, and the interface thread's part is the taking alone (its real and
// processor time); the snapshot is what is done only where no such copy can be taken.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "blob_scene.h"
#include "document_copy.h"
#include "qv_filestream.h"
#include "running_copy.h"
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

void BM_RecoveryCopyWrite(benchmark::State& state)
{
    VornDoc doc;
    blob_scene::BuildScene(doc, true, int32_t(state.range(0)));
    DocumentSnapshot snapshot;
    snapshot.Take(&doc);
    const std::string path = "/tmp/celvane-bench-copy-" + std::to_string(getpid()) + ".celv";
    for (auto _ : state) {
        QV_FileStream file;
        file.SetOwnerOnly(true);
        file.Open(path.c_str(), false);
        std::string reason;
        benchmark::DoNotOptimize(snapshot.Write(&file, reason));
        benchmark::DoNotOptimize(file.Commit());
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_RecoveryCopyWrite)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_RecoveryForkedCopy(benchmark::State& state)
{
    // The copies go to a settings folder of the benchmark's own.
    char folder[] = "/tmp/celvane-bench-home-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no folder for the copies");
        return;
    }
    setenv("HOME", folder, 1);
    setenv("XDG_CONFIG_HOME", (std::string(folder) + "/.config").c_str(), 1);
    VornDoc doc;
    blob_scene::BuildScene(doc, true, int32_t(state.range(0)));
    RunningCopy copy;
    double now = 100;
    for (auto _ : state) {
        state.PauseTiming();
        copy.Finish();
        doc.SetDirty();
        now += 100;
        // The change waits its interval first; the copy is started by the look after it.
        copy.Tick(&doc, now, 1, false);
        state.ResumeTiming();
        copy.Tick(&doc, now + 50, 1, false);
    }
    copy.Finish();
    if (!copy.TakeFailure().IsEmpty())
        state.SkipWithError("the copy could not be written");
    copy.Forget();
    std::system((std::string("rm -rf ") + folder).c_str());
}
BENCHMARK(BM_RecoveryForkedCopy)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
