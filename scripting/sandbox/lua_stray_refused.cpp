#include "lua_stray_refused.h"

#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "lua_layer_mark.h"
#include "lua_limits.h"
#include "lua_shared_slots.h"
#include "qv_lua_console.h"
#include "qv_lua_context.h"

namespace {

// In the registry: refused function -> { home table, home key }.
char gHomesKey;

// A name grows with the depth it was found at; past this it stops growing (a chain of a
// million tables must not cost a million ever longer names).
constexpr size_t kMaxNameLength = 120;
// A console line names at most this many slots.
constexpr int kMaxNamed = 6;
// The walk looks at the call's budget after this many tables: a heap of millions of tables
// takes a while to walk.
constexpr int kTablesBetweenLooks = 4096;
// What a look that could not finish is said to have found.
constexpr char kUnfinished[] = "what could not be looked through within the call's budget";

void PushHomes(lua_State* state)
{
    lua_pushlightuserdata(state, &gHomesKey);
    lua_rawget(state, LUA_REGISTRYINDEX);
}

struct Walk {
    lua_State* fState;
    int fHomes;
    int fSeen;
    // Queue of tables still to look at, and their names, both arrays.
    int fQueue;
    int fNames;
    int fHead;
    int fTail;
    int fFound;
    std::string* fText;
};

void Note(Walk& walk, const char* name)
{
    walk.fFound++;
    if (walk.fFound > kMaxNamed) {
        if (walk.fFound == kMaxNamed + 1)
            walk.fText->append(", …");
        return;
    }
    if (!walk.fText->empty())
        walk.fText->append(", ");
    walk.fText->append(name);
}

// Queues the table at the index under the name on top (popped), unless it was seen.
void Queue(Walk& walk, int value)
{
    lua_State* state = walk.fState;
    if (!lua_istable(state, value)) {
        lua_pop(state, 1);
        return;
    }
    lua_pushvalue(state, value);
    lua_rawget(state, walk.fSeen);
    const bool seen = !lua_isnil(state, -1);
    lua_pop(state, 1);
    if (seen) {
        lua_pop(state, 1);
        return;
    }
    lua_pushvalue(state, value);
    lua_pushboolean(state, 1);
    lua_rawset(state, walk.fSeen);
    walk.fTail++;
    lua_rawseti(state, walk.fNames, walk.fTail);
    lua_pushvalue(state, value);
    lua_rawseti(state, walk.fQueue, walk.fTail);
}

// Pushes the name of what `parent` holds under the key at the index.
void PushChildName(lua_State* state, const char* parent, int key)
{
    if (std::strlen(parent) > kMaxNameLength)
        lua_pushstring(state, parent);
    else if (std::strcmp(parent, "_G") == 0 && lua_type(state, key) == LUA_TSTRING)
        lua_pushstring(state, lua_tostring(state, key));
    else if (lua_type(state, key) == LUA_TSTRING)
        lua_pushfstring(state, "%s.%s", parent, lua_tostring(state, key));
    else if (lua_type(state, key) == LUA_TNUMBER)
        lua_pushfstring(state, "%s[%d]", parent, int(lua_tointeger(state, key)));
    else
        lua_pushfstring(state, "%s[%s]", parent, luaL_typename(state, key));
}

// Queues what a value holds beyond its slot: a table's metatable, an object's metatable and
// own fields, a library function's environment.
void QueueWithin(Walk& walk, int value, const char* name)
{
    lua_State* state = walk.fState;
    const int type = lua_type(state, value);
    if (type == LUA_TTABLE || type == LUA_TUSERDATA) {
        if (lua_getmetatable(state, value)) {
            lua_pushfstring(state, "getmetatable(%s)", name);
            Queue(walk, lua_gettop(state) - 1);
            lua_pop(state, 1);
        }
    }
    if (type == LUA_TUSERDATA || (type == LUA_TFUNCTION && lua_iscfunction(state, value))) {
        lua_getfenv(state, value);
        lua_pushfstring(state, "getfenv(%s)", name);
        Queue(walk, lua_gettop(state) - 1);
        lua_pop(state, 1);
    }
}

// Looks at every slot of the table; a stray there is put back.
void LookAt(Walk& walk, int table, const char* name)
{
    lua_State* state = walk.fState;
    lua_pushnil(state);
    while (lua_next(state, table)) {
        const int key = lua_gettop(state) - 1;
        const int value = key + 1;
        if (IsStrayRefused(state, table, key, value)) {
            PushChildName(state, name, key);
            Note(walk, lua_tostring(state, -1));
            lua_pop(state, 1);
            PushRecordedSlot(state, table, key);
            if (IsStrayRefused(state, table, key, lua_gettop(state))) {
                lua_pop(state, 1);
                lua_pushnil(state);
            }
            // Setting the key the traversal is at leaves lua_next sound.
            lua_pushvalue(state, key);
            lua_insert(state, -2);
            lua_rawset(state, table);
        } else if (lua_istable(state, key) || lua_istable(state, value) || lua_isuserdata(state, value)
            || lua_isfunction(state, value)) {
            PushChildName(state, name, key);
            const int named = lua_gettop(state);
            const char* child = lua_tostring(state, named);
            lua_pushvalue(state, named);
            Queue(walk, value);
            QueueWithin(walk, value, child);
            lua_pushfstring(state, "%s[key]", name);
            Queue(walk, key);
            lua_settop(state, named - 1);
        }
        lua_settop(state, key);
    }
}

// A type's metatable, whoever's value it is got from.
void QueueTypeMetatable(Walk& walk, const char* name)
{
    lua_State* state = walk.fState;
    if (lua_getmetatable(state, -1)) {
        lua_pushfstring(state, "getmetatable(%s)", name);
        Queue(walk, lua_gettop(state) - 1);
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
}

int WalkProtected(lua_State* state)
{
    std::string& text = *static_cast<std::string*>(lua_touserdata(state, 1));
    lua_settop(state, 0);
    PushHomes(state);
    if (!lua_istable(state, 1))
        return 0;
    lua_newtable(state);
    lua_newtable(state);
    lua_newtable(state);
    Walk walk { state, 1, 2, 3, 4, 0, 0, 0, &text };
    lua_pushliteral(state, "_G");
    Queue(walk, LUA_GLOBALSINDEX);
    lua_getfield(state, LUA_REGISTRYINDEX, "_LOADED");
    lua_pushliteral(state, "package.loaded");
    Queue(walk, 5);
    lua_pop(state, 1);
    lua_pushnil(state);
    QueueTypeMetatable(walk, "nil");
    lua_pushboolean(state, 1);
    QueueTypeMetatable(walk, "true");
    lua_pushinteger(state, 0);
    QueueTypeMetatable(walk, "0");
    lua_pushliteral(state, "");
    QueueTypeMetatable(walk, "''");
    lua_pushcfunction(state, WalkProtected);
    QueueTypeMetatable(walk, "print");
    lua_pushthread(state);
    QueueTypeMetatable(walk, "coroutine.running()");
    // The metatables of the program's classes and of files, also those no module holds.
    lua_pushnil(state);
    while (lua_next(state, LUA_REGISTRYINDEX)) {
        if (lua_type(state, -2) == LUA_TSTRING && lua_istable(state, -1)) {
            lua_pushfstring(state, "the metatable of %s", lua_tostring(state, -2));
            Queue(walk, lua_gettop(state) - 1);
        }
        lua_pop(state, 1);
    }
    while (walk.fHead < walk.fTail) {
        walk.fHead++;
        if (walk.fHead % kTablesBetweenLooks == 0 && LuaLimits::Of(state).CheckBudget(state))
            return luaL_error(state, "the look for strays ran out of time");
        lua_rawgeti(state, walk.fQueue, walk.fHead);
        lua_rawgeti(state, walk.fNames, walk.fHead);
        // What was looked at is let go as the walk goes on.
        lua_pushnil(state);
        lua_rawseti(state, walk.fQueue, walk.fHead);
        const int table = lua_gettop(state) - 1;
        LookAt(walk, table, lua_tostring(state, table + 1));
        lua_settop(state, 4);
    }
    return 0;
}

// The name the calling Lua code called the function at level 0 by, when it named it as a
// global, a field or a method (not a local of its own, not from C); null otherwise.
const char* CalledByName(lua_State* state)
{
    lua_Debug call;
    if (!lua_getstack(state, 0, &call) || !lua_getinfo(state, "n", &call) || !call.name || !call.namewhat)
        return nullptr;
    const bool named = std::strcmp(call.namewhat, "global") == 0 || std::strcmp(call.namewhat, "field") == 0
        || std::strcmp(call.namewhat, "method") == 0;
    return named ? call.name : nullptr;
}

} // namespace

void NoteRefusedHome(lua_State* state, const char* library, const char* name)
{
    const int top = lua_gettop(state);
    PushHomes(state);
    if (lua_isnil(state, -1)) {
        lua_pop(state, 1);
        lua_newtable(state);
        lua_pushlightuserdata(state, &gHomesKey);
        lua_pushvalue(state, -2);
        lua_rawset(state, LUA_REGISTRYINDEX);
    }
    lua_getglobal(state, library);
    if (lua_istable(state, -1)) {
        lua_getfield(state, -1, name);
        if (lua_isfunction(state, -1)) {
            lua_createtable(state, 2, 0);
            lua_pushvalue(state, -3);
            lua_rawseti(state, -2, 1);
            lua_pushstring(state, name);
            lua_rawseti(state, -2, 2);
            lua_rawset(state, top + 1);
        }
    }
    lua_settop(state, top);
}

bool IsStrayRefused(lua_State* state, int table, int key, int value)
{
    if (!lua_iscfunction(state, value))
        return false;
    table = table < 0 && table > LUA_REGISTRYINDEX ? lua_gettop(state) + table + 1 : table;
    key = key < 0 && key > LUA_REGISTRYINDEX ? lua_gettop(state) + key + 1 : key;
    value = value < 0 && value > LUA_REGISTRYINDEX ? lua_gettop(state) + value + 1 : value;
    PushHomes(state);
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        return false;
    }
    lua_pushvalue(state, value);
    lua_rawget(state, -2);
    if (lua_isnil(state, -1)) {
        lua_pop(state, 2);
        return false;
    }
    lua_rawgeti(state, -1, 1);
    lua_rawgeti(state, -2, 2);
    const bool home = lua_rawequal(state, -2, table) && lua_rawequal(state, -1, key);
    lua_pop(state, 4);
    return !home;
}

