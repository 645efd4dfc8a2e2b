#include "lua_reach_policy.h"

#include <cstring>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "lua_layer_code.h"
#include "qv_lua_console.h"
#include "qv_lua_context.h"

namespace {

// In the registry: row name -> the library's own function.
char gOwnKey;

// Why a kind of script is refused a function, said in its console line and its answer.
struct Reason {
    const char* fName;
    const char* fText;
};
constexpr Reason kReasons[] = {
    { "os.execute", "a layer script starts no programs" },
    { "io.popen", "a layer script starts no programs" },
    { "os.exit", "a layer script does not end the program" },
    // module sets the environment of whichever Lua function called it (any function whose
    // indexing reaches it as a metamethod) and writes package.loaded and the globals.
    { "module", "a layer script sets no environment but its own functions' and makes no shared module" },
};

const char* ReasonFor(const char* name, uint8_t kinds)
{
    for (const Reason& reason : kReasons) {
        if (std::strcmp(reason.fName, name) == 0)
            return reason.fText;
    }
    return kinds == kLayerScripts ? "a layer script runs while its frame is being made"
                                  : "refused to scripts of this kind";
}

// Splits "lib.name" (or "name") into the library and the key; false for a name of no slot.
bool SplitSlot(const char* name, std::string& library, std::string& key)
{
    if (std::strpbrk(name, "()[]:<>"))
        return false;
    const char* dot = std::strchr(name, '.');
    if (!dot) {
        library.clear();
        key = name;
        return true;
    }
    if (std::strchr(dot + 1, '.'))
        return false;
    library.assign(name, size_t(dot - name));
    key = dot + 1;
    return true;
}

// Pushes the table holding the slot (the globals, or the library's table); false, with nothing
// pushed, when it is not there.
bool PushHolder(lua_State* state, const std::string& library)
{
    if (library.empty()) {
        lua_pushvalue(state, LUA_GLOBALSINDEX);
        return true;
    }
    lua_getglobal(state, library.c_str());
    if (lua_istable(state, -1))
        return true;
    lua_pop(state, 1);
    return false;
}

void PushOwnTable(lua_State* state)
{
    lua_pushlightuserdata(state, &gOwnKey);
    lua_rawget(state, LUA_REGISTRYINDEX);
    if (lua_istable(state, -1))
        return;
    lua_pop(state, 1);
    lua_newtable(state);
    lua_pushlightuserdata(state, &gOwnKey);
    lua_pushvalue(state, -2);
    lua_rawset(state, LUA_REGISTRYINDEX);
}

// The name the calling Lua code called the function at level 0 by, when it named it as a
// global, a field or a method (not a local of its own, not from C), or "a metamethod" when Lua
// code called it without a call of its own (`'text' .. t`); null otherwise.
const char* CalledByName(lua_State* state)
{
    lua_Debug call;
    if (!lua_getstack(state, 0, &call) || !lua_getinfo(state, "n", &call))
        return nullptr;
    if (!call.namewhat || !*call.namewhat) {
        lua_Debug caller;
        const bool fromLua = lua_getstack(state, 1, &caller) && lua_getinfo(state, "S", &caller)
            && std::strcmp(caller.what, "C") != 0;
        return fromLua ? "a metamethod" : nullptr;
    }
    const bool named = std::strcmp(call.namewhat, "global") == 0 || std::strcmp(call.namewhat, "field") == 0
        || std::strcmp(call.namewhat, "method") == 0;
    return named && call.name ? call.name : nullptr;
}

// Called by another name than its own, outside layer code: something of layer code's (a peer's
// field shadowing an object's method, a value its function gave back) handed it to a script
// that never named it. Refused, with one console line.
bool RefusedAsRenamed(lua_State* state, const char* call)
{
    const char* own = std::strchr(call, '.');
    const char* name = CalledByName(state);
    if (!own || !name || std::strcmp(name, own + 1) == 0)
        return false;
    const std::string line = std::string(call) + " refused: called as " + name
        + ", which layer code may have handed it (a script calls it by its own name or a local)";
    QV_LuaConsole::Print(line.c_str(), kScriptErrorColor);
    return true;
}

// A refused function; upvalue: its name.
int Refuse(lua_State* state)
{
    return luaL_error(state, "%s is not available to scripts", lua_tostring(state, lua_upvalueindex(1)));
}

// A function some kinds of script are refused; upvalues: the function, its name, the kinds
// refused, the reason. Looked at in the frame the script called, where the name it called by is.
int RefuseInKinds(lua_State* state)
{
    const char* name = lua_tostring(state, lua_upvalueindex(2));
    const int kinds = int(lua_tointeger(state, lua_upvalueindex(3)));
    const char* reason = lua_tostring(state, lua_upvalueindex(4));
    const bool layer = LayerCodeRunning(state);
    const bool refused = (kinds & kLayerScripts) ? RefusedInLayerScript(state, name, reason) : false;
    const bool interfaceRefused = !layer && (kinds & kInterfaceScripts) != 0;
    if (interfaceRefused)
        luaL_error(state, "%s refused: %s", name, reason);
    // module has no failure to answer with: refused, it raises.
    if (refused && std::strcmp(name, "module") == 0)
        luaL_error(state, "%s refused: %s", name, reason);
    if (refused || RefusedAsRenamed(state, name)) {
        lua_pushnil(state);
        lua_pushfstring(state, "%s refused: %s", name, reason);
        return 2;
    }
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    return lua_gettop(state);
}

bool IsRefuser(lua_State* state, int index)
{
    const lua_CFunction function = lua_tocfunction(state, index);
    return function == Refuse || function == RefuseInKinds;
}

void ApplyRow(lua_State* state, const ScriptReach& row, int own, int holder, const std::string& key)
{
    lua_getfield(state, own, row.fName);
    if (!lua_isfunction(state, -1)) {
        lua_pop(state, 1);
        lua_pushnil(state);
    }
    const int library = lua_gettop(state);
    lua_getfield(state, holder, key.c_str());
    const int now = library + 1;
    if (lua_isnil(state, now) && lua_isnil(state, library))
        return;
    // Made here before: applied again, the row keeps it (its home is noted by that function).
    if (IsRefuser(state, now))
        return;
    switch (row.fKind) {
    case ScriptReachKind::kKept:
        if (!lua_isnil(state, library)) {
            lua_pushvalue(state, library);
            lua_replace(state, now);
        }
        break;
    case ScriptReachKind::kBounded:
        if (lua_isnil(state, now) || lua_rawequal(state, now, library)) {
            lua_pushstring(state, row.fName);
            lua_pushcclosure(state, Refuse, 1);
            lua_replace(state, now);
        }
        break;
    case ScriptReachKind::kRefused:
        // A refusal of its own (with the answer the library's gave) stays; the library's goes.
        if (lua_isnil(state, now))
            return;
        if (lua_rawequal(state, now, library) || !lua_iscfunction(state, now)) {
            lua_pushstring(state, row.fName);
            lua_pushcclosure(state, Refuse, 1);
            lua_replace(state, now);
        }
        break;
    }
    if (row.fRefusedIn != 0 && !IsRefuser(state, now)) {
        lua_pushstring(state, row.fName);
        lua_pushinteger(state, row.fRefusedIn);
        lua_pushstring(state, ReasonFor(row.fName, row.fRefusedIn));
        lua_pushcclosure(state, RefuseInKinds, 4);
    }
    lua_setfield(state, holder, key.c_str());
}

} // namespace

