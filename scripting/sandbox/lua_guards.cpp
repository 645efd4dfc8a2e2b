#include "lua_guards.h"

extern "C" {
#include <lauxlib.h>
#include <lguest.h>
#include <lua.h>
}

#include "lua_layer_code.h"
#include "lua_binding_tables.h"
#include "lua_bound_objects.h"
#include "lua_layer_writes.h"
#include "lua_limits.h"
#include "lua_print.h"
#include "qv_lua_console.h"
#include "qv_lua_context.h"

namespace {

bool StoppedCall(lua_State* state, int index)
{
    return LuaLimits::IsStopError(state, index) || LuaLimits::Of(state).OutOfTime();
}

// The handler xpcall gives the script's own; upvalue: that handler.
int ScriptHandler(lua_State* state)
{
    lua_settop(state, 1);
    if (StoppedCall(state, 1)) {
        LuaLimits::PushStopError(state);
        return 1;
    }
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    // Its error, when it fails, is what the handler gives.
    LuaLimits::CallHooked(state, 1, 1);
    return 1;
}

int GuardedXpcall(lua_State* state)
{
    luaL_checkany(state, 2);
    lua_settop(state, 2);
    lua_pushcclosure(state, ScriptHandler, 1);
    lua_insert(state, 1);
    const int status = lua_pcall(state, 0, LUA_MULTRET, 1);
    // A stopped call goes on stopping: the script's handler never saw it.
    if (status != 0 && StoppedCall(state, -1)) {
        LuaLimits::PushStopError(state);
        return lua_error(state);
    }
    lua_pushboolean(state, status == 0);
    lua_replace(state, 1);
    return lua_gettop(state);
}

// A guarded finaliser; upvalues: the script's function, and whether a layer script gave it (then
// it is refused, wherever it runs, what a layer script is refused). Within a script call its errors reach
// the call, as a finaliser's do; outside one they go to the console, where nothing could catch
// them. A layer script's finaliser runs in whatever call collects it, a menu script's as well: its
// errors go to the console too, so that what a layer script left behind never fails another
// script's call (a stop for the budget still ends the call, whose budget it spent).
int RunFinalizer(lua_State* state)
{
    LuaLimits& limits = LuaLimits::Of(state);
    const bool leftByLayer = lua_toboolean(state, lua_upvalueindex(2)) != 0;
    lua_settop(state, 1);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_pushvalue(state, 1);
    // A collection outside any script call (the host's own pushes, closing the state) gives the
    // finaliser a budget of its own, under the memory ceiling in force.
    const bool own = !limits.fWatch.fArmed;
    if (own && limits.fCloseSpent) {
        limits.fSkippedAtClose++;
        return 0;
    }
    LuaLimits::Watch outer;
    if (own) {
        outer = limits.Arm();
        limits.fWatch.fEnforced = outer.fEnforced;
    }
    int status = 0;
    {
        // A finaliser layer code gave runs as layer code, whatever function it is.
        const int wasGuest = leftByLayer ? lua_setguestmode(state, 1) : 0;
        status = LuaLimits::CallHooked(state, 1, 0);
        if (leftByLayer)
            lua_setguestmode(state, wasGuest);
    }
    const bool expired = own && limits.Disarm(outer);
    if (expired && limits.Closing())
        limits.fCloseSpent = true;
    if (status == 0)
        return 0;
    if (!own && (!leftByLayer || LuaLimits::IsStopError(state, -1) || limits.OutOfTime()))
        return lua_error(state);
    if (LuaLimits::IsStopError(state, -1)) {
        if (expired)
            QV_LuaConsole::Print(limits.StoppedLine("__gc", true).CString(), kScriptErrorColor);
    } else if (PushErrorText(state, -1, "__gc")) {
        QV_LuaConsole::Print(lua_tostring(state, -1), kScriptErrorColor);
    }
    return 0;
}

int GuardFinalizer(lua_State* state)
{
    luaL_checktype(state, 1, LUA_TFUNCTION);
    lua_settop(state, 1);
    lua_pushboolean(state, LayerCodeRunning(state));
    lua_pushcclosure(state, RunFinalizer, 2);
    return 1;
}

int RefuseRegistry(lua_State* state)
{
    return luaL_error(state, "debug.getregistry is not available: scripts reach metatables through getmetatable");
}

// Whether the value is the metatable of objects of the program.
int HostOwned(lua_State* state)
{
    lua_pushboolean(state, IsHostMetatable(state, 1));
    return 1;
}

// The library's setmetatable, refusing the metatables of the program's objects (a class's, the
// files'): given to a table, the bindings would read the table as an object; taken from a class
// table, its inheritance. Upvalue: the library's.
int SetMetatable(lua_State* state)
{
    if (IsHostMetatable(state, 2) || (lua_istable(state, 1) && IsHostMetatable(state, 1)))
        return luaL_error(state, "setmetatable: the metatables of the program's objects are not changed or given");
    return lua_tocfunction(state, lua_upvalueindex(1))(state);
}

// Arguments: the finaliser guard, the library's getmetatable, debug.getmetatable,
// debug.setmetatable, whether a table is a metatable of the program's objects, what a script is
// shown of a metatable (a stand-in for the bindings' own tables), rawset as layer code may use it,
// what marks a table the host's, and what marks one any code writes (the views' own records,
// which no script reaches). Returns the three replacements. A view is made once for every
// script, whoever first asks for it.
const char kMetatableViews[] = R"lua(
local guard, getmetatable, rawGet, rawSet, hostOwned, shownFor, rawset, hostMade, anyWriter = ...
local type, next, setmetatable = type, next, setmetatable
local views = anyWriter(setmetatable({}, { __mode = "kv" }))
local shown = anyWriter(setmetatable({}, { __mode = "k" }))
local function stored(key, value)
  if key == "__gc" and type(value) == "function" then return guard(value) end
  -- Anything else the collector would call where no script is there to catch the error.
  if key == "__gc" and value ~= nil then error("__gc: a finaliser is a function", 3) end
  return value
end
local function view(mt)
  local v = views[mt]
  if v == nil then
    v = setmetatable(hostMade({}), hostMade({ __index = mt, __metatable = false,
      __newindex = function(_, key, value) rawset(mt, key, stored(key, value)) end }))
    views[mt] = v
    shown[v] = mt
  end
  return v
end
local function forUserdata(value, found)
  local standIn = shownFor(found)
  if standIn ~= nil then return standIn end
  if type(value) == "userdata" and type(found) == "table" and found == rawGet(value) then
    return view(found)
  end
  if shown[value] then return false end
  return found
end
local function setForUserdata(value, mt)
  -- A userdata given a class's metatable, or a file's, would be read as that object.
  if hostOwned(shown[mt] or mt) or hostOwned(rawGet(value)) or hostOwned(value) then
    error("debug.setmetatable: the metatables of the program's objects are not changed or given", 2)
  end
  if type(value) == "userdata" and type(mt) == "table" then
    local real = shown[mt]
    if real == nil then
      real = {}
      for key, v in next, mt do real[key] = stored(key, v) end
    end
    mt = real
  end
  return rawSet(value, mt)
end
return function(value) return forUserdata(value, getmetatable(value)) end,
  function(value) return forUserdata(value, rawGet(value)) end,
  setForUserdata
)lua";

