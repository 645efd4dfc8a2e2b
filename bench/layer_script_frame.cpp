// One frame of a document with one layer script, whose call does nothing: the road every frame
// drawn takes through the layer script runner, with what every script shares (the libraries,
// QV, VORN, the shared utilities) looked at after each step. Also the look alone, and the
// taking of what it looks at, which happens again only after another script ran.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "layer_script_runner.h"
#include "layer_script_trust.h"
#include "lua_layer_mark.h"
#include "lua_shared_slots.h"
#include "lua_stray_refused.h"
#include "meshlayer.h"
#include "qv_lua_context.h"
#include "qv_module.h"
#include "vorn_module.h"
#include "vorndoc.h"

namespace {

void OpenShared(QV_LuaContext& host)
{
    OpenQVModule(host.fState);
    OpenVornModule(host.fState);
    host.DoFile(CELVANE_DATA_FOLDER "/scripts/utility/cel_util.lua");
    host.DoFile(CELVANE_DATA_FOLDER "/scripts/utility/cel_rig_util.lua");
}

void BM_LayerScriptFrame(benchmark::State& state)
{
    QV_LuaContext host;
    OpenShared(host);
    LayerScriptRunner runner(host);
    SharedLayerScriptTrust().SetPolicy(LayerScriptPolicy::kAlways);
    const std::string path = "/tmp/bench_layer_script_frame.lua";
    std::ofstream(path) << "function LayerScript(si) end\n";
    VornDoc doc;
    auto* layer = new MeshLayer();
    doc.AddLayer(layer);
    layer->SetLayerScript(path.c_str());
    int frame = 1;
    for (auto _ : state) {
        doc.SetCurFrame(frame);
        frame = frame == 1 ? 2 : 1;
    }
    SharedLayerScriptTrust().SetPolicy(LayerScriptPolicy::kAsk);
    std::remove(path.c_str());
}
BENCHMARK(BM_LayerScriptFrame)->Iterations(20000)->Unit(benchmark::kMicrosecond);

void BM_SharedSlotsLook(benchmark::State& state)
{
    QV_LuaContext host;
    OpenShared(host);
    TakeSharedSlots(host.fState);
    std::string changed;
    for (auto _ : state)
        PutBackSharedSlots(host.fState, changed);
}
BENCHMARK(BM_SharedSlotsLook)->Iterations(20000)->Unit(benchmark::kMicrosecond);

void BM_SharedSlotsTake(benchmark::State& state)
{
    QV_LuaContext host;
    OpenShared(host);
    for (auto _ : state)
        TakeSharedSlots(host.fState);
}
BENCHMARK(BM_SharedSlotsTake)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// What a menu script's call of os.execute, io.popen or os.exit looks at first: everything a
// script reaches, for a refused function away from its home.
void BM_StrayRefusedWalk(benchmark::State& state)
{
    QV_LuaContext host;
    OpenShared(host);
    NoteLayerCodeLoaded(host.fState);
    std::string found;
    for (auto _ : state)
        PutBackStrayRefused(host.fState, found);
}
BENCHMARK(BM_StrayRefusedWalk)->Iterations(2000)->Unit(benchmark::kMicrosecond);

} // namespace
