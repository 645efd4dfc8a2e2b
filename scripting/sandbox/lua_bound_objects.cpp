#include "lua_bound_objects.h"

#include <cstring>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lguest.h>
#include <lua.h>
#include <lualib.h>
}
#include "tolua++.h"

#include "lua_layer_code.h"

#include "binding_conventions.h"
#include "lua_binding_tables.h"

namespace {

// Calls the function in the upvalue with the arguments on the stack, returning its results: the
// bindings' events are closures whose own upvalues they read, so they cannot run in this frame.
int CallOriginal(lua_State* state)
{
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    return lua_gettop(state);
}

// The object whose collector the guarded __gc event is about to let run, on this thread (a
// state collects on the thread that runs it). Null when no event is freeing an object.
thread_local void* tCollecting = nullptr;

void* ObjectAt(lua_State* state, int index)
{
    return *static_cast<void**>(lua_touserdata(state, index));
}

bool OwnedByLua(lua_State* state, void* object)
{
    lua_getfield(state, LUA_REGISTRYINDEX, "tolua_gc");
    bool owned = false;
    if (lua_istable(state, -1)) {
        lua_pushlightuserdata(state, object);
        lua_rawget(state, -2);
        owned = !lua_isnil(state, -1);
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
    return owned;
}

// Whether the function running is the __gc of the object's own class (Lua calls no other),
// given the object's metatable on top of the stack.
bool IsOwnClassEvent(lua_State* state)
{
    const int top = lua_gettop(state);
    lua_pushliteral(state, "__gc");
    lua_rawget(state, top);
    lua_Debug running;
    bool own = false;
    if (lua_getstack(state, 0, &running) && lua_getinfo(state, "f", &running))
        own = lua_rawequal(state, -1, -2) != 0;
    lua_settop(state, top);
    return own;
}

// __gc; upvalues: the bindings' event, the collector the class had when it was guarded. A
// script calling it on a live object frees the object as `delete` would: its userdata is
// emptied, so that the collection to come, or any use, finds nothing to free.
int GuardedGc(lua_State* state)
{
    lua_settop(state, 1);
    if (!IsBoundObject(state, 1))
        return 0;
    void* object = ObjectAt(state, 1);
    if (!object || !OwnedByLua(state, object))
        return 0;
    lua_getmetatable(state, 1);
    if (!IsOwnClassEvent(state))
        return 0;
    // A collector a script put in the class would free the object as whatever it was made for:
    // the class's own is put back.
    lua_pushliteral(state, ".collector");
    lua_pushvalue(state, lua_upvalueindex(2));
    lua_rawset(state, 2);
    lua_settop(state, 1);
    tCollecting = object;
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_pushvalue(state, 1);
    lua_call(state, 1, 0);
    tCollecting = nullptr;
    QV_LuaEmptyUserdata(state, 1);
    return 0;
}

// .collector; upvalue: the bindings' collector. Runs only for the object the __gc event is
// freeing.
int GuardedCollector(lua_State* state)
{
    lua_settop(state, 1);
    if (!tCollecting || !IsBoundObject(state, 1) || ObjectAt(state, 1) != tCollecting)
        return luaL_error(state, "an object's collector runs only when the object is collected");
    tCollecting = nullptr;
    return CallOriginal(state);
}

// Whether the value is what Lua runs a bound class's events on: one of its objects, or a class
// or module table (the bindings read a table's own fields only).
bool EventTarget(lua_State* state, int index)
{
    return lua_type(state, index) == LUA_TTABLE || IsBoundObject(state, index);
}

// Whether the table at 1 has a setter for the key at 2 (a module's or class's variable).
bool HasSetter(lua_State* state)
{
    if (!lua_getmetatable(state, 1))
        return false;
    lua_pushliteral(state, ".set");
    lua_rawget(state, -2);
    bool setter = false;
    if (lua_istable(state, -1)) {
        lua_pushvalue(state, 2);
        lua_rawget(state, -2);
        setter = lua_isfunction(state, -1);
        lua_pop(state, 1);
    }
    lua_pop(state, 2);
    return setter;
}

// Whether a class of the object at 1, its own or one it derives from, has a setter for the key at
// 2: the bindings then set the object's variable, not a field of its peer.
bool ClassHasSetter(lua_State* state)
{
    const int top = lua_gettop(state);
    const bool indexed = lua_type(state, 2) == LUA_TNUMBER;
    bool setter = false;
    for (int ok = lua_getmetatable(state, 1); ok && !setter && lua_istable(state, -1); ok = lua_getmetatable(state, -1)) {
        lua_pushstring(state, indexed ? ".seti" : ".set");
        lua_rawget(state, -2);
        if (indexed) {
            setter = !lua_isnil(state, -1);
        } else if (lua_istable(state, -1)) {
            lua_pushvalue(state, 2);
            lua_rawget(state, -2);
            setter = lua_isfunction(state, -1);
            lua_pop(state, 1);
        }
        lua_pop(state, 1);
    }
    lua_settop(state, top);
    return setter;
}

// Any other event; upvalues: the bindings' event, the number of arguments Lua calls it with (0:
// as many as given, at least one). An operator's object may be either operand.
int GuardedEvent(lua_State* state)
{
    const int arguments = int(lua_tointeger(state, lua_upvalueindex(2)));
    lua_settop(state, arguments > 0 ? arguments : (lua_gettop(state) > 0 ? lua_gettop(state) : 1));
    const bool operatorEvent = lua_toboolean(state, lua_upvalueindex(3)) != 0;
    if (!EventTarget(state, 1) && !(operatorEvent && EventTarget(state, 2)))
        return luaL_error(state, "a class's event is called by Lua on an object of the program");
    // The bindings' own slots (an object's userdata cache, its field tables) are never read
    // out to a script: one written there crashes the program.
    if (!operatorEvent && arguments == 2 && IsBindingSlot(state, 2)) {
        lua_pushnil(state);
        return 1;
    }
    // A module's new field is written by the bindings into the module itself, past the Lua core's
    // check: layer code, which changes only what it made, sets only a variable with a setter.
    if (arguments == 3 && lua_istable(state, 1) && !lua_isguest(state, 1) && !HasSetter(state)
        && LayerCodeRunning(state)) {
        const char* key = lua_type(state, 2) == LUA_TSTRING ? lua_tostring(state, 2) : luaL_typename(state, 2);
        return luaL_error(
            state, "assignment to '%s' of a module of the program refused: layer code changes only what it made", key);
    }
    // An object's field is written by the bindings into its peer, past the Lua core's check too:
    // layer code gives fields only to the objects it made, never to one every script reaches (the
    // document, whose CountLayers a field would answer for menu scripts from layer code).
    if (arguments == 3 && IsBoundObject(state, 1) && !ClassHasSetter(state) && !LayerCodeMayGiveFields(state, 1)
        && LayerCodeRunning(state)) {
        const char* key = lua_type(state, 2) == LUA_TSTRING ? lua_tostring(state, 2) : luaL_typename(state, 2);
        RefusedInLayerScript(state, "assignment to an object's field", "layer code changes only what it made");
        return luaL_error(state,
            "assignment to '%s' of an object refused: the object was not made by layer code; layer code changes "
            "only what it made",
            key);
    }
    return CallOriginal(state);
}

bool IsGuard(lua_State* state, int index)
{
    const lua_CFunction function = lua_tocfunction(state, index);
    return function == GuardedGc || function == GuardedCollector || function == GuardedEvent;
}

int ArgumentsOf(const char* event)
{
    if (std::strcmp(event, "__newindex") == 0)
        return 3;
    if (std::strcmp(event, "__call") == 0)
        return 0;
    return 2;
}

bool IsOperator(const char* event)
{
    return std::strcmp(event, "__index") != 0 && std::strcmp(event, "__newindex") != 0
        && std::strcmp(event, "__call") != 0;
}

// Guards the events of the table at the index (a class's metatable or a module's).
void GuardEventsOf(lua_State* state, int table)
{
    lua_pushliteral(state, ".collector");
    lua_rawget(state, table);
    if (lua_iscfunction(state, -1) && !IsGuard(state, -1)) {
        lua_pushcclosure(state, GuardedCollector, 1);
        lua_pushliteral(state, ".collector");
        lua_pushvalue(state, -2);
        lua_rawset(state, table);
    }
    const int collector = lua_gettop(state);
    lua_pushnil(state);
    while (lua_next(state, table)) {
        lua_pop(state, 1);
        if (lua_type(state, -1) != LUA_TSTRING)
            continue;
        const char* key = lua_tostring(state, -1);
        if (key[0] != '_' || key[1] != '_')
            continue;
        lua_pushvalue(state, -1);
        lua_rawget(state, table);
        if (!lua_iscfunction(state, -1) || IsGuard(state, -1)) {
            lua_pop(state, 1);
            continue;
        }
        if (std::strcmp(key, "__gc") == 0) {
            lua_pushvalue(state, collector);
            lua_pushcclosure(state, GuardedGc, 2);
        } else {
            lua_pushinteger(state, ArgumentsOf(key));
            lua_pushboolean(state, IsOperator(key));
            lua_pushcclosure(state, GuardedEvent, 3);
        }
        // Replacing the value of a key met is allowed during the traversal.
        lua_pushvalue(state, -2);
        lua_insert(state, -2);
        lua_rawset(state, table);
    }
    lua_settop(state, collector - 1);
}

// "const T" for T, as tolua names the type that takes T, const T and the classes derived from T.
std::string ConstName(const char* type)
{
    return std::strncmp(type, "const ", 6) == 0 ? std::string(type) : "const " + std::string(type);
}

// tolua.cast; upvalue: the library's.
int GuardedCast(lua_State* state)
{
    lua_settop(state, 2);
    if (lua_isnil(state, 1)) {
        lua_pushnil(state);
        return 1;
    }
    const char* type = luaL_checkstring(state, 2);
    if (!IsBoundObject(state, 1))
        return luaL_error(state, "tolua.cast: %s is not an object of the program", luaL_typename(state, 1));
    bool is = false;
    {
        const std::string constName = ConstName(type);
        tolua_Error error;
        is = tolua_isusertype(state, 1, constName.c_str(), 0, &error) != 0;
    }
    if (!is)
        return luaL_error(state, "tolua.cast: the object is not a %s", type);
    return CallOriginal(state);
}

int RefusedInherit(lua_State* state)
{
    return luaL_error(state, "tolua.inherit is not available: a table does not stand for an object of the program");
}

} // namespace

bool IsGuardedBindingEvent(lua_State* state, int index)
{
    return lua_tocfunction(state, index) == GuardedEvent;
}

bool IsBoundObject(lua_State* state, int index)
{
    if (lua_type(state, index) != LUA_TUSERDATA || lua_objlen(state, index) < sizeof(void*))
        return false;
    if (!lua_getmetatable(state, index))
        return false;
    lua_rawget(state, LUA_REGISTRYINDEX);
    const bool named = lua_type(state, -1) == LUA_TSTRING;
    lua_pop(state, 1);
    return named;
}

bool LayerCodeMayGiveFields(lua_State* state, int index)
{
    if (!IsBoundObject(state, index) || !lua_isguest(state, index) || HoldsPeerOfAnother(state, index))
        return false;
    // Made by layer code, not only first handed to it: an object Lua owns (new_local, or a value
    // given back by a call), which the bindings' collection table names.
    lua_pushliteral(state, "tolua_gc");
    lua_rawget(state, LUA_REGISTRYINDEX);
    bool owned = false;
    if (lua_istable(state, -1)) {
        lua_pushlightuserdata(state, *static_cast<void**>(lua_touserdata(state, index)));
        lua_rawget(state, -2);
        owned = !lua_isnil(state, -1);
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
    return owned;
}

bool HoldsPeerOfAnother(lua_State* state, int index)
{
    if (!IsBoundObject(state, index))
        return false;
    lua_getfenv(state, index);
    // Without a peer an object's environment is the registry (or the globals it was made under).
    const bool peer = lua_istable(state, -1) && !lua_rawequal(state, -1, LUA_REGISTRYINDEX)
        && !lua_rawequal(state, -1, LUA_GLOBALSINDEX) && !lua_isguest(state, -1);
    lua_pop(state, 1);
    return peer;
}

bool IsHostMetatable(lua_State* state, int index)
{
    if (!lua_istable(state, index))
        return false;
    index = index < 0 ? lua_gettop(state) + index + 1 : index;
    lua_pushvalue(state, index);
    lua_rawget(state, LUA_REGISTRYINDEX);
    bool host = lua_type(state, -1) == LUA_TSTRING;
    lua_pop(state, 1);
    lua_getfield(state, LUA_REGISTRYINDEX, LUA_FILEHANDLE);
    host = host || lua_rawequal(state, -1, index);
    lua_pop(state, 1);
    return host;
}

void GuardBindingEvents(lua_State* state, int module)
{
    const int top = lua_gettop(state);
    module = module < 0 ? top + module + 1 : module;
    if (lua_getmetatable(state, module))
        GuardEventsOf(state, lua_gettop(state));
    lua_settop(state, top);
    // Every class's metatable, its const twin and the common class are registered by type name.
    lua_pushnil(state);
    while (lua_next(state, LUA_REGISTRYINDEX)) {
        if (lua_istable(state, -1) && lua_type(state, -2) == LUA_TSTRING) {
            lua_pushvalue(state, -1);
            lua_rawget(state, LUA_REGISTRYINDEX);
            const bool named = lua_rawequal(state, -1, -3) != 0;
            lua_pop(state, 1);
            if (named)
                GuardEventsOf(state, lua_gettop(state));
        }
        lua_pop(state, 1);
    }
    lua_settop(state, top);
}

void GuardToluaLibrary(lua_State* state)
{
    lua_getglobal(state, "tolua");
    if (lua_istable(state, -1)) {
        lua_getfield(state, -1, "cast");
        if (lua_iscfunction(state, -1) && lua_tocfunction(state, -1) != GuardedCast) {
            lua_pushcclosure(state, GuardedCast, 1);
            lua_setfield(state, -2, "cast");
        } else {
            lua_pop(state, 1);
        }
        lua_pushcfunction(state, RefusedInherit);
        lua_setfield(state, -2, "inherit");
    }
    lua_pop(state, 1);
}
