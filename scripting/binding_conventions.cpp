#include "binding_conventions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include "tolua++.h"

#include "lua_binding_tables.h"
#include "lua_bound_objects.h"
#include "lua_reach_policy.h"
#include "script_object_record.h"

namespace {

// Registry table of the objects that scripts made with `new` and have not yet deleted or
// handed to Lua, keyed by their address.
const char* const kScriptOwned = "celvane_script_owned";

void* ObjectOf(lua_State* state, int index)
{
    // Any other userdata (a proxy, a file) holds no object's pointer, or none of this size.
    if (!IsBoundObject(state, index))
        return nullptr;
    return *static_cast<void**>(lua_touserdata(state, index));
}

// Pushes the registry table of the name, creating it when missing.
void PushRegistryTable(lua_State* state, const char* name)
{
    lua_getfield(state, LUA_REGISTRYINDEX, name);
    if (lua_istable(state, -1))
        return;
    lua_pop(state, 1);
    lua_newtable(state);
    lua_pushvalue(state, -1);
    lua_setfield(state, LUA_REGISTRYINDEX, name);
}

bool InTable(lua_State* state, const char* name, void* object)
{
    PushRegistryTable(state, name);
    lua_pushlightuserdata(state, object);
    lua_rawget(state, -2);
    const bool found = !lua_isnil(state, -1);
    lua_pop(state, 2);
    return found;
}

void SetInTable(lua_State* state, const char* name, void* object, bool present)
{
    PushRegistryTable(state, name);
    lua_pushlightuserdata(state, object);
    if (present)
        lua_pushboolean(state, 1);
    else
        lua_pushnil(state);
    lua_rawset(state, -3);
    lua_pop(state, 1);
}

bool LuaOwned(lua_State* state, void* object)
{
    return InTable(state, "tolua_gc", object);
}

// Removes the object from the userdata cache found in the metatable (or the registry).
void ForgetUserdata(lua_State* state, int metatableIndex, void* object)
{
    lua_pushstring(state, "tolua_ubox");
    lua_rawget(state, metatableIndex);
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        lua_getfield(state, LUA_REGISTRYINDEX, "tolua_ubox");
    }
    if (lua_istable(state, -1)) {
        lua_pushlightuserdata(state, object);
        lua_pushnil(state);
        lua_rawset(state, -3);
    }
    lua_pop(state, 1);
}

void EmptyUserdata(lua_State* state, int index, void* object)
{
    index = index < 0 ? lua_gettop(state) + index + 1 : index;
    *static_cast<void**>(lua_touserdata(state, index)) = nullptr;
    if (lua_getmetatable(state, index)) {
        ForgetUserdata(state, lua_gettop(state), object);
        lua_pop(state, 1);
    }
}

// Records the object at the index as the script's, with its metatable, which names its type.
void MarkScriptOwned(lua_State* state, int index, void* object)
{
    index = index < 0 ? lua_gettop(state) + index + 1 : index;
    PushRegistryTable(state, kScriptOwned);
    lua_pushlightuserdata(state, object);
    if (!lua_getmetatable(state, index))
        lua_pushboolean(state, 1);
    lua_rawset(state, -3);
    lua_pop(state, 1);
}

int GuardedNew(lua_State* state)
{
    const int args = lua_gettop(state);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, args, LUA_MULTRET);
    if (void* object = ObjectOf(state, 1))
        MarkScriptOwned(state, 1, object);
    return lua_gettop(state);
}

int GuardedDelete(lua_State* state)
{
    void* object = ObjectOf(state, 1);
    const bool owned = object && (InTable(state, kScriptOwned, object) || LuaOwned(state, object));
    if (object && !owned)
        return luaL_error(
            state, "invalid 'self' in function 'delete': the object belongs to the application");
    const int args = lua_gettop(state);
    lua_pushvalue(state, lua_upvalueindex(1));
    for (int i = 1; i <= args; i++)
        lua_pushvalue(state, i);
    // The original raises its argument and self errors before anything is freed.
    lua_call(state, args, 0);
    if (object) {
        SetInTable(state, kScriptOwned, object, false);
        PushRegistryTable(state, "tolua_gc");
        lua_pushlightuserdata(state, object);
        lua_pushnil(state);
        lua_rawset(state, -3);
        lua_pop(state, 1);
        EmptyUserdata(state, 1, object);
    }
    return 0;
}

