#include "lua_held_files.h"

#include <cstdio>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "lua_layer_code.h"
#include "lua_limits.h"
#include "plat_system_files.h"

namespace {

// In the registry: a table whose keys (held weakly) are the file handles made for scripts, each
// with whether layer code opened it.
char gHeldKey;

constexpr char kTooMany[] = "too many files open at once: the %s hold %d; close what is no longer read (file:close())";

// The handle's FILE* slot when the value at the index is a file handle, else null.
FILE** HandleAt(lua_State* state, int index)
{
    if (lua_type(state, index) != LUA_TUSERDATA || !lua_getmetatable(state, index))
        return nullptr;
    luaL_getmetatable(state, LUA_FILEHANDLE);
    const bool handle = lua_rawequal(state, -1, -2) != 0;
    lua_pop(state, 2);
    return handle ? static_cast<FILE**>(lua_touserdata(state, index)) : nullptr;
}

void PushHeld(lua_State* state)
{
    lua_pushlightuserdata(state, &gHeldKey);
    lua_rawget(state, LUA_REGISTRYINDEX);
    if (lua_istable(state, -1))
        return;
    lua_pop(state, 1);
    lua_newtable(state);
    lua_createtable(state, 0, 1);
    lua_pushliteral(state, "k");
    lua_setfield(state, -2, "__mode");
    lua_setmetatable(state, -2);
    lua_pushlightuserdata(state, &gHeldKey);
    lua_pushvalue(state, -2);
    lua_rawset(state, LUA_REGISTRYINDEX);
}

// The open files among the handles made (by layer code, by the other scripts, or by all when
// `layer` is negative); closed ones are let go on the way.
int32_t CountOpen(lua_State* state, int layer)
{
    PushHeld(state);
    const int held = lua_gettop(state);
    int32_t open = 0;
    lua_pushnil(state);
    while (lua_next(state, held) != 0) {
        const bool byLayer = lua_toboolean(state, -1) != 0;
        lua_pop(state, 1);
        FILE** file = HandleAt(state, -1);
        if (file && *file) {
            if (layer < 0 || byLayer == (layer != 0))
                open++;
            continue;
        }
        // Clearing a field the traversal has reached is allowed.
        lua_pushvalue(state, -1);
        lua_pushnil(state);
        lua_rawset(state, held);
    }
    lua_pop(state, 1);
    return open;
}

// Whether the scripts of the opener's kind may open one more file; a file dropped without
// closing is held until the collector finalises it, so the collector runs first (under the
// call's budget) when the count is reached. Layer code and the other scripts count apart: a
// layer script holding all it may must leave menu and tool scripts theirs.
bool RoomForOne(lua_State* state)
{
    const int layer = LayerCodeRunning(state) ? 1 : 0;
    if (CountOpen(state, layer) < kScriptMostOpenFiles)
        return true;
    // Two ends of a cycle: the one under way may have passed over handles dropped since it began,
    // and finalisers run after the cycle that found them.
    for (int cycles = 0; cycles < 2;) {
        if (lua_gc(state, LUA_GCSTEP, 64))
            cycles++;
        LuaLimits::StopIfSpent(state);
    }
    return CountOpen(state, layer) < kScriptMostOpenFiles;
}

// Notes the value at the index as held when it is a file handle.
void Hold(lua_State* state, int index)
{
    if (!HandleAt(state, index))
        return;
    const bool layer = LayerCodeRunning(state);
    PushHeld(state);
    lua_pushvalue(state, index);
    lua_pushboolean(state, layer);
    lua_rawset(state, -3);
    lua_pop(state, 1);
}

int PushTooMany(lua_State* state)
{
    lua_pushnil(state);
    lua_pushfstring(state, kTooMany, LayerCodeRunning(state) ? "layer scripts" : "scripts", int(kScriptMostOpenFiles));
    return 2;
}

// Upvalue: the opening it counts (io.popen, io.tmpfile), which answers nil and the reason when
// it fails.
int CountedOpening(lua_State* state)
{
    if (!RoomForOne(state))
        return PushTooMany(state);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    if (lua_gettop(state) > 0)
        Hold(state, 1);
    return lua_gettop(state);
}

// io.open; upvalues: the guarded io.open and the library's closing of a file. The name was looked
// at before the opening; what was opened is asked where it lies, since the name may lead
// elsewhere by then.
int Open(lua_State* state)
{
    luaL_checkstring(state, 1);
    if (!RoomForOne(state))
        return PushTooMany(state);
    // The name stays below the call, alive for the words of a refusal.
    lua_pushvalue(state, 1);
    lua_insert(state, 1);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 2);
    lua_call(state, lua_gettop(state) - 2, LUA_MULTRET);
    FILE** file = HandleAt(state, 2);
    char problem[1024] = "";
    if (file && *file) {
        const std::string tree = PlatOpenSystemTreeOf(*file);
        if (!tree.empty())
            std::snprintf(problem, sizeof problem, "%s", PlatSystemTreeProblem(lua_tostring(state, 1), tree).c_str());
    }
    if (problem[0] == '\0') {
        if (file && *file)
            Hold(state, 2);
        lua_remove(state, 1);
        return lua_gettop(state);
    }
    lua_pushvalue(state, lua_upvalueindex(2));
    lua_pushvalue(state, 2);
    lua_call(state, 1, 0);
    lua_pushnil(state);
    lua_pushstring(state, problem);
    return 2;
}

