// The canvas at 1280 x 720 over 10 vector layers of 20 filled, outlined shapes, the current
// layer's overlays on: a full redraw (on one thread and in bands), and one step of a tool drag
// (the tool's callback, which records its arguments, and the redraw it asks for). Besides, the
// blob scene of the editor benchmarks as a drag or a played frame redraws it, with the processor
// time of all threads per frame beside the wall time.
#include <filesystem>
#include <fstream>

#include <benchmark/benchmark.h>

#include "app_prefs.h"
#include "blob_scene.h"
#include "canvas_view.h"
#include "m_point.h"
#include "qv_message.h"
#include "render_scene.h"
#include "script.h"
#include "script_registry.h"
#include "vorn_module.h"

namespace {

void BuildCanvasScene(VornDoc& doc)
{
    doc.SetShape(1280, 720);
    uint32_t seed = 4242;
    for (int32_t l = 0; l < 10; l++) {
        auto* layer = new MeshLayer;
        for (int32_t s = 0; s < 20; s++)
            AddBlob(*layer->Mesh(), -1.6f + 3.2f * Unit(seed), -0.9f + 1.8f * Unit(seed), 0.05f + 0.1f * Unit(seed), seed, false);
        doc.AddLayer(layer);
        if (l == 5)
            doc.SetSelLayer(layer);
    }
    doc.DepthSort();
}

struct Canvas {
    Canvas()
    {
        ResetPreferences();
        BuildCanvasScene(doc);
        view = std::make_unique<CanvasView>(&doc, 0, false, 0, 0, 1279, 719);
        view->Draw();
    }
    VornDoc doc;
    std::unique_ptr<CanvasView> view;
};

// On one thread, and in bands on the usable processors (0).
void BM_CanvasDrawMe(benchmark::State& state)
{
    Canvas canvas;
    canvas.view->fDrawThreads = int32_t(state.range(0));
    for (auto _ : state)
        canvas.view->DrawMe();
}
BENCHMARK(BM_CanvasDrawMe)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// That many blobs in a canvas of 1280 x 1024, their layer current with every point selected, on
// one thread (1) and on the usable processors (0).
void BM_CanvasBlobs(benchmark::State& state)
{
    ResetPreferences();
    VornDoc doc;
    MeshLayer* layer = blob_scene::BuildScene(doc, true, int32_t(state.range(0)));
    doc.SetSelLayer(layer);
    for (int32_t i = 0; i < layer->fMesh.fNumPoints; i++)
        layer->fMesh.fPoints[i]->fSelected = true;
    CanvasView view(&doc, 0, false, 0, 0, 1279, 1023);
    view.Draw();
    view.fDrawThreads = int32_t(state.range(1));
    for (auto _ : state)
        view.DrawMe();
}
BENCHMARK(BM_CanvasBlobs)
    ->Args({ 5000, 1 })
    ->Args({ 5000, 0 })
    ->Args({ 30000, 1 })
    ->Args({ 30000, 0 })
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_CanvasToolDragStep(benchmark::State& state)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "celvane_bench_canvas";
    std::filesystem::create_directories(folder / "tool");
    std::ofstream(folder / "tool" / "record.lua")
        << "Record = {} ScriptName = 'Record' Calls = {}\n"
           "function Record:OnMouseDown(si, ev) Calls = {} end\n"
           "function Record:OnMouseMoved(si, ev)\n"
           "  Calls[#Calls % 64 + 1] = string.format('%d %d %.3f %.3f', ev.pt.x, ev.pt.y, ev.vec.x, ev.vec.y)\n"
           "  ev.view:DrawMe()\n"
           "end\n";
    std::ofstream(folder / "tool" / "_tool_list.txt") << "tool record R";
    QV_Message settings;
    ScriptRegistry registry(&settings, OpenVornModule);
    registry.fScriptsFolder = folder.c_str();
    registry.LoadScripts();
    {
        Canvas canvas;
        canvas.view->fTool = registry.CountTools() > 0 ? registry.ToolAt(0) : nullptr;
        canvas.view->MouseDown(600, 300, 1, 0, nullptr);
        int32_t step = 0;
        for (auto _ : state) {
            if (!canvas.view->fTool) {
                state.SkipWithError("the tool did not load");
                break;
            }
            canvas.view->MouseMoved(600 + step % 200, 300 + step % 100, 0, nullptr);
            step++;
        }
        canvas.view->MouseUp(600, 300, 1, 0, nullptr);
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_CanvasToolDragStep)->Unit(benchmark::kMillisecond);

// The canvas's first picture of a document of that many top-level layers of the many-layers
// documents (bench_many_layers: each two blobs, all in one spot), on one thread (1) and on the
// usable processors (0): what opening such a document adds to reading it.
void BM_CanvasManyLayers(benchmark::State& state)
{
    ResetPreferences();
    VornDoc doc;
    for (int64_t i = 0; i < state.range(0); i++)
        blob_scene::BuildScene(doc, true, 2)->fName = ("Blobs " + std::to_string(i)).c_str();
    doc.fWidth = 320;
    doc.fHeight = 240;
    for (auto _ : state) {
        // A canvas of its own each time: a second picture of the same canvas would come from
        // the one it keeps.
        CanvasView view(&doc, 0, false, 0, 0, 1279, 1023);
        view.fDrawThreads = int32_t(state.range(1));
        view.Draw();
    }
}
BENCHMARK(BM_CanvasManyLayers)
    ->Args({ 10000, 1 })
    ->Args({ 10000, 2 })
    ->Args({ 10000, 4 })
    ->Args({ 10000, 0 })
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
