#include "lua_layer_writes.h"

#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "layer_script_runner.h"
#include "lua_shared_slots.h"
#include "script_sandbox.h"
#include "script_writable_slots.h"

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

// Table library writers: the table is the first argument; upvalue 2: the writer's name.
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

// The host's refusal for each library function the writable table names; upvalues of each: the
// function it stands before, its name, and what it writes (or nil when the arguments say).
struct Refuser {
    const char* fName;
    const char* fLibrary;
    const char* fKey;
    lua_CFunction fFunction;
    const char* fWhat;
};

constexpr Refuser kRefusers[] = {
    { "rawset", nullptr, "rawset", RawSet, nullptr },
    { "setmetatable", nullptr, "setmetatable", SetMetatable, nullptr },
    { "table.insert", "table", "insert", TableWriter, nullptr },
    { "table.remove", "table", "remove", TableWriter, nullptr },
    { "table.sort", "table", "sort", TableWriter, nullptr },
    { "debug.setmetatable", "debug", "setmetatable", DebugSetMetatable, nullptr },
    { "collectgarbage", nullptr, "collectgarbage", CollectGarbage, nullptr },
    { "io.input", "io", "input", DefaultFile, "the default input" },
    { "io.output", "io", "output", DefaultFile, "the default output" },
};

void Install(lua_State* state, const Refuser& refuser)
{
    const int top = lua_gettop(state);
    if (refuser.fLibrary)
        lua_getglobal(state, refuser.fLibrary);
    else
        lua_pushvalue(state, LUA_GLOBALSINDEX);
    const int holder = lua_gettop(state);
    if (lua_istable(state, holder)) {
        lua_getfield(state, holder, refuser.fKey);
        if (lua_isfunction(state, -1)) {
            lua_pushstring(state, refuser.fName);
            if (refuser.fWhat)
                lua_pushstring(state, refuser.fWhat);
            else
                lua_pushnil(state);
            lua_pushcclosure(state, refuser.fFunction, 3);
            lua_setfield(state, holder, refuser.fKey);
        }
    }
    lua_settop(state, top);
}

} // namespace

void InstallLayerWriteRefusals(lua_State* state)
{
    int32_t count = 0;
    const ScriptWritable* rows = ScriptWritableTable(count);
    bool installed[sizeof kRefusers / sizeof kRefusers[0]] = {};
    for (int32_t i = 0; i < count; i++) {
        const ScriptWritable& row = rows[i];
        if (!row.fRefusedBy || (row.fWriters & kLayerScripts) != 0 || row.fAfterLayerStep != ScriptWriteFate::kRefused)
            continue;
        for (const char* name = row.fRefusedBy; *name;) {
            const size_t length = std::strcspn(name, " ");
            for (size_t r = 0; r < sizeof kRefusers / sizeof kRefusers[0]; r++) {
                if (!installed[r] && std::strlen(kRefusers[r].fName) == length
                    && std::strncmp(kRefusers[r].fName, name, length) == 0) {
                    Install(state, kRefusers[r]);
                    installed[r] = true;
                }
            }
            name += length;
            name += std::strspn(name, " ");
        }
    }
}
