// The undo history on the blob scene of 1,000, 5,000 and 30,000 translucent blobs: a one-point
// edit (the level it prepares and the move), an undo and a redo, each timed on its own, and the
// memory the history keeps per edit once it holds a few levels (the heap in use after eight
// more edits, less before, over eight), and the size of one level's snapshot.
#include <malloc.h>

#include <cstdint>

#include <benchmark/benchmark.h>

#include "blob_scene.h"
#include "m_mesh.h"
#include "m_point.h"
#include "meshlayer.h"
#include "vorndoc.h"

namespace {

size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void MovePoint(MeshLayer& layer, int32_t step)
{
    M_Point* point = layer.fMesh.fPoints[(step * 7919) % layer.fMesh.fNumPoints];
    QV_Vector2 pos = point->fPos;
    pos.x += 0.001f;
    point->SetPos(pos, 0);
}

void Edit(VornDoc& doc, MeshLayer& layer, int32_t step)
{
    doc.PrepUndo(&layer);
    MovePoint(layer, step);
}

struct Scene {
    VornDoc doc;
    MeshLayer* layer;
    explicit Scene(int32_t blobs)
        : layer(blob_scene::BuildScene(doc, true, blobs))
    {
        doc.SetSelLayer(layer);
    }
};

void BM_UndoOnePointEdit(benchmark::State& state)
{
    Scene scene(int32_t(state.range(0)));
    int32_t step = 0;
    for (int32_t i = 0; i < 4; i++)
        Edit(scene.doc, *scene.layer, step++);
    const size_t before = HeapInUse();
    for (int32_t i = 0; i < 8; i++)
        Edit(scene.doc, *scene.layer, step++);
    state.counters["MB_per_edit"] = double(HeapInUse() - before) / 8 / (1 << 20);
    state.counters["MB_snapshot"] = double(scene.doc.fHistory[0].snapshot.Size()) / (1 << 20);
    for (auto _ : state)
        Edit(scene.doc, *scene.layer, step++);
}
BENCHMARK(BM_UndoOnePointEdit)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Undo(benchmark::State& state)
{
    Scene scene(int32_t(state.range(0)));
    for (int32_t i = 0; i < 12; i++)
        Edit(scene.doc, *scene.layer, i);
    for (auto _ : state)
        scene.doc.Undo();
    state.counters["levels_left"] = scene.doc.fUndoLevel;
}
BENCHMARK(BM_Undo)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Redo(benchmark::State& state)
{
    Scene scene(int32_t(state.range(0)));
    for (int32_t i = 0; i < 12; i++)
        Edit(scene.doc, *scene.layer, i);
    for (int32_t i = 0; i < 6; i++)
        scene.doc.Undo();
    for (auto _ : state)
        scene.doc.Redo();
    state.counters["levels"] = scene.doc.fUndoLevel;
}
BENCHMARK(BM_Redo)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(5);

// An edit that moves every point (a drag of the whole selection), then undo and redo in turn, as
// a user compares before and after: each iteration one undo and one redo.
void BM_UndoRedoOfAWholeMove(benchmark::State& state)
{
    Scene scene(int32_t(state.range(0)));
    scene.doc.PrepUndo(scene.layer);
    for (int32_t i = 0; i < scene.layer->fMesh.fNumPoints; i++) {
        M_Point* point = scene.layer->fMesh.fPoints[i];
        point->SetPos(point->fPos + QV_Vector2(0.01f, -0.005f), 0);
    }
    for (auto _ : state) {
        scene.doc.Undo();
        scene.doc.Redo();
    }
    state.counters["levels"] = scene.doc.fUndoLevel;
}
BENCHMARK(BM_UndoRedoOfAWholeMove)
    ->Arg(5000)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace
