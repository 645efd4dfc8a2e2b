#include "lua_layer_modules.h"

extern "C" {
#include <lauxlib.h>
#include <lguest.h>
#include <lua.h>
}

#include "lua_layer_code.h"

namespace {

// In the registry: the layer scripts' package table, its loaded table (which require keeps,
// whatever layer code later puts in package.loaded, as the library keeps its own), and the names
// of the modules scripts' require put in the shared package.loaded (host-made: no script writes
// it but through require).
char gPackageKey;
char gLoadedKey;
char gScriptModulesKey;
// In the layer's loaded table while its module loads.
const char gLoading = 0;

void PushRegistryValue(lua_State* state, const char* key)
{
    lua_pushlightuserdata(state, const_cast<char*>(key));
    lua_rawget(state, LUA_REGISTRYINDEX);
}

void SetRegistryValue(lua_State* state, const char* key)
{
    lua_pushlightuserdata(state, const_cast<char*>(key));
    lua_insert(state, -2);
    lua_rawset(state, LUA_REGISTRYINDEX);
}

// __index of the layer's loaded table: Lua's libraries and the program's modules, as the shared
// package.loaded holds them; not a module a script's require loaded there.
int SharedLibraryModule(lua_State* state)
{
    PushRegistryValue(state, &gScriptModulesKey);
    lua_pushvalue(state, 2);
    lua_rawget(state, -2);
    if (lua_toboolean(state, -1)) {
        lua_pushnil(state);
        return 1;
    }
    lua_getfield(state, LUA_REGISTRYINDEX, "_LOADED");
    if (!lua_istable(state, -1)) {
        lua_pushnil(state);
        return 1;
    }
    lua_pushvalue(state, 2);
    lua_rawget(state, -2);
    return 1;
}

// require for layer code, as the library's but with the layer's own loaded table and loaders.
int LayerRequire(lua_State* state)
{
    const char* name = luaL_checkstring(state, 1);
    lua_settop(state, 1);
    PushRegistryValue(state, &gLoadedKey);
    const int loaded = 2;
    lua_getfield(state, loaded, name);
    if (lua_toboolean(state, -1)) {
        if (lua_touserdata(state, -1) == &gLoading)
            return luaL_error(state, "loop or previous error loading module '%s'", name);
        return 1;
    }
    lua_pop(state, 1);
    PushRegistryValue(state, &gPackageKey);
    lua_getfield(state, -1, "loaders");
    if (!lua_istable(state, -1))
        return luaL_error(state, "'package.loaders' must be a table");
    const int loaders = lua_gettop(state);
    lua_pushliteral(state, "");
    const int said = loaders + 1;
    for (int i = 1;; i++) {
        lua_rawgeti(state, loaders, i);
        if (lua_isnil(state, -1))
            return luaL_error(state, "module '%s' not found:%s", name, lua_tostring(state, said));
        lua_pushstring(state, name);
        lua_call(state, 1, 1);
        if (lua_isfunction(state, -1))
            break;
        if (lua_isstring(state, -1))
            lua_concat(state, 2);
        else
            lua_pop(state, 1);
    }
    lua_pushlightuserdata(state, const_cast<char*>(&gLoading));
    lua_setfield(state, loaded, name);
    lua_pushstring(state, name);
    lua_call(state, 1, 1);
    if (!lua_isnil(state, -1))
        lua_setfield(state, loaded, name);
    lua_getfield(state, loaded, name);
    if (lua_touserdata(state, -1) == &gLoading) {
        lua_pushboolean(state, 1);
        lua_pushvalue(state, -1);
        lua_setfield(state, loaded, name);
    }
    return 1;
}

// The global require; upvalue: the library's. Another script's require notes the modules it
// puts in the shared package.loaded, which layer code then loads anew.
int Require(lua_State* state)
{
    if (LayerCodeRunning(state))
        return LayerRequire(state);
    luaL_checkstring(state, 1);
    lua_settop(state, 1);
    lua_getfield(state, LUA_REGISTRYINDEX, "_LOADED");
    lua_pushvalue(state, 1);
    lua_rawget(state, -2);
    const bool there = !lua_isnil(state, -1);
    lua_settop(state, 1);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_pushvalue(state, 1);
    lua_call(state, 1, 1);
    if (!there) {
        PushRegistryValue(state, &gScriptModulesKey);
        lua_pushvalue(state, 1);
        lua_pushboolean(state, 1);
        lua_rawset(state, -3);
        lua_pop(state, 1);
    }
    return 1;
}

// A table layer code may write, with a metatable of the host's reading through to the value at
// the (absolute) index `readThrough`; none when it is 0.
void PushLayerTable(lua_State* state, int readThrough)
{
    lua_newtable(state);
    lua_markguest(state, -1);
    if (readThrough != 0) {
        lua_createtable(state, 0, 1);
        lua_pushvalue(state, readThrough);
        lua_setfield(state, -2, "__index");
        lua_setmetatable(state, -2);
    }
}

} // namespace

void InstallLayerModules(lua_State* state)
{
    const int top = lua_gettop(state);
    lua_getglobal(state, "package");
    lua_getglobal(state, "require");
    if (!lua_istable(state, top + 1) || !lua_isfunction(state, top + 2)) {
        lua_settop(state, top);
        return;
    }
    const int shared = top + 1;
    lua_pushcclosure(state, Require, 1);
    lua_setglobal(state, "require");
    lua_newtable(state);
    SetRegistryValue(state, &gScriptModulesKey);

    PushLayerTable(state, shared);
    const int package = lua_gettop(state);
    lua_pushvalue(state, package);
    SetRegistryValue(state, &gPackageKey);
    // Its loaded table: the layer's modules, then the libraries every script shares.
    lua_pushcfunction(state, SharedLibraryModule);
    PushLayerTable(state, lua_gettop(state));
    lua_remove(state, -2);
    lua_pushvalue(state, -1);
    SetRegistryValue(state, &gLoadedKey);
    lua_setfield(state, package, "loaded");
    PushLayerTable(state, 0);
    lua_setfield(state, package, "preload");
    // The shared searchers (preloaded modules, Lua files), each reading the layer's preload and
    // path instead of the shared ones.
    PushLayerTable(state, 0);
    const int loaders = lua_gettop(state);
    lua_getfield(state, shared, "loaders");
    const int sharedLoaders = lua_gettop(state);
    for (int i = 1; lua_istable(state, sharedLoaders); i++) {
        lua_rawgeti(state, sharedLoaders, i);
        const lua_CFunction searcher = lua_tocfunction(state, -1);
        lua_pop(state, 1);
        if (!searcher)
            break;
        lua_pushcfunction(state, searcher);
        lua_pushvalue(state, package);
        lua_setfenv(state, -2);
        lua_rawseti(state, loaders, i);
    }
    lua_settop(state, loaders);
    lua_setfield(state, package, "loaders");
    lua_settop(state, top);
}

void PushLayerPackage(lua_State* state)
{
    PushRegistryValue(state, &gPackageKey);
}
