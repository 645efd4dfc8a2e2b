#include "lua_binding_tables.h"

#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lguest.h>
#include <lua.h>
}

#include "lua_layer_code.h"
#include "lua_bound_objects.h"

namespace {

// In the registry: the bindings' table -> its stand-in.
char gStandInsKey;

// How far up a class's bases a static variable's setter is looked for.
constexpr int kMostBases = 64;

int Absolute(lua_State* state, int index)
{
    return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(state) + index + 1 : index;
}

bool IsClassMetatable(lua_State* state, int index)
{
    lua_pushvalue(state, index);
    lua_rawget(state, LUA_REGISTRYINDEX);
    const bool named = lua_type(state, -1) == LUA_TSTRING;
    lua_pop(state, 1);
    return named;
}

int ReadThrough(lua_State* state);

// Whether the table at the index is a stand-in's own metatable.
bool IsStandInMetatable(lua_State* state, int index)
{
    if (!lua_istable(state, index))
        return false;
    lua_pushliteral(state, "__index");
    lua_rawget(state, index);
    const bool standIn = lua_tocfunction(state, -1) == ReadThrough;
    lua_pop(state, 1);
    return standIn;
}

// __index; upvalue: the bindings' table.
int ReadThrough(lua_State* state)
{
    lua_settop(state, 2);
    if (IsBindingSlot(state, 2)) {
        lua_pushnil(state);
        return 1;
    }
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_pushvalue(state, 2);
    lua_gettable(state, -2);
    // A class held within a class is the bindings' as much as the one that holds it.
    if (lua_istable(state, -1) && IsBindingTable(state, -1))
        PushBindingStandIn(state, -1);
    return 1;
}

// Whether the class at the index, or a class it derives from, has a setter for the key.
bool HasSetter(lua_State* state, int table, int key)
{
    const int top = lua_gettop(state);
    lua_pushvalue(state, table);
    bool found = false;
    for (int depth = 0; depth < kMostBases && !found && lua_istable(state, -1); depth++) {
        lua_pushliteral(state, ".set");
        lua_rawget(state, -2);
        if (lua_istable(state, -1)) {
            lua_pushvalue(state, key);
            lua_rawget(state, -2);
            found = lua_iscfunction(state, -1);
            lua_pop(state, 1);
        }
        lua_pop(state, 1);
        if (!lua_getmetatable(state, -1))
            break;
        lua_remove(state, -2);
    }
    lua_settop(state, top);
    return found;
}

// __newindex; upvalue: the bindings' table. A class's static variable is set as the class
// sets it; nothing else is written.
int WriteRefused(lua_State* state)
{
    lua_settop(state, 3);
    const int table = lua_upvalueindex(1);
    if (lua_type(state, 2) == LUA_TSTRING && !IsBindingSlot(state, 2) && IsClassMetatable(state, table)
        && HasSetter(state, table, 2)) {
        lua_pushvalue(state, table);
        lua_replace(state, 1);
        lua_settable(state, 1);
        return 0;
    }
    lua_pushvalue(state, table);
    lua_rawget(state, LUA_REGISTRYINDEX);
    if (lua_isstring(state, -1))
        return luaL_error(state, "%s is a class of the program: scripts do not change it", lua_tostring(state, -1));
    return luaL_error(state, "a module's metatable is the program's: scripts do not change it");
}

// __call; upvalue: the bindings' table. `Class(...)` constructs as the class does.
int CallThrough(lua_State* state)
{
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_replace(state, 1);
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    return lua_gettop(state);
}

void SetClosure(lua_State* state, int table, const char* event, int upvalue, lua_CFunction function)
{
    lua_pushvalue(state, upvalue);
    lua_pushcclosure(state, function, 1);
    lua_setfield(state, table, event);
}

// What getmetatable shows of a metatable; argument: the metatable. A stand-in for the
// bindings' tables, false for a stand-in's own, nil for any other (shown as it is).
int ShownMetatable(lua_State* state)
{
    lua_settop(state, 1);
    if (!lua_istable(state, 1))
        return 0;
    if (IsStandInMetatable(state, 1)) {
        lua_pushboolean(state, 0);
        return 1;
    }
    if (!IsBindingTable(state, 1))
        return 0;
    PushBindingStandIn(state, 1);
    return 1;
}

// tolua.setpeer; upvalue: the library's.
int SetPeer(lua_State* state)
{
    lua_settop(state, 2);
    if (!IsBoundObject(state, 1))
        return luaL_error(state, "tolua.setpeer: %s is not an object of the program", luaL_typename(state, 1));
    if (!lua_istable(state, 2) && !lua_isnil(state, 2))
        return luaL_error(state, "tolua.setpeer: a peer is a table or nil, not a %s", luaL_typename(state, 2));
    if (!LayerCodeMayGiveFields(state, 1) && LayerCodeRunning(state)) {
        RefusedInLayerScript(state, "tolua.setpeer", "layer code changes only what it made");
        return luaL_error(state, HoldsPeerOfAnother(state, 1)
                ? "tolua.setpeer refused: the object's peer was given by another script; layer code changes only "
                  "what it made"
                : "tolua.setpeer refused: the object was not made by layer code; layer code changes only what it made");
    }
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, 2, 0);
    return 0;
}

