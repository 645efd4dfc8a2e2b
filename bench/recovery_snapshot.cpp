// The cost of a recovery copy of the blob document of 1,000, 5,000 and 30,000 translucent blobs:
// the snapshot the interface thread takes (as an export takes it; real time, which the interface
// thread waits, and its processor time), and the file the copy's own thread then makes of it,
// reading it back into a document of its own and writing that (processor time of the whole
// program).
#include <unistd.h>

#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "blob_scene.h"
#include "document_copy.h"
#include "qv_filestream.h"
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

} // namespace