bool PutBackStrayRefused(lua_State* state, std::string& found)
{
    found.clear();
    // A state that never ran layer code holds only what menu scripts put there.
    if (!LayerCodeLoaded(state))
        return false;
    LuaLimits& limits = LuaLimits::Of(state);
    // Room for the look whatever the script holds; it stops with the call's budget.
    const bool enforced = limits.LiftCeiling();
    const int status = lua_cpcall(state, WalkProtected, &found);
    limits.RestoreCeiling(enforced);
    if (status != 0) {
        lua_pop(state, 1);
        found = kUnfinished;
    }
    return !found.empty();
}

bool RefusedAsStray(lua_State* state, const char* call)
{
    // Called by another name than its own: layer code in a shared slot (a string metatable's
    // __index giving back os.execute for any method) handed it to a script that never named it.
    const char* own = std::strchr(call, '.');
    const char* name = CalledByName(state);
    const bool renamed = own && name && std::strcmp(name, own + 1) != 0;
    std::string found;
    const bool strays = PutBackStrayRefused(state, found);
    if (!renamed && !strays)
        return false;
    std::string line = std::string(call) + " refused: ";
    if (renamed)
        line += std::string("called as ") + name + ", which layer code may have handed it (a script calls it by its own name or a local)";
    if (strays)
        line += std::string(renamed ? "; " : "") + (found == kUnfinished ? "not known to be at home only: " + found
            : "found in " + found + ", where a menu script may call it unawares and what a layer script leaves "
                                    "behind may have put it; put back");
    QV_LuaConsole::Print(line.c_str(), kScriptErrorColor);
    return true;
}
