#include "lua_layer_writes.h"

#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "layer_script_runner.h"
#include "lua_shared_slots.h"

namespace {

constexpr char kReason[] = "layer code changes only what it made";

[[noreturn]] void Raise(lua_State* state, const char* call, const char* what)
{
    luaL_error(state, "%s refused: %s is shared by every script; layer code changes only what it made", call, what);
    __builtin_unreachable();
}

// Refuses the call to layer code when it writes the shared table at `table`.
void RefuseSharedTable(lua_State* state, const char* call, int table, int key)
{
    bool open = false;
    if (!SharedTableAt(state, table, open))
        return;
    if (open && key != 0) {
        // In the globals and package.loaded, a key layer code made is its own.
        PushRecordedSlot(state, table, key);
        const bool shared = !lua_isnil(state, -1);
        lua_pop(state, 1);
        if (!shared)
            return;
    }
    PushSharedTableName(state, table);
    const char* what = lua_tostring(state, -1);
    if (RefusedInLayerScript(state, call, kReason))
        Raise(state, call, what);
    lua_pop(state, 1);
}

int CallOriginal(lua_State* state)
{
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    return lua_gettop(state);
}

int RawSet(lua_State* state)
{
    RefuseSharedTable(state, "rawset", 1, 2);
    return CallOriginal(state);
}

int SetMetatable(lua_State* state)
{
    RefuseSharedTable(state, "setmetatable", 1, 0);
    return CallOriginal(state);
}

// Table library writers: the table is the first argument.
int TableWriter(lua_State* state)
{
    RefuseSharedTable(state, lua_tostring(state, lua_upvalueindex(2)), 1, 0);
    return CallOriginal(state);
}

int DebugSetMetatable(lua_State* state)
{
    const int type = lua_type(state, 1);
    if (type == LUA_TTABLE) {
        RefuseSharedTable(state, "debug.setmetatable", 1, 0);
    } else if (type != LUA_TUSERDATA && type != LUA_TNONE) {
        // Every value of these types shares one metatable.
        lua_pushfstring(state, "the metatable of every %s", lua_typename(state, type));
        const char* what = lua_tostring(state, -1);
        if (RefusedInLayerScript(state, "debug.setmetatable", kReason))
            Raise(state, "debug.setmetatable", what);
        lua_pop(state, 1);
    }
    return CallOriginal(state);
}

int CollectGarbage(lua_State* state)
{
    const char* option = luaL_optstring(state, 1, "collect");
    static const char* const kSettings[] = { "stop", "restart", "setpause", "setstepmul" };
    for (const char* setting : kSettings) {
        if (std::strcmp(option, setting) != 0)
            continue;
        lua_pushfstring(state, "collectgarbage('%s')", option);
        const char* call = lua_tostring(state, -1);
        if (RefusedInLayerScript(state, call, kReason))
            Raise(state, call, "the collector's setting");
        lua_pop(state, 1);
    }
    return CallOriginal(state);
}

// io.input and io.output; upvalues: the function, its name, what it sets.
int DefaultFile(lua_State* state)
{
    if (!lua_isnoneornil(state, 1)) {
        const char* call = lua_tostring(state, lua_upvalueindex(2));
        if (RefusedInLayerScript(state, call, kReason))
            Raise(state, call, lua_tostring(state, lua_upvalueindex(3)));
    }
    return CallOriginal(state);
}

// Replaces holder[name] (the table at `holder`, or the globals when 0) with the function closed
// over it and `extra` more values from the top of the stack.
void Wrap(lua_State* state, int holder, const char* name, lua_CFunction function, int extra = 0)
{
    const int table = holder == 0 ? LUA_GLOBALSINDEX : holder;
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

void InstallLayerWriteRefusals(lua_State* state)
{
    const int top = lua_gettop(state);
    Wrap(state, 0, "rawset", RawSet);
    Wrap(state, 0, "setmetatable", SetMetatable);
    Wrap(state, 0, "collectgarbage", CollectGarbage);
    lua_getglobal(state, "table");
    if (lua_istable(state, -1)) {
        const int table = lua_gettop(state);
        for (const char* name : { "insert", "remove", "sort" }) {
            lua_pushfstring(state, "table.%s", name);
            Wrap(state, table, name, TableWriter, 1);
        }
    }
    lua_settop(state, top);
    lua_getglobal(state, "debug");
    if (lua_istable(state, -1))
        Wrap(state, lua_gettop(state), "setmetatable", DebugSetMetatable);
    lua_settop(state, top);
    lua_getglobal(state, "io");
    if (lua_istable(state, -1)) {
        const int io = lua_gettop(state);
        lua_pushliteral(state, "io.input");
        lua_pushliteral(state, "the default input");
        Wrap(state, io, "input", DefaultFile, 2);
        lua_pushliteral(state, "io.output");
        lua_pushliteral(state, "the default output");
        Wrap(state, io, "output", DefaultFile, 2);
    }
    lua_settop(state, top);
}