// tolua.getpeer; upvalue: the library's.
int GetPeer(lua_State* state)
{
    lua_settop(state, 1);
    if (!IsBoundObject(state, 1))
        return luaL_error(state, "tolua.getpeer: %s is not an object of the program", luaL_typename(state, 1));
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, 1, 1);
    return 1;
}

void Wrap(lua_State* state, int table, const char* name, lua_CFunction guard)
{
    lua_getfield(state, table, name);
    if (lua_iscfunction(state, -1) && lua_tocfunction(state, -1) != guard) {
        lua_pushcclosure(state, guard, 1);
        lua_setfield(state, table, name);
    } else {
        lua_pop(state, 1);
    }
}

} // namespace

bool IsBindingSlot(lua_State* state, int key)
{
    if (lua_type(state, key) != LUA_TSTRING)
        return false;
    const char* name = lua_tostring(state, key);
    return name[0] == '.' || std::strcmp(name, "tolua_ubox") == 0;
}

bool IsBindingTable(lua_State* state, int index)
{
    if (!lua_istable(state, index))
        return false;
    index = Absolute(state, index);
    if (IsClassMetatable(state, index)) {
        // A stand-in is registered as its class is, but is no table of the bindings'.
        if (!lua_getmetatable(state, index))
            return true;
        const bool standIn = IsStandInMetatable(state, lua_gettop(state));
        lua_pop(state, 1);
        return !standIn;
    }
    lua_pushliteral(state, "__index");
    lua_rawget(state, index);
    const bool events = IsGuardedBindingEvent(state, -1);
    lua_pop(state, 1);
    return events;
}

void PushBindingStandIn(lua_State* state, int table)
{
    table = Absolute(state, table);
    lua_pushlightuserdata(state, &gStandInsKey);
    lua_rawget(state, LUA_REGISTRYINDEX);
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        lua_newtable(state);
        lua_pushlightuserdata(state, &gStandInsKey);
        lua_pushvalue(state, -2);
        lua_rawset(state, LUA_REGISTRYINDEX);
    }
    const int standIns = lua_gettop(state);
    lua_pushvalue(state, table);
    lua_rawget(state, standIns);
    if (!lua_isnil(state, -1)) {
        lua_remove(state, standIns);
        return;
    }
    lua_pop(state, 1);
    lua_newtable(state);
    const int standIn = lua_gettop(state);
    lua_createtable(state, 0, 4);
    const int events = standIn + 1;
    // Made once for every script, also when layer code first asks for it.
    lua_markhost(state, standIn);
    lua_markhost(state, events);
    SetClosure(state, events, "__index", table, ReadThrough);
    SetClosure(state, events, "__newindex", table, WriteRefused);
    SetClosure(state, events, "__call", table, CallThrough);
    lua_pushboolean(state, 0);
    lua_setfield(state, events, "__metatable");
    lua_setmetatable(state, standIn);
    // `Class:new()` is told the class by the name its table is registered under.
    lua_pushvalue(state, table);
    lua_rawget(state, LUA_REGISTRYINDEX);
    if (lua_type(state, -1) == LUA_TSTRING) {
        lua_pushvalue(state, standIn);
        lua_insert(state, -2);
        lua_rawset(state, LUA_REGISTRYINDEX);
    } else {
        lua_pop(state, 1);
    }
    lua_pushvalue(state, table);
    lua_pushvalue(state, standIn);
    lua_rawset(state, standIns);
    lua_remove(state, standIns);
}

void StandInClassTables(lua_State* state, int module)
{
    const int top = lua_gettop(state);
    module = Absolute(state, module);
    lua_pushnil(state);
    while (lua_next(state, module)) {
        if (lua_istable(state, -1) && IsClassMetatable(state, -1) && IsBindingTable(state, -1)) {
            PushBindingStandIn(state, -1);
            lua_pushvalue(state, -3);
            lua_insert(state, -2);
            // Replacing the value of a key met is allowed during the traversal.
            lua_rawset(state, module);
        }
        lua_pop(state, 1);
    }
    lua_settop(state, top);
}

void PushShownMetatableFunction(lua_State* state)
{
    lua_pushcfunction(state, ShownMetatable);
}

void GuardPeers(lua_State* state)
{
    lua_getglobal(state, "tolua");
    if (lua_istable(state, -1)) {
        const int tolua = lua_gettop(state);
        Wrap(state, tolua, "setpeer", SetPeer);
        Wrap(state, tolua, "getpeer", GetPeer);
    }
    lua_pop(state, 1);
}