void KeepLibraryFunctions(lua_State* state, const ScriptReach* rows, int32_t count)
{
    const int top = lua_gettop(state);
    PushOwnTable(state);
    const int own = lua_gettop(state);
    std::string library;
    std::string key;
    for (int32_t i = 0; i < count; i++) {
        if (!SplitSlot(rows[i].fName, library, key) || !PushHolder(state, library))
            continue;
        lua_getfield(state, own, rows[i].fName);
        const bool kept = !lua_isnil(state, -1);
        lua_pop(state, 1);
        // The first taking is the library's: a later one (when a module opens the bindings'
        // library) finds what the opener put in its place.
        lua_getfield(state, -1, key.c_str());
        if (!lua_isfunction(state, -1)) {
            // The library has none there (_ALERT is the host's own): nothing to keep, for good.
            lua_pop(state, 1);
            lua_pushboolean(state, 0);
        }
        if (!kept)
            lua_setfield(state, own, rows[i].fName);
        lua_settop(state, own);
    }
    lua_settop(state, top);
}

void ApplyScriptReach(lua_State* state, const ScriptReach* rows, int32_t count)
{
    const int top = lua_gettop(state);
    PushOwnTable(state);
    const int own = lua_gettop(state);
    std::string library;
    std::string key;
    for (int32_t i = 0; i < count; i++) {
        if (!SplitSlot(rows[i].fName, library, key) || !PushHolder(state, library))
            continue;
        ApplyRow(state, rows[i], own, own + 1, key);
        lua_settop(state, own);
    }
    lua_settop(state, top);
}
