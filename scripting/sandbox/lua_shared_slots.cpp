#include "lua_shared_slots.h"

#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "lua_layer_mark.h"
#include "lua_stray_refused.h"

namespace {

// The snapshot, in the registry: an array of entries, one per shared table.
char gEntriesKey;
// By open table (the global table, package.loaded): the keys a layer script made there, which
// are its own and never taken into a snapshot.
char gOwnKey;
// By shared table: its slots as the last taking found them (the shadow of its entry).
char gShadowsKey;

// The slots of one entry.
enum Slot { kTable = 1, kShadow, kCount, kName, kOpen };

// Deep enough for a class's field tables (QV.Vector2[".get"]); the walk is done once per
// taking, the check after a step only looks at what it found.
constexpr int kMaxDepth = 3;
// A console line names at most this many slots.
constexpr int kMaxNamed = 8;

bool IsWeak(lua_State* state, int index)
{
    if (!lua_getmetatable(state, index))
        return false;
    lua_getfield(state, -1, "__mode");
    const bool weak = !lua_isnil(state, -1);
    lua_pop(state, 2);
    return weak;
}

bool IsOpenTable(lua_State* state, int index)
{
    lua_getfield(state, LUA_REGISTRYINDEX, "_LOADED");
    bool open = lua_rawequal(state, -1, index);
    lua_pop(state, 1);
    open = open || lua_rawequal(state, LUA_GLOBALSINDEX, index);
    return open;
}

// Pushes the set of keys a layer script made in the open table at the index.
void PushOwnKeys(lua_State* state, int table)
{
    lua_pushlightuserdata(state, &gOwnKey);
    lua_rawget(state, LUA_REGISTRYINDEX);
    lua_pushvalue(state, table);
    lua_rawget(state, -2);
    if (lua_isnil(state, -1)) {
        lua_pop(state, 1);
        lua_newtable(state);
        lua_pushvalue(state, table);
        lua_pushvalue(state, -2);
        lua_rawset(state, -4);
    }
    lua_remove(state, -2);
}

// In an open table only what can run or hold functions is shared; a plain value there (a
// script's name, a count) is data any script may set.
bool SharedInOpenTable(lua_State* state, int key, int value, int own)
{
    const int type = lua_type(state, value);
    if (type != LUA_TFUNCTION && type != LUA_TTABLE && type != LUA_TUSERDATA)
        return false;
    if (lua_type(state, key) == LUA_TSTRING && std::strcmp(lua_tostring(state, key), "LayerScript") == 0)
        return false;
    lua_pushvalue(state, key);
    lua_rawget(state, own);
    const bool layers = !lua_isnil(state, -1);
    lua_pop(state, 1);
    return !layers;
}

void PushChildName(lua_State* state, const char* parent, int key)
{
    if (std::strcmp(parent, "_G") == 0 && lua_type(state, key) == LUA_TSTRING)
        lua_pushstring(state, lua_tostring(state, key));
    else if (lua_type(state, key) == LUA_TSTRING)
        lua_pushfstring(state, "%s.%s", parent, lua_tostring(state, key));
    else
        lua_pushfstring(state, "%s[%s]", parent, luaL_typename(state, key));
}

// Takes the table at the index into the snapshot (entries at `entries`, tables already taken in
// `seen`), and what it holds to the depth.
void TakeTable(lua_State* state, int table, const char* name, int depth, int entries, int seen, int shadows)
{
    luaL_checkstack(state, 12, "shared slots");
    lua_pushvalue(state, table);
    lua_rawget(state, seen);
    const bool taken = !lua_isnil(state, -1);
    lua_pop(state, 1);
    if (taken || IsWeak(state, table))
        return;
    lua_pushvalue(state, table);
    lua_pushboolean(state, 1);
    lua_rawset(state, seen);
    const bool open = IsOpenTable(state, table);
    const int top = lua_gettop(state);
    if (open)
        PushOwnKeys(state, table);
    else
        lua_pushnil(state);
    const int own = top + 1;
    lua_newtable(state);
    const int shadow = top + 2;
    int count = 0;
    lua_pushnil(state);
    while (lua_next(state, table)) {
        if (IsStrayRefused(state, table, -2, -1) || IsLayerFunction(state, -1)) {
            // Not taken as it is: layer code, or a refused function away from its home, is
            // what a layer script's function may have put there outside its step (a step's
            // own changes are put back as it ends), and what was there before is what the
            // next step puts back.
            lua_pop(state, 1);
            PushRecordedSlot(state, table, -1);
        }
        if (!lua_isnil(state, -1) && (!open || SharedInOpenTable(state, -2, -1, own))) {
            lua_pushvalue(state, -2);
            lua_insert(state, -2);
            lua_rawset(state, shadow);
            count++;
        } else {
            lua_pop(state, 1);
        }
    }
    lua_createtable(state, 5, 0);
    const int entry = top + 3;
    lua_pushvalue(state, table);
    lua_rawseti(state, entry, kTable);
    lua_pushvalue(state, shadow);
    lua_rawseti(state, entry, kShadow);
    lua_pushinteger(state, count);
    lua_rawseti(state, entry, kCount);
    lua_pushstring(state, name);
    lua_rawseti(state, entry, kName);
    lua_pushboolean(state, open);
    lua_rawseti(state, entry, kOpen);
    lua_rawseti(state, entries, int(lua_objlen(state, entries)) + 1);
    lua_pushvalue(state, table);
    lua_pushvalue(state, shadow);
    lua_rawset(state, shadows);
    if (depth < kMaxDepth) {
        lua_pushnil(state);
        while (lua_next(state, shadow)) {
            // An open table within (package.loaded) is taken once, under its own name.
            if (lua_istable(state, -1) && !IsOpenTable(state, lua_gettop(state))) {
                PushChildName(state, name, -2);
                TakeTable(state, lua_gettop(state) - 1, lua_tostring(state, -1), depth + 1, entries, seen, shadows);
                lua_pop(state, 1);
            }
            lua_pop(state, 1);
        }
        if (lua_getmetatable(state, table)) {
            lua_pushfstring(state, "getmetatable(%s)", name);
            TakeTable(state, lua_gettop(state) - 1, lua_tostring(state, -1), depth + 1, entries, seen, shadows);
        }
    }
    lua_settop(state, top);
}

int TakeProtected(lua_State* state)
{
    lua_newtable(state);
    const int entries = lua_gettop(state);
    lua_newtable(state);
    const int seen = entries + 1;
    lua_newtable(state);
    const int shadows = entries + 2;
    lua_pushlightuserdata(state, &gOwnKey);
    lua_rawget(state, LUA_REGISTRYINDEX);
    if (lua_isnil(state, -1)) {
        lua_pushlightuserdata(state, &gOwnKey);
        lua_newtable(state);
        lua_rawset(state, LUA_REGISTRYINDEX);
    }
    lua_pop(state, 1);
    lua_pushvalue(state, LUA_GLOBALSINDEX);
    TakeTable(state, lua_gettop(state), "_G", 0, entries, seen, shadows);
    lua_pop(state, 1);
    lua_getfield(state, LUA_REGISTRYINDEX, "_LOADED");
    if (lua_istable(state, -1))
        TakeTable(state, lua_gettop(state), "package.loaded", kMaxDepth, entries, seen, shadows);
    lua_pop(state, 1);
    // Which table strings, or any shared table, have as their metatable layer code cannot change
    // (setmetatable and debug.setmetatable refuse it): what the metatables hold is taken.
    lua_pushliteral(state, "");
    if (lua_getmetatable(state, -1))
        TakeTable(state, lua_gettop(state), "getmetatable('')", 1, entries, seen, shadows);
    lua_settop(state, entries + 2);
    // The files' metatable. The classes' are out of every script's reach: scripts hold only
    // their stand-ins, which no script changes.
    lua_getfield(state, LUA_REGISTRYINDEX, LUA_FILEHANDLE);
    if (lua_istable(state, -1))
        TakeTable(state, lua_gettop(state), "the metatable of " LUA_FILEHANDLE, 2, entries, seen, shadows);
    lua_pop(state, 1);
    lua_pushlightuserdata(state, &gEntriesKey);
    lua_pushvalue(state, entries);
    lua_rawset(state, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(state, &gShadowsKey);
    lua_pushvalue(state, shadows);
    lua_rawset(state, LUA_REGISTRYINDEX);
    return 0;
}

struct Changes {
    std::string* fText;
    int fNamed;
};

void Note(lua_State* state, Changes& changes, const char* name, int key)
{
    changes.fNamed++;
    if (changes.fNamed > kMaxNamed) {
        if (changes.fNamed == kMaxNamed + 1)
            changes.fText->append(", …");
        return;
    }
    if (!changes.fText->empty())
        changes.fText->append(", ");
    if (key == 0) {
        changes.fText->append(name);
        return;
    }
    PushChildName(state, name, key);
    changes.fText->append(lua_tostring(state, -1));
    lua_pop(state, 1);
}

// Every slot the shadow holds set back in the table where it differs or went missing.
void PutBackShadowed(lua_State* state, int table, int shadow, const char* name, Changes& changes)
{
    lua_pushnil(state);
    while (lua_next(state, shadow)) {
        lua_pushvalue(state, -2);
        lua_rawget(state, table);
        const bool same = lua_rawequal(state, -1, -2);
        lua_pop(state, 1);
        if (!same) {
            Note(state, changes, name, lua_gettop(state) - 1);
            lua_pushvalue(state, -2);
            lua_insert(state, -2);
            lua_rawset(state, table);
        } else {
            lua_pop(state, 1);
        }
    }
}

// The open table's shared entries as they were; the keys it has newly are a layer script's own.
void PutBackOpen(lua_State* state, int table, int shadow, const char* name, Changes& changes)
{
    PutBackShadowed(state, table, shadow, name, changes);
    PushOwnKeys(state, table);
    const int own = lua_gettop(state);
    lua_pushnil(state);
    while (lua_next(state, table)) {
        lua_pop(state, 1);
        lua_pushvalue(state, -1);
        lua_rawget(state, shadow);
        const bool shared = !lua_isnil(state, -1);
        lua_pop(state, 1);
        if (!shared) {
            lua_pushvalue(state, -1);
            lua_rawget(state, own);
            const bool known = !lua_isnil(state, -1);
            lua_pop(state, 1);
            if (!known) {
                lua_pushvalue(state, -1);
                lua_pushboolean(state, 1);
                lua_rawset(state, own);
            }
        }
    }
    lua_pop(state, 1);
}

// The closed table exactly as it was: changed slots set back, new ones taken away.
void PutBackClosed(lua_State* state, int table, int shadow, int count, const char* name, Changes& changes)
{
    int kept = 0;
    lua_pushnil(state);
    while (lua_next(state, table)) {
        lua_pushvalue(state, -2);
        lua_rawget(state, shadow);
        if (!lua_isnil(state, -1))
            kept++;
        if (!lua_rawequal(state, -1, -2)) {
            Note(state, changes, name, lua_gettop(state) - 2);
            // Setting a key the traversal is at (to nil or another value) leaves lua_next sound.
            lua_pushvalue(state, -3);
            lua_insert(state, -2);
            lua_rawset(state, table);
            lua_pop(state, 1);
        } else {
            lua_pop(state, 2);
        }
    }
    // Every slot left is as the shadow has it, so what still differs is a slot taken away.
    if (kept != count)
        PutBackShadowed(state, table, shadow, name, changes);
}

int PutBackProtected(lua_State* state)
{
    Changes& changes = *static_cast<Changes*>(lua_touserdata(state, 1));
    lua_pushlightuserdata(state, &gEntriesKey);
    lua_rawget(state, LUA_REGISTRYINDEX);
    if (!lua_istable(state, -1))
        return 0;
    const int entries = lua_gettop(state);
    const int count = int(lua_objlen(state, entries));
    for (int i = 1; i <= count; i++) {
        lua_rawgeti(state, entries, i);
        const int entry = lua_gettop(state);
        for (int slot = kTable; slot <= kOpen; slot++)
            lua_rawgeti(state, entry, slot);
        const int table = entry + kTable;
        const char* name = lua_tostring(state, entry + kName);
        if (lua_toboolean(state, entry + kOpen))
            PutBackOpen(state, table, entry + kShadow, name, changes);
        else
            PutBackClosed(state, table, entry + kShadow, int(lua_tointeger(state, entry + kCount)), name, changes);
        lua_settop(state, entries);
    }
    return 0;
}

} // namespace

bool TakeSharedSlots(lua_State* state)
{
    if (lua_cpcall(state, TakeProtected, nullptr) == 0)
        return true;
    lua_pop(state, 1);
    lua_pushlightuserdata(state, &gEntriesKey);
    lua_pushnil(state);
    lua_rawset(state, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(state, &gShadowsKey);
    lua_pushnil(state);
    lua_rawset(state, LUA_REGISTRYINDEX);
    return false;
}

void PushRecordedSlot(lua_State* state, int table, int key)
{
    table = table < 0 && table > LUA_REGISTRYINDEX ? lua_gettop(state) + table + 1 : table;
    key = key < 0 && key > LUA_REGISTRYINDEX ? lua_gettop(state) + key + 1 : key;
    lua_pushlightuserdata(state, &gShadowsKey);
    lua_rawget(state, LUA_REGISTRYINDEX);
    if (lua_istable(state, -1)) {
        lua_pushvalue(state, table);
        lua_rawget(state, -2);
        lua_remove(state, -2);
        if (lua_istable(state, -1)) {
            lua_pushvalue(state, key);
            lua_rawget(state, -2);
            lua_remove(state, -2);
            return;
        }
    }
    lua_pop(state, 1);
    lua_pushnil(state);
}

bool SharedTableAt(lua_State* state, int table, bool& open)
{
    table = table < 0 && table > LUA_REGISTRYINDEX ? lua_gettop(state) + table + 1 : table;
    open = false;
    if (!lua_istable(state, table))
        return false;
    lua_pushlightuserdata(state, &gShadowsKey);
    lua_rawget(state, LUA_REGISTRYINDEX);
    bool shared = false;
    if (lua_istable(state, -1)) {
        lua_pushvalue(state, table);
        lua_rawget(state, -2);
        shared = !lua_isnil(state, -1);
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
    open = shared && IsOpenTable(state, table);
    return shared;
}

void PushSharedTableName(lua_State* state, int table)
{
    table = table < 0 && table > LUA_REGISTRYINDEX ? lua_gettop(state) + table + 1 : table;
    lua_pushlightuserdata(state, &gEntriesKey);
    lua_rawget(state, LUA_REGISTRYINDEX);
    const int entries = lua_gettop(state);
    if (lua_istable(state, entries)) {
        for (int i = 1, n = int(lua_objlen(state, entries)); i <= n; i++) {
            lua_rawgeti(state, entries, i);
            lua_rawgeti(state, -1, kTable);
            const bool found = lua_rawequal(state, -1, table) != 0;
            lua_pop(state, 1);
            if (found) {
                lua_rawgeti(state, -1, kName);
                lua_replace(state, entries);
                lua_pop(state, 1);
                return;
            }
            lua_pop(state, 1);
        }
    }
    lua_pop(state, 1);
    lua_pushliteral(state, "a table every script shares");
}

bool PutBackSharedSlots(lua_State* state, std::string& changed)
{
    changed.clear();
    Changes changes { &changed, 0 };
    if (lua_cpcall(state, PutBackProtected, &changes) == 0)
        return true;
    lua_pop(state, 1);
    return false;
}
