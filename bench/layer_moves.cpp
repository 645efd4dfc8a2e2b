// Moving many layers at once, in documents of 1,000, 3,000 and 10,000 top-level vector layers
// (each with a keyed translation, so that its place in depth takes a real transform):
//   ScriptGroupsAll   a menu script's loop putting every layer into one new group, one
//                     PlaceLayerInGroup a layer, as the script bindings run it;
//   PlacesUndoRedo    the undo and the redo of one step of the history that put every layer
//                     into a group (a drop of all of them on it in the layers panel);
//   TopLayersUndoRedo the undo and the redo of a step that added top-level layers (an import),
//                     taken over a document of that many layers;
//   TopLayersForget   the history let go after that step was undone, the layers it took out
//                     deleted.
// The processor time of each should grow linearly with the layers: the figure per layer
// (us_per_layer) stays flat from 1,000 to 10,000.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "grouplayer.h"
#include "meshlayer.h"
#include "script_interface.h"
#include "thread_cpu.h"
#include "vorndoc.h"

namespace {

double ProcessorSeconds()
{
    return ProcessCpuMs() / 1e3;
}

void FillDocument(VornDoc& doc, int32_t count)
{
    char name[32];
    for (int32_t i = 0; i < count; i++) {
        auto* layer = new MeshLayer;
        std::snprintf(name, sizeof(name), "Layer %d", int(i));
        layer->SetName(name);
        layer->fTranslation.SetValue(12, QV_Vector3 { 0.01f * float(i % 7), 0.0f, 0.0f });
        // Added as a reading adds them, with one sort for all, so that making the document
        // stays out of the way of what is measured.
        layer->SetDocument(&doc);
        doc.fLayers.Append(layer);
        layer->SetCurFrame(doc.CurFrame());
    }
    doc.FullDepthSort();
    doc.SetSelLayer(static_cast<VornLayer*>(doc.fLayers.fItems[0]));
}

// A document of that many layers, the later half of them added as one step of the history (an
// import).
void ImportedHalf(VornDoc& doc, int32_t count)
{
    FillDocument(doc, count / 2);
    doc.PrepAddUndo(nullptr);
    FillDocument(doc, count - count / 2);
}

void Report(benchmark::State& state, double seconds, int64_t runs)
{
    state.counters["us_per_layer"] = seconds * 1e6 / double(runs) / double(state.range(0));
    state.counters["cpu_s"] = seconds / double(runs);
}

void BM_ScriptGroupsAll(benchmark::State& state)
{
    double spent = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        VornDoc doc;
        FillDocument(doc, int32_t(state.range(0)));
        auto* group = new GroupLayer;
        group->SetName("Group");
        doc.AddLayer(group);
        ScriptInterface record(&doc, nullptr);
        const double start = ProcessorSeconds();
        for (int32_t i = doc.CountLayers() - 2; i >= 0; i--)
            record.PlaceLayerInGroup(doc.Layer(i), group, true);
        spent += ProcessorSeconds() - start;
        runs++;
    }
    Report(state, spent, runs);
}
BENCHMARK(BM_ScriptGroupsAll)->Arg(1000)->Arg(3000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PlacesUndoRedo(benchmark::State& state)
{
    double spent = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        VornDoc doc;
        FillDocument(doc, int32_t(state.range(0)));
        auto* group = new GroupLayer;
        group->SetName("Group");
        group->Expand(true);
        doc.AddLayer(group);
        // As the layers panel drops them: one step naming every layer, then the moves.
        const int32_t moved = doc.CountLayers() - 1;
        doc.PrepPlaceUndo(doc.Layer(0));
        for (int32_t i = 1; i < moved; i++)
            doc.AddPlaceUndo(doc.Layer(i));
        for (int32_t i = 0; i < moved; i++) {
            auto* layer = static_cast<VornLayer*>(doc.fLayers.fItems[0]);
            doc.RemoveLayer(layer);
            group->AddLayer(layer);
        }
        const double start = ProcessorSeconds();
        const bool undone = doc.Undo();
        const bool redone = doc.Redo();
        spent += ProcessorSeconds() - start;
        runs++;
        if (!undone || !redone || group->CountLayers() != moved)
            state.SkipWithError("the step did not undo and redo");
    }
    Report(state, spent, runs);
}
BENCHMARK(BM_PlacesUndoRedo)->Arg(1000)->Arg(3000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TopLayersUndoRedo(benchmark::State& state)
{
    double spent = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        VornDoc doc;
        const int32_t count = int32_t(state.range(0));
        ImportedHalf(doc, count);
        const double start = ProcessorSeconds();
        const bool undone = doc.Undo();
        const bool redone = doc.Redo();
        spent += ProcessorSeconds() - start;
        runs++;
        if (!undone || !redone || doc.CountLayers() != count)
            state.SkipWithError("the step did not undo and redo");
    }
    Report(state, spent, runs);
}
BENCHMARK(BM_TopLayersUndoRedo)->Arg(1000)->Arg(3000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TopLayersForget(benchmark::State& state)
{
    double spent = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        VornDoc doc;
        const int32_t count = int32_t(state.range(0));
        ImportedHalf(doc, count);
        const bool undone = doc.Undo();
        const double start = ProcessorSeconds();
        doc.ForgetUndo();
        spent += ProcessorSeconds() - start;
        runs++;
        if (!undone || doc.CountLayers() != count / 2)
            state.SkipWithError("the step did not undo");
    }
    Report(state, spent, runs);
}
BENCHMARK(BM_TopLayersForget)->Arg(1000)->Arg(3000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
