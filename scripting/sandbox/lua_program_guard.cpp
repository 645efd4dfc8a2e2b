#include "lua_program_guard.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "layer_script_runner.h"

namespace {

constexpr char kReason[] = "a layer script starts no programs";

// Upvalues: the library's function and its name.
int GuardedStart(lua_State* state)
{
    if (RefusedInLayerScript(lua_tostring(state, lua_upvalueindex(2)), kReason)) {
        lua_pushnil(state);
        lua_pushfstring(state, "%s refused: %s", lua_tostring(state, lua_upvalueindex(2)), kReason);
        return 2;
    }
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    return lua_gettop(state);
}

void Guard(lua_State* state, const char* library, const char* name, const char* shown)
{
    lua_getglobal(state, library);
    if (lua_istable(state, -1)) {
        lua_getfield(state, -1, name);
        if (lua_isfunction(state, -1)) {
            lua_pushstring(state, shown);
            lua_pushcclosure(state, GuardedStart, 2);
            lua_setfield(state, -2, name);
        } else {
            lua_pop(state, 1);
        }
    }
    lua_pop(state, 1);
}

} // namespace

void GuardProgramStarts(lua_State* state)
{
    Guard(state, "os", "execute", "os.execute");
    Guard(state, "io", "popen", "io.popen");
}
