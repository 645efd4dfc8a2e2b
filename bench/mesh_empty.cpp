// Emptying a mesh of 30,000 blobs (240,000 points, 30,000 curves and 30,000 shapes), as an undo
// does before it reads the level back, by what scripts were handed:
//   0  no script objects in the record;
//   1  every point handed to a script the way the document bindings hand them out and kept there
//      in a table, so that emptying the mesh empties 240,000 userdata;
//   2  the same entries, whose userdata Lua has already collected, as a script loop over every
//      point leaves them;
//   3  a handful of objects elsewhere, as the program's tool, layer and document stay handed out.
// And destroying 100,000 points one by one, with no entry and with a handful held elsewhere.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

extern "C" {
#include <lua.h>
}

#include "binding_conventions.h"
#include "blob_scene.h"
#include "m_mesh.h"
#include "m_point.h"
#include "qv_lua_context.h"
#include "qv_module.h"
#include "script_object_record.h"
#include "vorn_module.h"

namespace {

constexpr int32_t kBlobs = 30000;
constexpr int32_t kElsewhere = 7;

enum Held { kNothing, kEveryPoint, kEveryPointCollected, kAFewElsewhere };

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

// The points in the global table of the name.
void HandToScript(lua_State* state, M_Point* const* points, int32_t count, const char* name)
{
    lua_createtable(state, count, 0);
    for (int32_t i = 0; i < count; i++) {
        QV_LuaPushObject(state, points[i], "M_Point");
        lua_rawseti(state, -2, i + 1);
    }
    lua_setglobal(state, name);
}

void Drop(lua_State* state, const char* name)
{
    lua_pushnil(state);
    lua_setglobal(state, name);
    lua_gc(state, LUA_GCCOLLECT, 0);
}

struct Host {
    Host()
    {
        OpenQVModule(context.fState);
        OpenVornModule(context.fState);
    }
    QV_LuaContext context;
};

// Points of a mesh of their own, allocated apart from the ones measured, whatever the case, so
// that the cases differ only in the record.
std::unique_ptr<M_Mesh> Elsewhere()
{
    auto mesh = std::make_unique<M_Mesh>();
    mesh->AddLonePoint(QV_Vector2 { 0, 0 }, 0);
    for (int32_t i = 1; i < kElsewhere; i++)
        mesh->AppendPoint(QV_Vector2 { float(i), 0 }, 0);
    return mesh;
}

void BM_EmptyMesh(benchmark::State& state)
{
    Host host;
    lua_State* lua = host.context.fState;
    const Held held = Held(state.range(0));
    std::unique_ptr<M_Mesh> elsewhere = Elsewhere();
    if (held == kAFewElsewhere)
        HandToScript(lua, elsewhere->fPoints, elsewhere->fNumPoints, "elsewhere");
    const size_t before = QV_ScriptObjectRecordCount();
    size_t entries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<M_Mesh> mesh = BuildMesh();
        if (held == kEveryPoint || held == kEveryPointCollected)
            HandToScript(lua, mesh->fPoints, mesh->fNumPoints, "held");
        if (held == kEveryPointCollected)
            Drop(lua, "held");
        entries = QV_ScriptObjectRecordCount();
        state.ResumeTiming();
        mesh->Empty();
        state.PauseTiming();
        if (QV_ScriptObjectRecordCount() != before)
            state.SkipWithError("the record kept entries of the emptied mesh");
        mesh.reset();
        Drop(lua, "held");
        state.ResumeTiming();
    }
    state.counters["record_entries"] = double(entries);
}
BENCHMARK(BM_EmptyMesh)
    ->Arg(kNothing)
    ->Arg(kEveryPoint)
    ->Arg(kEveryPointCollected)
    ->Arg(kAFewElsewhere)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Points made apart from a mesh and deleted one by one, each reporting itself and its two
// channels, with no entry in the record or with a handful on other pages.
void BM_DestroyPoints(benchmark::State& state)
{
    constexpr int32_t kPoints = 100000;
    Host host;
    std::unique_ptr<M_Mesh> elsewhere = Elsewhere();
    if (state.range(0) != 0)
        HandToScript(host.context.fState, elsewhere->fPoints, elsewhere->fNumPoints, "elsewhere");
    std::vector<M_Point*> points(kPoints);
    for (auto _ : state) {
        state.PauseTiming();
        for (M_Point*& point : points)
            point = new M_Point(0);
        state.ResumeTiming();
        for (M_Point* point : points)
            delete point;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
    state.counters["record_entries"] = double(QV_ScriptObjectRecordCount());
}
BENCHMARK(BM_DestroyPoints)->Arg(0)->Arg(kElsewhere)->Unit(benchmark::kMicrosecond);

} // namespace
