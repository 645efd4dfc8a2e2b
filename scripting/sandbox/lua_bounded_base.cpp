#include "lua_bounded_base.h"

#include <clocale>
#include <cstdint>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lguest.h>
#include <lua.h>
}

#include "lua_layer_code.h"
#include "lua_limits.h"
#include "message_ids.h"
#include "qv_app.h"
#include "qv_wnd.h"

namespace {

// The most values unpack gives: what a C function may push on Lua's stack.
constexpr int64_t kMostUnpacked = 8000;
// A step multiplier above this makes one step of the collector a whole cycle, taken at an
// allocation where no hook runs.
constexpr int kMostStepMultiplier = 1000;
// Kilobytes of work one collector step is asked for at most between two looks at the budget.
constexpr int kStepKilobytes = 64;

int Unpack(lua_State* state)
{
    luaL_checktype(state, 1, LUA_TTABLE);
    const int64_t first = luaL_optinteger(state, 2, 1);
    const int64_t last
        = lua_isnoneornil(state, 3) ? int64_t(lua_objlen(state, 1)) : int64_t(luaL_checkinteger(state, 3));
    if (first > last)
        return 0;
    // Counted without a sign: the ends may lie anywhere in the integers (a NaN gives the
    // lowest), where their difference would overflow.
    const uint64_t span = uint64_t(last) - uint64_t(first);
    if (span >= uint64_t(kMostUnpacked) || !lua_checkstack(state, int(span + 1)))
        return luaL_error(state, "too many results to unpack");
    const int count = int(span + 1);
    for (int k = 0; k < count; k++) {
        lua_pushnumber(state, lua_Number(first + k));
        lua_rawget(state, 1);
    }
    return count;
}

// Runs the collector until it ends a cycle (or, with `most` kilobytes, until that much work is
// done); true when a cycle ended.
bool StepCollector(lua_State* state, int64_t most)
{
    for (;;) {
        const int64_t now = most < 0 || most > kStepKilobytes ? kStepKilobytes : most;
        if (lua_gc(state, LUA_GCSTEP, int(now)))
            return true;
        LuaLimits::StopIfSpent(state);
        if (most >= 0) {
            most -= now;
            if (most <= 0)
                return false;
        }
    }
}

int CollectGarbage(lua_State* state)
{
    static const char* const kOptions[]
        = { "stop", "restart", "collect", "count", "step", "setpause", "setstepmul", nullptr };
    static const int kWhat[] = { LUA_GCSTOP, LUA_GCRESTART, LUA_GCCOLLECT, LUA_GCCOUNT, LUA_GCSTEP,
        LUA_GCSETPAUSE, LUA_GCSETSTEPMUL };
    const int option = luaL_checkoption(state, 1, "collect", kOptions);
    const lua_Integer data = luaL_optinteger(state, 2, 0);
    switch (kWhat[option]) {
    case LUA_GCCOUNT:
        lua_pushnumber(state, lua_gc(state, LUA_GCCOUNT, 0) + lua_gc(state, LUA_GCCOUNTB, 0) / 1024.0);
        return 1;
    case LUA_GCCOLLECT:
        // The cycle under way may have passed over garbage made since it began: a whole
        // further cycle collects everything that was garbage at the call.
        StepCollector(state, -1);
        StepCollector(state, -1);
        lua_pushinteger(state, 0);
        return 1;
    case LUA_GCSTEP:
        lua_pushboolean(state, StepCollector(state, data > 0 ? data : 1));
        return 1;
    case LUA_GCSETSTEPMUL: {
        const int multiplier = data > kMostStepMultiplier ? kMostStepMultiplier : int(data);
        lua_pushinteger(state, lua_gc(state, LUA_GCSETSTEPMUL, multiplier));
        return 1;
    }
    default:
        lua_pushinteger(state, lua_gc(state, kWhat[option], int(data)));
        return 1;
    }
}

int Exit(lua_State* state)
{
    if (gApp && gApp->fMainWindow) {
        gApp->fMainWindow->PostMessage(MSG_QUIT);
        return luaL_error(state, "os.exit: the program was asked to quit");
    }
    return luaL_error(state, "os.exit: there is no program window to quit");
}

// The locale is the whole program's: it decides how every thread reads and writes numbers and
// orders text. A script may read it; a change is answered as one that cannot be made, with nil.
int SetLocale(lua_State* state)
{
    static const int kCategories[] = { LC_ALL, LC_COLLATE, LC_CTYPE, LC_MONETARY, LC_NUMERIC, LC_TIME };
    static const char* const kNames[] = { "all", "collate", "ctype", "monetary", "numeric", "time", nullptr };
    const int category = kCategories[luaL_checkoption(state, 2, "all", kNames)];
    if (!lua_isnoneornil(state, 1)) {
        luaL_checkstring(state, 1);
        lua_pushnil(state);
        return 1;
    }
    lua_pushstring(state, std::setlocale(category, nullptr));
    return 1;
}

// Whether what setfenv is asked to change is a function of layer code's own: given, or running
// at the level given. The thread's environment (level 0) is shared by whatever runs on it.
bool LayerCodeTarget(lua_State* state)
{
    lua_Debug frame;
    if (lua_isfunction(state, 1))
        return lua_isguest(state, 1);
    const lua_Integer level = lua_tointeger(state, 1);
    if (level <= 0)
        return false;
    // Level 0 of this C function is setfenv itself, as in the library's counting.
    if (!lua_getstack(state, int(level), &frame))
        return true;
    if (!lua_getinfo(state, "f", &frame))
        return false;
    const bool own = lua_isguest(state, -1);
    lua_pop(state, 1);
    return own;
}

// setfenv. Layer code changing the environment of a function it did not make (a menu script's,
// a library function's, the thread's) would have that function find what layer code chose
// ({ print = os.execute }) when a menu script calls it, with no layer code running then. The
// change itself is made here, not by calling the library's: a call through lua_call would put
// one more level between the script and the function it names by level.
int SetFenv(lua_State* state)
{
    luaL_checktype(state, 2, LUA_TTABLE);
    if (!LayerCodeTarget(state)
        && RefusedInLayerScript(state, "setfenv", "a layer script changes the environment of its own functions only"))
        return luaL_error(state, "setfenv refused: a layer script changes the environment of its own functions only");
    if (lua_isfunction(state, 1)) {
        lua_pushvalue(state, 1);
    } else {
        const int level = luaL_checkint(state, 1);
        luaL_argcheck(state, level >= 0, 1, "level must be non-negative");
        if (level == 0) {
            lua_pushthread(state);
            lua_pushvalue(state, 2);
            lua_setfenv(state, -2);
            return 0;
        }
        lua_Debug frame;
        if (!lua_getstack(state, level, &frame))
            return luaL_argerror(state, 1, "invalid level");
        lua_getinfo(state, "f", &frame);
        if (lua_isnil(state, -1))
            return luaL_error(state, "no function environment for tail call at level %d", level);
    }
    lua_pushvalue(state, 2);
    if (lua_iscfunction(state, -2) || lua_setfenv(state, -2) == 0)
        return luaL_error(state, "'setfenv' cannot change environment of given object");
    return 1;
}

void Set(lua_State* state, const char* library, const char* name, lua_CFunction function)
{
    if (library) {
        lua_getglobal(state, library);
        if (lua_istable(state, -1)) {
            lua_pushcfunction(state, function);
            lua_setfield(state, -2, name);
        }
        lua_pop(state, 1);
        return;
    }
    lua_register(state, name, function);
}

} // namespace

void InstallBoundedBaseFunctions(lua_State* state)
{
    Set(state, nullptr, "unpack", Unpack);
    Set(state, nullptr, "collectgarbage", CollectGarbage);
    Set(state, "os", "exit", Exit);
    Set(state, "os", "setlocale", SetLocale);
    Set(state, nullptr, "setfenv", SetFenv);
}