int GuardedTakeOwnership(lua_State* state)
{
    void* object = ObjectOf(state, 1);
    if (object && !LuaOwned(state, object)) {
        if (!InTable(state, kScriptOwned, object))
            return luaL_error(state, "tolua.takeownership: the object belongs to the application");
        SetInTable(state, kScriptOwned, object, false);
    }
    const int args = lua_gettop(state);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, args, LUA_MULTRET);
    return lua_gettop(state);
}

int GuardedReleaseOwnership(lua_State* state)
{
    void* object = ObjectOf(state, 1);
    const bool wasLuas = object && LuaOwned(state, object);
    const int args = lua_gettop(state);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, args, LUA_MULTRET);
    if (wasLuas)
        MarkScriptOwned(state, 1, object);
    return lua_gettop(state);
}

// Replaces table[name] (at the index) by the guard closed over the original function.
void Wrap(lua_State* state, int table, const char* name, lua_CFunction guard)
{
    lua_pushstring(state, name);
    lua_rawget(state, table);
    if (!lua_isfunction(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    lua_pushcclosure(state, guard, 1);
    lua_pushstring(state, name);
    lua_insert(state, -2);
    lua_rawset(state, table);
}

void GuardToluaFunctions(lua_State* state)
{
    lua_getfield(state, LUA_REGISTRYINDEX, "celvane_tolua_guarded");
    const bool done = lua_toboolean(state, -1);
    lua_pop(state, 1);
    if (done)
        return;
    int32_t rows = 0;
    const ScriptReach* reach = ScriptReachTable(rows);
    KeepLibraryFunctions(state, reach, rows);
    lua_getglobal(state, "tolua");
    if (lua_istable(state, -1)) {
        const int table = lua_gettop(state);
        Wrap(state, table, "takeownership", GuardedTakeOwnership);
        Wrap(state, table, "releaseownership", GuardedReleaseOwnership);
        lua_pushboolean(state, 1);
        lua_setfield(state, LUA_REGISTRYINDEX, "celvane_tolua_guarded");
    }
    lua_pop(state, 1);
    GuardToluaLibrary(state);
    GuardPeers(state);
    ApplyScriptReach(state, reach, rows);
}

// A hand-written getter or setter; upvalues: the accessor, "const T" of its class, its name.
// The class table hands it whatever a script passes as self: it runs only on objects of its
// class, as the generated accessors do.
int CheckedAccessor(lua_State* state)
{
    if (!QV_LuaSelfIs(state, lua_tostring(state, lua_upvalueindex(2))))
        return luaL_error(state, "invalid 'self' in accessing variable '%s'", lua_tostring(state, lua_upvalueindex(3)));
    // In this frame: the accessor reads its arguments as the class table passed them.
    return lua_tocfunction(state, lua_upvalueindex(1))(state);
}

// Pushes the table of the dotted module name, or nil.
void PushModule(lua_State* state, const char* moduleName)
{
    lua_pushvalue(state, LUA_GLOBALSINDEX);
    const char* part = moduleName;
    while (lua_istable(state, -1)) {
        const char* dot = std::strchr(part, '.');
        const size_t length = dot ? size_t(dot - part) : std::strlen(part);
        lua_pushlstring(state, part, length);
        lua_rawget(state, -2);
        lua_remove(state, -2);
        if (!dot)
            return;
        part = dot + 1;
    }
    lua_pop(state, 1);
    lua_pushnil(state);
}

// Removes the object's key from the table at the index; what it was is left on the stack.
void TakeKey(lua_State* state, int table, void* object)
{
    lua_pushlightuserdata(state, object);
    lua_rawget(state, table);
    if (lua_isnil(state, -1))
        return;
    // Only a key that is there: setting an absent one to nil would add a dead key to the table.
    lua_pushlightuserdata(state, object);
    lua_pushnil(state);
    lua_rawset(state, table);
}

// The userdata cache of each type met, kept on the stack while objects are emptied.
class UserdataCaches {
public:
    // Pushes the key the caches are found under and the shared cache; each type's cache is
    // pushed when the type is first met.
    explicit UserdataCaches(lua_State* state)
        : fState(state)
        , fCapacity(lua_checkstack(state, int(kCached) + 8) ? kCached : 0)
    {
        lua_pushstring(state, "tolua_ubox");
        fKey = lua_gettop(state);
        lua_getfield(state, LUA_REGISTRYINDEX, "tolua_ubox");
        fShared = lua_istable(state, -1) ? lua_gettop(state) : 0;
    }

    // The index of the type's cache, or 0 when the type has none. A type met when every slot is
    // taken is looked up afresh each time, its cache left on top for the caller to pop.
    int Of(const char* typeName, bool& onTop)
    {
        onTop = false;
        for (size_t i = 0; i < fCount; i++) {
            if (fTypes[i] == typeName)
                return fIndexes[i];
        }
        const int index = Fetch(typeName);
        if (fCount == fCapacity) {
            onTop = index != 0;
            return index;
        }
        fTypes[fCount] = typeName;
        fIndexes[fCount++] = index;
        return index;
    }

private:
    static constexpr size_t kCached = 16;

    // The cache found in the type's metatable, else the shared one; pushed when found.
    int Fetch(const char* typeName)
    {
        luaL_getmetatable(fState, typeName);
        if (!lua_istable(fState, -1)) {
            lua_pop(fState, 1);
            return 0;
        }
        lua_pushvalue(fState, fKey);
        lua_rawget(fState, -2);
        lua_remove(fState, -2);
        if (!lua_istable(fState, -1)) {
            lua_pop(fState, 1);
            if (!fShared)
                return 0;
            lua_pushvalue(fState, fShared);
        }
        return lua_gettop(fState);
    }

    lua_State* fState;
    size_t fCapacity;
    int fKey = 0;
    int fShared = 0;
    const char* fTypes[kCached] = {};
    int fIndexes[kCached] = {};
    size_t fCount = 0;
};

// Empties the userdata of the entries of the state among the gone and makes Lua forget them:
// the caches, the script's own objects and Lua's. Every table is fetched once per call (each
// type's cache once per type), so that a mesh of many objects costs a few raw lookups each.
void EmptyObjectsOf(lua_State* state, const QV_ScriptObjectGone* gone, size_t count)
{
    const int top = lua_gettop(state);
    UserdataCaches caches(state);
    lua_getfield(state, LUA_REGISTRYINDEX, kScriptOwned);
    const int owned = lua_istable(state, -1) ? lua_gettop(state) : 0;
    lua_getfield(state, LUA_REGISTRYINDEX, "tolua_gc");
    const int collected = lua_istable(state, -1) ? lua_gettop(state) : 0;
    for (size_t i = 0; i < count; i++) {
        if (gone[i].context != state || !gone[i].object)
            continue;
        bool onTop;
        if (const int cache = caches.Of(gone[i].typeName, onTop)) {
            TakeKey(state, cache, gone[i].object);
            if (lua_type(state, -1) == LUA_TUSERDATA)
                *static_cast<void**>(lua_touserdata(state, -1)) = nullptr;
            lua_pop(state, onTop ? 2 : 1);
        }
        for (const int table : { owned, collected }) {
            if (table) {
                TakeKey(state, table, gone[i].object);
                lua_pop(state, 1);
            }
        }
    }
    lua_settop(state, top);
}

} // namespace

static void InvalidateGoneObject(void* context, void* object, const char* typeName)
{
    QV_LuaInvalidateObject(static_cast<lua_State*>(context), object, typeName);
}

// The states come in any order, though nearly always all of one; each is done in a pass of its own.
static void InvalidateGoneObjects(const QV_ScriptObjectGone* gone, size_t count)
{
    std::vector<void*> states;
    void* last = nullptr;
    for (size_t i = 0; i < count; i++) {
        if (gone[i].context == last)
            continue;
        last = gone[i].context;
        if (std::find(states.begin(), states.end(), last) == states.end())
            states.push_back(last);
    }
    for (void* state : states)
        EmptyObjectsOf(static_cast<lua_State*>(state), gone, count);
}

void QV_LuaGuardOwnership(lua_State* state, const char* moduleName)
{
    QV_ScriptObjectRecordSetHook(InvalidateGoneObject, InvalidateGoneObjects);
    const int top = lua_gettop(state);
    PushModule(state, moduleName);
    if (lua_istable(state, -1)) {
        const int module = lua_gettop(state);
        lua_pushnil(state);
        while (lua_next(state, module)) {
            if (lua_istable(state, -1)) {
                const int classTable = lua_gettop(state);
                Wrap(state, classTable, "new", GuardedNew);
                Wrap(state, classTable, "delete", GuardedDelete);
            }
            lua_pop(state, 1);
        }
        GuardBindingEvents(state, module);
        StandInClassTables(state, module);
    }
    lua_settop(state, top);
    GuardToluaFunctions(state);
}

void QV_LuaReleaseObject(lua_State* state, void* object)
{
    if (!state || !object)
        return;
    SetInTable(state, kScriptOwned, object, false);
    SetInTable(state, "tolua_gc", object, false);
}

void QV_LuaCollectScriptObjects(lua_State* state)
{
    const int top = lua_gettop(state);
    PushRegistryTable(state, kScriptOwned);
    const int owned = lua_gettop(state);
    lua_pushnil(state);
    while (lua_next(state, owned)) {
        void* object = lua_touserdata(state, -2);
        if (lua_istable(state, -1)) {
            lua_rawget(state, LUA_REGISTRYINDEX); // the metatable's type name
            if (const char* type = lua_tostring(state, -1)) {
                tolua_pushusertype_and_takeownership(state, object, type);
                lua_pop(state, 1);
            }
        }
        lua_pop(state, 1);
        lua_pushvalue(state, -1);
        lua_pushnil(state);
        lua_rawset(state, owned);
    }
    lua_settop(state, top);
}

void QV_LuaInvalidateObject(lua_State* state, void* object, const char* typeName)
{
    if (!state || !object)
        return;
    const QV_ScriptObjectGone one { object, typeName, state };
    EmptyObjectsOf(state, &one, 1);
}

void QV_LuaEmptyUserdata(lua_State* state, int index)
{
    if (void* object = ObjectOf(state, index))
        EmptyUserdata(state, index, object);
}

bool QV_LuaIsEmptied(lua_State* state, int index, tolua_Error* error)
{
    if (!IsBoundObject(state, index) || *static_cast<void**>(lua_touserdata(state, index)))
        return false;
    *error = { index, 0, "an object not yet deleted" };
    return true;
}

void QV_LuaPushObject(lua_State* state, void* object, const char* typeName)
{
    tolua_pushusertype(state, object, typeName);
    if (object)
        QV_ScriptObjectRecordAdd(state, object, typeName);
}

const char* QV_LuaToText(lua_State* state, int index, const char* fallback)
{
    if (lua_type(state, index) == LUA_TSTRING) {
        size_t size = 0;
        const char* text = lua_tolstring(state, index, &size);
        if (std::memchr(text, 0, size))
            luaL_argerror(state, index, "a text holding a zero byte cannot be used");
    }
    return tolua_tostring(state, index, fallback);
}

bool QV_LuaSelfIs(lua_State* state, const char* constTypeName)
{
    tolua_Error error;
    return tolua_isusertype(state, 1, constTypeName, 0, &error) != 0;
}

void QV_LuaRaiseArgumentError(lua_State* state, const char* function, int index, const char* type)
{
    tolua_Error error { index, 0, type };
    char text[96];
    std::snprintf(text, sizeof(text), "#ferror in function '%s'.", function);
    tolua_error(state, text, &error);
    // tolua_error does not return; lua_error ends the call should it ever.
    lua_error(state);
    __builtin_unreachable();
}

void QV_LuaPutAccessor(
    lua_State* state, const char* type, const char* table, const char* name, int (*function)(lua_State*))
{
    luaL_getmetatable(state, type);
    lua_pushstring(state, table);
    lua_rawget(state, -2);
    if (lua_istable(state, -1)) {
        lua_pushstring(state, name);
        lua_pushcfunction(state, function);
        lua_pushfstring(state, "const %s", type);
        lua_pushstring(state, name);
        lua_pushcclosure(state, CheckedAccessor, 3);
        lua_rawset(state, -3);
    }
    lua_pop(state, 2);
}
