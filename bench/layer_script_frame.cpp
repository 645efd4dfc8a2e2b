// One frame of a document with one layer script, whose call does nothing: the road every frame
// drawn takes through the layer script runner, with the libraries, QV, VORN and the shared
// utilities loaded as in the program. Also a call that writes its own tables a thousand times
// and reads the shared ones, which is what the check of each write costs.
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

void RunFrames(benchmark::State& state, const char* script)
{
    QV_LuaContext host;
    OpenShared(host);
    LayerScriptRunner runner(host);
    SharedLayerScriptTrust().SetPolicy(LayerScriptPolicy::kAlways);
    const std::string path = "/tmp/bench_layer_script_frame.lua";
    std::ofstream(path) << script;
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

void BM_LayerScriptFrame(benchmark::State& state)
{
    RunFrames(state, "function LayerScript(si) end\n");
}
BENCHMARK(BM_LayerScriptFrame)->Iterations(20000)->Unit(benchmark::kMicrosecond);

void BM_LayerScriptFrameWrites(benchmark::State& state)
{
    RunFrames(state, "Points = {}\n"
                     "function LayerScript(si) local n = 0 for i = 1, 1000 do "
                     "local p = Points[i] or {} Points[i] = p p.x = math.sin(i) p.y = string.len('ab') n = n + 1 end end\n");
}
BENCHMARK(BM_LayerScriptFrameWrites)->Iterations(2000)->Unit(benchmark::kMicrosecond);

} // namespace