// io.input and io.output; upvalues: the library's function, the mode a name is opened in, and
// io.open. A name is opened as io.open opens it (counted, its place asked); a handle, or none,
// goes straight on.
int DefaultFile(lua_State* state)
{
    if (lua_type(state, 1) == LUA_TSTRING) {
        lua_settop(state, 1);
        lua_pushvalue(state, lua_upvalueindex(3));
        lua_pushvalue(state, 1);
        lua_pushvalue(state, lua_upvalueindex(2));
        lua_call(state, 2, 2);
        if (lua_isnil(state, -2))
            return lua_error(state);
        lua_pop(state, 1);
        lua_replace(state, 1);
    }
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    return lua_gettop(state);
}

// os.remove and os.rename; upvalue: the library's. Every name given is looked at.
int Placed(lua_State* state)
{
    for (int i = 1; i <= lua_gettop(state) && i <= 2; i++) {
        if (lua_type(state, i) != LUA_TSTRING)
            continue;
        char problem[1024] = "";
        {
            const std::string tree = PlatSystemTreeOf(lua_tostring(state, i));
            if (!tree.empty())
                std::snprintf(problem, sizeof problem, "%s", PlatSystemTreeProblem(lua_tostring(state, i), tree).c_str());
        }
        if (problem[0] != '\0') {
            lua_pushnil(state);
            lua_pushstring(state, problem);
            return 2;
        }
    }
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    return lua_gettop(state);
}

// Replaces table[name] (the table at index) by the closure of `function` over it and `extra`
// more values taken from the top of the stack.
void Wrap(lua_State* state, int table, const char* name, lua_CFunction function, int extra = 0)
{
    lua_getfield(state, table, name);
    if (!lua_isfunction(state, -1)) {
        lua_pop(state, 1 + extra);
        return;
    }
    if (extra > 0)
        lua_insert(state, -(extra + 1));
    lua_pushcclosure(state, function, 1 + extra);
    lua_setfield(state, table, name);
}

} // namespace

void InstallHeldFiles(lua_State* state)
{
    const int top = lua_gettop(state);
    lua_getglobal(state, "io");
    if (lua_istable(state, -1)) {
        const int io = lua_gettop(state);
        luaL_getmetatable(state, LUA_FILEHANDLE);
        lua_getfield(state, -1, "close");
        lua_remove(state, -2);
        Wrap(state, io, "open", Open, 1);
        Wrap(state, io, "popen", CountedOpening);
        Wrap(state, io, "tmpfile", CountedOpening);
        lua_pushliteral(state, "r");
        lua_getfield(state, io, "open");
        Wrap(state, io, "input", DefaultFile, 2);
        lua_pushliteral(state, "w");
        lua_getfield(state, io, "open");
        Wrap(state, io, "output", DefaultFile, 2);
    }
    lua_settop(state, top);
    lua_getglobal(state, "os");
    if (lua_istable(state, -1)) {
        Wrap(state, lua_gettop(state), "remove", Placed);
        Wrap(state, lua_gettop(state), "rename", Placed);
    }
    lua_settop(state, top);
}

int32_t HeldScriptFiles(lua_State* state)
{
    return CountOpen(state, -1);
}
