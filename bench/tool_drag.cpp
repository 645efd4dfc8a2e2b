// A tool drag over a large vector layer on the road script_harness takes: every mouse move
// builds a fresh ScriptInterface and calls the tool's OnMouseMoved through the registry, with a
// canvas without a window. The tool counts the selection again and snaps the pointer to the
// grid, as drawing tools do on each move. Two more take the installation's translate tool: a
// drag over 5,000 selected points, and a press on 5,000 and on 240,000. The last tilts a layer
// at the bottom of 1 and of 30 nested groups with the installation's Rotate Layer and Alt:
// each move reads the pointer through the layer's and its parent's full transforms.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <benchmark/benchmark.h>

#include "grouplayer.h"
#include "headless_view.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "meshlayer.h"
#include "qv_message.h"
#include "script.h"
#include "script_events.h"
#include "script_interface.h"
#include "script_registry.h"
#include "vorn_module.h"
#include "vorndoc.h"

namespace {

// The installation's tool of that table name: the scripts come from $CELVANE_APP_FOLDER, else
// from the source tree's data folder.
ToolScript* InstalledTool(ScriptRegistry& registry, const char* name)
{
    const char* app = std::getenv("CELVANE_APP_FOLDER");
    registry.fScriptsFolder = app ? app : CELVANE_DATA_FOLDER;
    registry.fScriptsFolder.Append("scripts");
    registry.LoadScripts();
    for (int32_t i = 0; i < registry.CountTools(); i++) {
        if (registry.ToolAt(i)->fTableName == name)
            return registry.ToolAt(i);
    }
    return nullptr;
}

void BM_ToolDragMove(benchmark::State& state)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "celvane_bench_tool_drag";
    std::filesystem::create_directories(folder / "tool");
    std::ofstream(folder / "tool" / "drag.lua")
        << "Drag = {} ScriptName = 'Drag'\n"
           "function Drag:OnMouseMoved(si, ev)\n"
           "  Selected = si:CountSelectedPoints(true)\n"
           "  local v = QV.Vector2:new_local() v.x = ev.vec.x v.y = ev.vec.y si:SnapToGrid(v)\n"
           "end\n";
    std::ofstream(folder / "tool" / "_tool_list.txt") << "tool drag D";

    QV_Message settings;
    ScriptRegistry registry(&settings, OpenVornModule);
    registry.fScriptsFolder = folder.c_str();
    registry.LoadScripts();
    ToolScript* tool = registry.CountTools() > 0 ? registry.ToolAt(0) : nullptr;

    VornDoc doc;
    doc.SetShape(640, 480);
    auto* layer = new MeshLayer;
    doc.AddLayer(layer);
    doc.SetSelLayer(layer);
    M_Mesh* mesh = layer->Mesh();
    constexpr int32_t kPoints = 20000;
    mesh->AddPoint(QV_Vector2 { 0, 0 }, -1, 0);
    for (int32_t i = mesh->GetNumPoints(); i < kPoints; i++)
        mesh->AppendPoint(QV_Vector2 { float(i % 200) / 100.0f - 1, float(i / 200) / 100.0f - 0.5f }, 0);
    for (int32_t i = 0; i < mesh->GetNumPoints(); i += 2)
        mesh->GetPoint(i)->fSelected = true;
    HeadlessView view(&doc);
    MouseEvent event(&view);

    int32_t step = 0;
    for (auto _ : state) {
        if (!tool) {
            state.SkipWithError("the tool did not load");
            break;
        }
        const float x = float(step % 400) / 200.0f - 1;
        event.pt = view.DocToPixel(x, 0.25f);
        event.vec = QV_Vector2 { x, 0.25f };
        ScriptInterface record(&doc, &view);
        record.fGridOn = true;
        tool->OnMouseMoved(&record, &event);
        step++;
    }
    state.counters["points"] = mesh->GetNumPoints();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ToolDragMove)->Iterations(10000)->Unit(benchmark::kMicrosecond);

// The installation's translate tool (QV_TranslatePoints) over closed rings of 50 points, every
// point selected.
struct TranslateScene {
    explicit TranslateScene(int32_t points)
        : registry(&settings, OpenVornModule)
        , layer(new MeshLayer)
        , view(&doc)
        , event(&view)
    {
        tool = InstalledTool(registry, "QV_TranslatePoints");
        doc.SetShape(640, 480);
        doc.AddLayer(layer);
        doc.SetSelLayer(layer);
        M_Mesh* mesh = layer->Mesh();
        // Built without the clean-up after each point, which would make the building quadratic.
        mesh->fCleanup = false;
        const int32_t rings = points / 50;
        const int32_t side = int32_t(std::ceil(std::sqrt(float(rings))));
        for (int32_t ring = 0; ring < rings; ring++) {
            const float cx = 2.0f * float(ring % side) / float(side) - 0.9f;
            const float cy = 2.0f * float(ring / side) / float(side) - 0.9f;
            const float radius = 0.8f / float(side);
            for (int32_t k = 0; k < 50; k++) {
                const float a = float(k) * 6.2831853f / 50;
                const QV_Vector2 p { cx + radius * std::cos(a), cy + radius * std::sin(a) };
                if (k == 0)
                    mesh->AddLonePoint(p, 0);
                else
                    mesh->AppendPoint(p, 0);
            }
            mesh->GetCurve(mesh->GetNumCurves() - 1)->fClosed = true;
        }
        mesh->fCleanup = true;
        for (int32_t i = 0; i < mesh->GetNumPoints(); i++)
            mesh->GetPoint(i)->fSelected = true;
        Place(0, 0);
        event.startPt = event.pt;
        event.startVec = event.vec;
    }