// An error message longer than this is cut: a script's error object may describe itself in
// hundreds of megabytes, which the console would take a minute to show.
constexpr size_t kMaxErrorText = 2000;
constexpr int kMaxErrorLines = 40;

} // namespace

bool PushErrorText(lua_State* state, int index, const char* name)
{
    if (index < 0)
        index = lua_gettop(state) + index + 1;
    const int type = lua_type(state, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        lua_pushvalue(state, index);
        lua_tostring(state, -1);
        CutTextOnTop(state, kMaxErrorText, kMaxErrorLines);
        return true;
    }
    if (luaL_getmetafield(state, index, "__tostring")) {
        lua_pushvalue(state, index);
        const int status = LuaLimits::CallHooked(state, 1, 1);
        if (status != 0 && LuaLimits::IsStopError(state, -1))
            return false;
        if (status == 0 && lua_type(state, -1) == LUA_TSTRING) {
            CutTextOnTop(state, kMaxErrorText, kMaxErrorLines);
            return true;
        }
        lua_pop(state, 1);
    }
    lua_pushfstring(state, "%s: the script failed with a %s value instead of an error message", name ? name : "?",
        luaL_typename(state, index));
    return true;
}

namespace {

int HostMade(lua_State* state)
{
    lua_markhost(state, 1);
    lua_settop(state, 1);
    return 1;
}

int AnyWriter(lua_State* state)
{
    lua_markguest(state, 1);
    lua_settop(state, 1);
    return 1;
}

} // namespace

void InstallHandlerGuards(lua_State* state)
{
    lua_register(state, "xpcall", GuardedXpcall);
    lua_getglobal(state, "setmetatable");
    if (lua_iscfunction(state, -1)) {
        lua_pushcclosure(state, SetMetatable, 1);
        lua_setglobal(state, "setmetatable");
    } else {
        lua_pop(state, 1);
    }
    lua_getglobal(state, "debug");
    const int debug = lua_gettop(state);
    if (!lua_istable(state, debug) || luaL_loadbuffer(state, kMetatableViews, sizeof kMetatableViews - 1, "=guards") != 0) {
        lua_settop(state, debug - 1);
        return;
    }
    lua_pushcfunction(state, GuardFinalizer);
    lua_getglobal(state, "getmetatable");
    lua_getfield(state, debug, "getmetatable");
    lua_getfield(state, debug, "setmetatable");
    lua_pushcfunction(state, HostOwned);
    PushShownMetatableFunction(state);
    lua_pushcfunction(state, CheckedRawSet);
    lua_pushcfunction(state, HostMade);
    lua_pushcfunction(state, AnyWriter);
    if (lua_pcall(state, 9, 3, 0) == 0) {
        lua_setfield(state, debug, "setmetatable");
        lua_setfield(state, debug, "getmetatable");
        lua_setglobal(state, "getmetatable");
        lua_pushcfunction(state, RefuseRegistry);
        lua_setfield(state, debug, "getregistry");
    }
    lua_settop(state, debug - 1);
}
