// Emptying a mesh of 30,000 blobs (240,000 points, 30,000 curves and 30,000 shapes), as an undo
// does before it reads the level back: arg 0 with no script objects in the record, arg 1 with
// every point handed to a script the way the document bindings hand them out and kept there in a
// table, so that emptying the mesh empties 240,000 userdata.
#include <memory>

#include <benchmark/benchmark.h>

extern "C" {
#include <lua.h>
}

#include "binding_conventions.h"
#include "blob_scene.h"
#include "m_mesh.h"
#include "qv_lua_context.h"
#include "qv_module.h"
#include "script_object_record.h"
#include "vorn_module.h"

namespace {

constexpr int32_t kBlobs = 30000;

std::unique_ptr<M_Mesh> BuildMesh()
{
    auto mesh = std::make_unique<M_Mesh>();
    mesh->fCleanup = false;
    uint32_t seed = 4242;
    for (int32_t s = 0; s < kBlobs; s++) {
        const float x = -1.7f + 3.4f * blob_scene::Unit(seed);
        const float y = -0.95f + 1.9f * blob_scene::Unit(seed);
        blob_scene::AddBlob(*mesh, x, y, 0.04f + 0.12f * blob_scene::Unit(seed), seed, s % 4 == 0, true);
    }
    mesh->fCleanup = true;
    return mesh;
}

// Every point in the global table "held".
void HandToScript(lua_State* state, M_Mesh& mesh)
{
    lua_createtable(state, mesh.fNumPoints, 0);
    for (int32_t i = 0; i < mesh.fNumPoints; i++) {
        QV_LuaPushObject(state, mesh.fPoints[i], "M_Point");
        lua_rawseti(state, -2, i + 1);
    }
    lua_setglobal(state, "held");
}

void BM_EmptyMesh(benchmark::State& state)
{
    QV_LuaContext context;
    OpenQVModule(context.fState);
    OpenVornModule(context.fState);
    const bool held = state.range(0) != 0;
    size_t entries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<M_Mesh> mesh = BuildMesh();
        if (held)
            HandToScript(context.fState, *mesh);
        entries = QV_ScriptObjectRecordCount();
        state.ResumeTiming();
        mesh->Empty();
        state.PauseTiming();
        if (QV_ScriptObjectRecordCount() != 0)
            state.SkipWithError("the record kept entries of the emptied mesh");
        mesh.reset();
        lua_pushnil(context.fState);
        lua_setglobal(context.fState, "held");
        lua_gc(context.fState, LUA_GCCOLLECT, 0);
        state.ResumeTiming();
    }
    state.counters["record_entries"] = double(entries);
}
BENCHMARK(BM_EmptyMesh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