    void Place(float x, float y)
    {
        event.pt = view.DocToPixel(x, y);
        event.vec = QV_Vector2 { x, y };
    }

    QV_Message settings;
    ScriptRegistry registry;
    ToolScript* tool = nullptr;
    VornDoc doc;
    MeshLayer* layer;
    HeadlessView view;
    MouseEvent event;
};

// One iteration is one OnMouseMoved of a drag over 5,000 points.
void BM_TranslatePointsDrag(benchmark::State& state)
{
    TranslateScene scene(5000);
    if (!scene.tool) {
        state.SkipWithError("no QV_TranslatePoints among the scripts");
        for (auto _ : state) {
        }
        return;
    }
    {
        ScriptInterface record(&scene.doc, &scene.view);
        scene.tool->OnMouseDown(&record, &scene.event);
    }
    int32_t step = 0;
    for (auto _ : state) {
        scene.Place(float(step % 200) / 400.0f, float(step % 100) / 400.0f);
        ScriptInterface record(&scene.doc, &scene.view);
        scene.tool->OnMouseMoved(&record, &scene.event);
        step++;
    }
    ScriptInterface record(&scene.doc, &scene.view);
    scene.tool->OnMouseUp(&record, &scene.event);
    state.counters["points"] = scene.layer->Mesh()->GetNumPoints();
}
BENCHMARK(BM_TranslatePointsDrag)->Iterations(300)->Unit(benchmark::kMillisecond);

// One iteration is one press of the tool (it picks the point under the mouse and prepares the
// undo level and the drag) on as many points as the argument; the release is not timed.
void BM_TranslatePointsPress(benchmark::State& state)
{
    TranslateScene scene(int32_t(state.range(0)));
    if (!scene.tool) {
        state.SkipWithError("no QV_TranslatePoints among the scripts");
        for (auto _ : state) {
        }
        return;
    }
    for (auto _ : state) {
        {
            ScriptInterface record(&scene.doc, &scene.view);
            scene.tool->OnMouseDown(&record, &scene.event);
        }
        state.PauseTiming();
        {
            ScriptInterface record(&scene.doc, &scene.view);
            scene.tool->OnMouseUp(&record, &scene.event);
        }
        state.ResumeTiming();
    }
    state.counters["points"] = scene.layer->Mesh()->GetNumPoints();
}
BENCHMARK(BM_TranslatePointsPress)->Arg(5000)->Arg(240000)->Iterations(10)->Unit(benchmark::kMillisecond);

// One iteration is one OnMouseMoved of Rotate Layer's tilt (Alt) of a four-point layer at the
// bottom of as many nested groups as the argument, each moved, scaled and turned a little.
void BM_TiltLayerInGroups(benchmark::State& state)
{
    QV_Message settings;
    ScriptRegistry registry(&settings, OpenVornModule);
    ToolScript* tool = InstalledTool(registry, "QV_RotateLayer");
    VornDoc doc;
    doc.SetShape(640, 480);
    auto* outer = new GroupLayer;
    doc.AddLayer(outer);
    GroupLayer* group = outer;
    for (int64_t depth = 1; depth < state.range(0); depth++) {
        auto* inner = new GroupLayer;
        group->AddLayer(inner);
        group = inner;
    }
    for (GroupLayer* g = group; g; g = g->Parent()) {
        g->fTranslation.SetValue(0, QV_Vector3 { 0.01f, -0.005f, 0 });
        g->fScale.SetValue(0, QV_Vector3 { 1.01f, 1.01f, 1 });
        g->fRotationZ.SetValue(0, 0.02f);
    }
    auto* layer = new MeshLayer;
    group->AddLayer(layer);
    doc.SetSelLayer(layer);
    M_Mesh* mesh = layer->Mesh();
    mesh->AddLonePoint(QV_Vector2 { -0.2f, -0.2f }, 0);
    mesh->AppendPoint(QV_Vector2 { 0.2f, -0.2f }, 0);
    mesh->AppendPoint(QV_Vector2 { 0.2f, 0.2f }, 0);
    HeadlessView view(&doc);
    MouseEvent event(&view);
    event.altKey = true;
    const auto place = [&](float x, float y) {
        QV_Matrix m;
        view.LayerTransform(m);
        event.pt = view.DocToPixel(x, y);
        event.vec = HeadlessView::UnprojectToLayer(m, x, y);
    };
    place(0.1f, 0);
    event.startPt = event.pt;
    event.startVec = event.vec;
    if (!tool) {
        state.SkipWithError("no QV_RotateLayer among the scripts");
        for (auto _ : state) {
        }
        return;
    }
    {
        ScriptInterface record(&doc, &view);
        tool->OnMouseDown(&record, &event);
    }
    int32_t step = 0;
    for (auto _ : state) {
        place(0.1f + float(step % 100) / 400.0f, float(step % 40) / 400.0f);
        ScriptInterface record(&doc, &view);
        tool->OnMouseMoved(&record, &event);
        step++;
    }
    ScriptInterface record(&doc, &view);
    tool->OnMouseUp(&record, &event);
    state.counters["depth"] = double(state.range(0));
}
BENCHMARK(BM_TiltLayerInGroups)->Arg(1)->Arg(30)->Iterations(2000)->Unit(benchmark::kMicrosecond);

} // namespace
