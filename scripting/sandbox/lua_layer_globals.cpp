#include "lua_layer_globals.h"

extern "C" {
#include <lguest.h>
#include <lua.h>
}

#include "lua_layer_modules.h"

namespace {

char gLayerGlobalsKey;

} // namespace

void PushLayerGlobals(lua_State* state)
{
    lua_pushlightuserdata(state, &gLayerGlobalsKey);
    lua_rawget(state, LUA_REGISTRYINDEX);
    if (lua_istable(state, -1))
        return;
    lua_pop(state, 1);
    lua_newtable(state);
    lua_markguest(state, -1);
    // The metatable is the host's: layer code reads the shared globals through it, and cannot
    // turn it into a way to write them.
    lua_createtable(state, 0, 1);
    lua_markhost(state, -1);
    lua_pushvalue(state, LUA_GLOBALSINDEX);
    lua_setfield(state, -2, "__index");
    lua_setmetatable(state, -2);
    // Its own package: the modules it loads stay its own (lua_layer_modules.h).
    PushLayerPackage(state);
    if (lua_istable(state, -1))
        lua_setfield(state, -2, "package");
    else
        lua_pop(state, 1);
    lua_pushlightuserdata(state, &gLayerGlobalsKey);
    lua_pushvalue(state, -2);
    lua_rawset(state, LUA_REGISTRYINDEX);
}
