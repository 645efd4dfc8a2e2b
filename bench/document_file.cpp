// Writing and reading a document of 100 vector layers with 2,000 points each (about 10 MB of
// text), and taking an undo snapshot of it. Reading must stay linear in the file size, also for
// deeply nested groups. Saving it into a file, and what the program adds to each open and save
// of it: the digest of the file's bytes that tells its own write from another program's. The
// window's save of 30,000 blobs, its record taken from the bytes written (0) or, as the build
// before did, by reading the file back (1).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "blob_scene.h"
#include "file_seen.h"
#include "m_mesh.h"
#include "meshlayer.h"
#include "qv_memstream.h"
#include "vorndoc.h"

namespace {

void Build(VornDoc& doc, int32_t layers, int32_t points)
{
    for (int32_t l = 0; l < layers; l++) {
        MeshLayer* layer = new MeshLayer;
        layer->fMesh.AddLonePoint(QV_Vector2 { 0, 0 }, 0);
        for (int32_t i = 1; i < points; i++)
            layer->fMesh.AppendPoint(QV_Vector2 { i * 0.001f, (i % 7) * 0.01f }, 0);
        doc.AddLayer(layer);
    }
}

std::string Written(VornDoc& doc)
{
    QV_MemStream out;
    out.Open(0);
    doc.Write(nullptr, &out);
    std::string text(size_t(out.Size()), '\0');
    out.Rewind();
    out.ReadBytes(text.data(), int32_t(text.size()));
    return text;
}

void BM_WriteDocument(benchmark::State& state)
{
    VornDoc doc;
    Build(doc, 100, int32_t(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state)
        bytes += Written(doc).size();
    state.SetBytesProcessed(int64_t(bytes));
}

void BM_ReadDocument(benchmark::State& state)
{
    VornDoc doc;
    Build(doc, 100, int32_t(state.range(0)));
    const std::string text = Written(doc);
    for (auto _ : state) {
        QV_MemStream in;
        in.Open(int32_t(text.size()) + 16);
        in.WriteBytes(text.data(), int32_t(text.size()));
        in.Rewind();
        in.fReading = true;
        VornDoc back(&in);
        benchmark::DoNotOptimize(back.fReadFailed);
    }
    state.SetBytesProcessed(int64_t(text.size()) * state.iterations());
    state.SetComplexityN(int64_t(text.size()));
}

// Groups nested one in the next, as deep as a document may nest them: the time should grow with
// the depth, not with its square or cube.
void BM_ReadNestedGroups(benchmark::State& state)
{
    std::string text = "application/x-vnd.qv_vorndoc\nversion 19\n";
    for (int64_t i = 0; i < state.range(0); i++)
        text += "layer_type 3\n{\n";
    for (int64_t i = 0; i < state.range(0); i++)
        text += "}\n";
    for (auto _ : state) {
        QV_MemStream in;
        in.Open(int32_t(text.size()) + 16);
        in.WriteBytes(text.data(), int32_t(text.size()));
        in.Rewind();
        in.fReading = true;
        VornDoc back(&in);
        benchmark::DoNotOptimize(back.fReadFailed);
    }
    state.SetComplexityN(state.range(0));
}

void BM_UndoSnapshot(benchmark::State& state)
{
    VornDoc doc;
    Build(doc, 100, 2000);
    int32_t i = 0;
    for (auto _ : state) {
        doc.PrepUndo(doc.Layer(i++ % 100));
    }
}

std::string ScratchDocumentPath()
{
    return (std::filesystem::temp_directory_path() / ("celvane_bench_" + std::to_string(getpid()) + ".celv")).string();
}

void BM_SaveDocumentFile(benchmark::State& state)
{
    VornDoc doc;
    Build(doc, 100, 2000);
    const std::string path = ScratchDocumentPath();
    doc.SetPath(path.c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.Save(nullptr));
    std::remove(path.c_str());
}

void BM_SeeDocumentFile(benchmark::State& state)
{
    VornDoc doc;
    Build(doc, 100, 2000);
    const std::string path = ScratchDocumentPath();
    doc.SetPath(path.c_str());
    doc.Save(nullptr);
    for (auto _ : state) {
        const FileSeen seen = SeeFile(path.c_str());
        benchmark::DoNotOptimize(ReplacesUnseenFile(seen, path.c_str()));
    }
    state.SetBytesProcessed(int64_t(std::filesystem::file_size(path)) * 2 * state.iterations());
    std::remove(path.c_str());
}

void BM_SaveAsTheWindowSaves(benchmark::State& state)
{
    VornDoc doc;
    blob_scene::BuildScene(doc, false, 30000);
    const std::string path = ScratchDocumentPath();
    doc.SetPath(path.c_str());
    FileSeen seen;
    doc.Save(nullptr, nullptr, &seen);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReplacesUnseenFile(seen, path.c_str()));
        if (state.range(0) == 0) {
            doc.Save(nullptr, nullptr, &seen);
        } else {
            doc.Save(nullptr);
            seen = SeeFile(path.c_str());
        }
    }
    std::remove(path.c_str());
}

} // namespace

BENCHMARK(BM_SaveAsTheWindowSaves)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_WriteDocument)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDocument)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ReadNestedGroups)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_UndoSnapshot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDocumentFile)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_SeeDocumentFile)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
