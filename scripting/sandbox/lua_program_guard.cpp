#include "lua_program_guard.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "lua_layer_code.h"
#include "lua_limits.h"
#include "plat_kept_program.h"
#include "plat_pipe_signal.h"
#include "plat_unblocking_output.h"
#include "qv_lua_console.h"
#include "qv_lua_context.h"

namespace {

constexpr int64_t kKeeperSlackMs = 100;

bool CallGoesOn(void* state)
{
    return !LuaLimits::Of(static_cast<lua_State*>(state)).CheckBudget(static_cast<lua_State*>(state));
}

// os.execute under the budget: the library's waits in system() for as long as the command runs,
// where neither the budget nor a quit signal can stop the script. Everything the command starts,
// whatever group or session it moves to, is killed when the call's time is up (the script then
// stops as it would in Lua); what it leaves running in the background ends when the call ends, so
// that it never takes from the next call's budget.
int Execute(lua_State* state)
{
    const char* command = luaL_optstring(state, 1, nullptr);
    if (!command) {
        // Whether a shell is there, as system(NULL) answers.
        lua_pushinteger(state, 1);
        return 1;
    }
    const int64_t remaining = LuaLimits::Of(state).RemainingMs();
    const int64_t ms = remaining < 0 ? LuaLimits::Of(state).fBudgetMs : remaining;
    bool stopped = false;
    // The keeper's own end a little after the budget's: a command still running when the budget
    // ends is stopped by the call, which then stops the script.
    // What the command leaves running ends with the call that ran it (LuaLimits::Disarm).
    LuaLimits* owner = remaining < 0 ? nullptr : &LuaLimits::Of(state);
    const int status = PlatRunKeptCommand(command, ms + kKeeperSlackMs, CallGoesOn, state, stopped, owner);
    LuaLimits::StopIfSpent(state);
    lua_pushinteger(state, status);
    return 1;
}

// The closing of a program's handle (its environment's __close, which io.close, file:close and
// the collector call): the pipe is closed and the program waited for, within the budget.
int ClosePopen(lua_State* state)
{
    auto* slot = static_cast<FILE**>(luaL_checkudata(state, 1, LUA_FILEHANDLE));
    FILE* file = *slot;
    *slot = nullptr;
    if (!file || PlatCloseKeptProgram(file, CallGoesOn, state) == -1) {
        lua_pushnil(state);
        lua_pushliteral(state, "the program's pipe could not be closed");
        return 2;
    }
    lua_pushboolean(state, 1);
    return 1;
}

// io.popen under the budget; upvalue: the environment its handles are given. The program, and
// everything it starts whatever process group or session it moves to, ends when the budget of
// the call that started it is spent, or a quit is asked for: a read from it or a write to it
// waits no longer than that.
int Popen(lua_State* state)
{
    const char* command = luaL_checkstring(state, 1);
    const char* mode = luaL_optstring(state, 2, "r");
    const int64_t remaining = LuaLimits::Of(state).RemainingMs();
    const int64_t ms = remaining < 0 ? LuaLimits::Of(state).fBudgetMs : remaining;
    auto* slot = static_cast<FILE**>(lua_newuserdata(state, sizeof(FILE*)));
    *slot = nullptr;
    luaL_getmetatable(state, LUA_FILEHANDLE);
    lua_setmetatable(state, -2);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_setfenv(state, -2);
    if (mode[0] == 'r' || mode[0] == 'w')
        *slot = PlatOpenKeptProgram(command, mode[0] == 'w', ms);
    else
        errno = EINVAL;
    if (*slot)
        return 1;
    const int error = errno;
    lua_pushnil(state);
    lua_pushfstring(state, "%s: %s", command, std::strerror(error));
    lua_pushinteger(state, error);
    return 3;
}

// After a write: when the program's standard output or error took less than was written (its
// queue full, nobody reading it), the write fails with how much was left out, and the console
// says so the first time; otherwise the function's own results.
int SayLeftOut(lua_State* state, const uint64_t before[2])
{
    static std::atomic<bool> said[2] = {};
    for (int i = 0; i < 2; i++) {
        const uint64_t lost = PlatUnblockingLeftOut(i + 1) - before[i];
        if (lost == 0)
            continue;
        const char* name = i == 0 ? "standard output" : "standard error";
        const int failure = PlatUnblockingOutputFailure(i + 1);
        lua_settop(state, 0);
        lua_pushnil(state);
        if (failure == EPIPE)
            lua_pushfstring(state, "the program's %s has no reader, its reader is gone: %d bytes were left out", name,
                int(lost));
        else if (failure != 0)
            lua_pushfstring(state, "the program's %s cannot be written (%s): %d bytes were left out", name,
                std::strerror(failure), int(lost));
        else
            lua_pushfstring(state, "the program's %s is full, nobody reads it: %d bytes were left out", name, int(lost));
        if (!said[i].exchange(true))
            QV_LuaConsole::Print(lua_tostring(state, -1), kScriptErrorColor);
        return 2;
    }
    return lua_gettop(state);
}

// A library function that may write to a file; upvalue: the function. A write to a program's
// pipe after the program ended fails as the write's own error instead of ending the program.
int WithoutPipeSignal(lua_State* state)
{
    const uint64_t leftOutBefore[] = { PlatUnblockingLeftOut(1), PlatUnblockingLeftOut(2) };
    int status = 0;
    {
        PlatPipeSignalHeld held;
        lua_pushvalue(state, lua_upvalueindex(1));
        lua_insert(state, 1);
        status = lua_pcall(state, lua_gettop(state) - 1, LUA_MULTRET, 0);
    }
    if (status != 0)
        return lua_error(state);
    // A write to a program waits for it at most until the budget ends it: then the script ends.
    LuaLimits::StopIfSpent(state);
    return SayLeftOut(state, leftOutBefore);
}

void HoldPipeSignal(lua_State* state, int table, const char* name)
{
    lua_getfield(state, table, name);
    if (!lua_isfunction(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    lua_pushcclosure(state, WithoutPipeSignal, 1);
    lua_setfield(state, table, name);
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
        const int io = lua_gettop(state);
        lua_createtable(state, 0, 1);
        lua_pushcfunction(state, ClosePopen);
        lua_setfield(state, -2, "__close");
        lua_pushcclosure(state, Popen, 1);
        lua_setfield(state, io, "popen");
        HoldPipeSignal(state, io, "write");
        HoldPipeSignal(state, io, "flush");
    }
    lua_pop(state, 1);
    luaL_getmetatable(state, LUA_FILEHANDLE);
    if (lua_istable(state, -1)) {
        const int methods = lua_gettop(state);
        for (const char* name : { "write", "flush", "seek", "setvbuf" })
            HoldPipeSignal(state, methods, name);
    }
    lua_pop(state, 1);
}
