#include "lua_program_guard.h"

#include <cstdint>
#include <cstdio>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "layer_script_runner.h"
#include "lua_limits.h"
#include "plat_spawn.h"

namespace {

bool CallGoesOn(void* state)
{
    return !LuaLimits::Of(static_cast<lua_State*>(state)).CheckBudget(static_cast<lua_State*>(state));
}

// os.execute under the budget: the library's waits in system() for as long as the command runs,
// where neither the budget nor a quit signal can stop the script. The command's process group
// is killed when the call's time is up, and the script stops as it would in Lua.
int Execute(lua_State* state)
{
    const char* command = luaL_optstring(state, 1, nullptr);
    if (!command) {
        // Whether a shell is there, as system(NULL) answers.
        lua_pushinteger(state, 1);
        return 1;
    }
    bool stopped = false;
    const int status = PlatRunShellCommand(command, CallGoesOn, state, stopped);
    if (stopped)
        LuaLimits::StopIfSpent(state);
    lua_pushinteger(state, status);
    return 1;
}

// io.popen under the budget; upvalue: the library's. Reading from or writing to the program
// waits in C for as long as it runs: it is started under `timeout`, which kills its process
// group once the budget of the call that started it is spent.
int Popen(lua_State* state)
{
    const char* command = luaL_checkstring(state, 1);
    const int64_t remaining = LuaLimits::Of(state).RemainingMs();
    const int64_t ms = remaining < 0 ? LuaLimits::Of(state).fBudgetMs : remaining;
    // The command as one quoted word of the shell: every ' closes, is given escaped, and reopens.
    luaL_Buffer quoted;
    luaL_buffinit(state, &quoted);
    luaL_addchar(&quoted, '\'');
    for (const char* c = command; *c; c++) {
        if (*c == '\'')
            luaL_addstring(&quoted, "'\\''");
        else
            luaL_addchar(&quoted, *c);
    }
    luaL_addchar(&quoted, '\'');
    luaL_pushresult(&quoted);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%d.%03d", int(ms / 1000), int(ms % 1000));
    lua_pushfstring(state, "exec timeout -s KILL %ss /bin/sh -c %s", seconds, lua_tostring(state, -1));
    lua_replace(state, 1);
    lua_pop(state, 1);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    return lua_gettop(state);
}

} // namespace

void GuardProgramStarts(lua_State* state)
{
    lua_getglobal(state, "os");
    if (lua_istable(state, -1)) {
        lua_pushcfunction(state, Execute);
        lua_setfield(state, -2, "execute");
    }
    lua_pop(state, 1);
    lua_getglobal(state, "io");
    if (lua_istable(state, -1)) {
        lua_getfield(state, -1, "popen");
        if (lua_isfunction(state, -1)) {
            lua_pushcclosure(state, Popen, 1);
            lua_setfield(state, -2, "popen");
        } else {
            lua_pop(state, 1);
        }
    }
    lua_pop(state, 1);
}
