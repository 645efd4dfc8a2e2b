/*
 * Keeps one record table per Lua state in the registry and compares the live state against it.
 * Taking builds the table slot by slot, then stores it. Putting back reads the same slots,
 * restores what differs and reports a name for it. Two facts can't be read from the state when
 * they are needed, so they have to be noted beforehand: the table holding the default files, and
 * whether scripts stopped the collector. Registry keys are the addresses of static chars, so they
 * can't collide with string keys.
 */
#include "lua_step_state.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

// In the registry: the io library's environment, where it keeps its default files at 1 and 2.
char gIoKey;
// In the registry: whether scripts left the collector stopped.
char gStoppedKey;
// In the registry: the pieces as last taken, at the slots below.
char gTakenKey;

// Array slots of the record. The metatables follow from kFirstMetatable (6) in the order of
// kTypes, so six types fill slots 6 to 11.
enum Taken { kPause = 1, kStepMultiplier, kStopped, kInput, kOutput, kFirstMetatable };

// The types whose values share one metatable, as a script names each; strings are the shared
// slots' (their metatable holds the string library).
struct SharedType {
    int fType;
    const char* fName;
};
// Both loops count slots along this array, so an entry's position decides where its metatable is
// recorded.
constexpr SharedType kTypes[] = {
    { LUA_TNIL, "getmetatable(nil)" },
    { LUA_TBOOLEAN, "getmetatable(true)" },
    { LUA_TNUMBER, "getmetatable(0)" },
    { LUA_TFUNCTION, "getmetatable(print)" },
    { LUA_TTHREAD, "getmetatable(coroutine.running())" },
    { LUA_TLIGHTUSERDATA, "the metatable of light userdata" },
};

int DoNothing(lua_State*)
{
    return 0;
}

// Any value of the type will do: for these types Lua keeps the metatable per type, so getting or
// setting it through one value reaches them all.
void PushOfType(lua_State* state, int type)
{
    switch (type) {
    case LUA_TBOOLEAN:
        lua_pushboolean(state, 0);
        break;
    case LUA_TNUMBER:
        lua_pushinteger(state, 0);
        break;
    case LUA_TFUNCTION:
        lua_pushcfunction(state, DoNothing);
        break;
    case LUA_TTHREAD:
        lua_pushthread(state);
        break;
    case LUA_TLIGHTUSERDATA:
        lua_pushlightuserdata(state, &gTakenKey);
        break;
    default:
        lua_pushnil(state);
        break;
    }
}

// Reads the noted flag, not the collector itself; a flag that was never noted counts as running.
bool CollectorStopped(lua_State* state)
{
    lua_pushlightuserdata(state, &gStoppedKey);
    lua_rawget(state, LUA_REGISTRYINDEX);
    const bool stopped = lua_toboolean(state, -1);
    lua_pop(state, 1);
    return stopped;
}

// Pushes the io library's environment, or nil.
void PushIo(lua_State* state)
{
    lua_pushlightuserdata(state, &gIoKey);
    lua_rawget(state, LUA_REGISTRYINDEX);
}

// Sets a setting of the collector back to what was taken when it differs.
void PutBackSetting(lua_State* state, int taken, int slot, int what, const char* name, std::vector<const char*>& changed)
{
    lua_rawgeti(state, taken, slot);
    const int was = int(lua_tointeger(state, -1));
    lua_pop(state, 1);
    // Setting and comparing are one call, as lua_gc returns the previous value. With 200 recorded
    // and 1000 set by a script, it restores 200, returns 1000, and the name is added.
    if (lua_gc(state, what, was) != was)
        changed.push_back(name);
}

} // namespace

void NoteIoLibrary(lua_State* state)
{
    lua_getglobal(state, "io");
    if (lua_istable(state, -1)) {
        // io.close stays the library's own, whose environment holds the default files.
        lua_getfield(state, -1, "close");
        // Without a C function here nothing is noted; PushIo then gives nil and the default files
        // are neither recorded nor put back.
        if (lua_iscfunction(state, -1)) {
            lua_pushlightuserdata(state, &gIoKey);
            lua_getfenv(state, -2);
            lua_rawset(state, LUA_REGISTRYINDEX);
        }
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
}

void NoteCollectorStopped(lua_State* state, bool stopped)
{
    lua_pushlightuserdata(state, &gStoppedKey);
    lua_pushboolean(state, stopped);
    lua_rawset(state, LUA_REGISTRYINDEX);
}

void TakeStepState(lua_State* state)
{
    lua_createtable(state, kFirstMetatable + int(sizeof kTypes / sizeof kTypes[0]), 0);
    const int taken = lua_gettop(state);
    // The collector answers a setting with the one it had: set twice, it is as it was.
    const int pause = lua_gc(state, LUA_GCSETPAUSE, 200);
    lua_gc(state, LUA_GCSETPAUSE, pause);
    const int multiplier = lua_gc(state, LUA_GCSETSTEPMUL, 200);
    lua_gc(state, LUA_GCSETSTEPMUL, multiplier);
    lua_pushinteger(state, pause);
    lua_rawseti(state, taken, kPause);
    lua_pushinteger(state, multiplier);
    lua_rawseti(state, taken, kStepMultiplier);
    lua_pushboolean(state, CollectorStopped(state));
    lua_rawseti(state, taken, kStopped);
    PushIo(state);
    if (lua_istable(state, -1)) {
        lua_rawgeti(state, -1, 1);
        lua_rawseti(state, taken, kInput);
        lua_rawgeti(state, -1, 2);
        lua_rawseti(state, taken, kOutput);
    }
    lua_pop(state, 1);
    int slot = kFirstMetatable;
    for (const SharedType& type : kTypes) {
        PushOfType(state, type.fType);
        if (!lua_getmetatable(state, -1))
            lua_pushboolean(state, 0);
        lua_rawseti(state, taken, slot++);
        lua_pop(state, 1);
    }
    // Stored only once complete: a memory error raised earlier leaves the previous record in
    // place.
    lua_pushlightuserdata(state, &gTakenKey);
    lua_insert(state, -2);
    lua_rawset(state, LUA_REGISTRYINDEX);
}

// Appends to `changed` without clearing it, and keeps the record, so one taking can serve several
// calls.
void PutBackStepState(lua_State* state, std::vector<const char*>& changed)
{
    const int top = lua_gettop(state);
    lua_pushlightuserdata(state, &gTakenKey);
    lua_rawget(state, LUA_REGISTRYINDEX);
    if (!lua_istable(state, -1)) {
        lua_settop(state, top);
        return;
    }
    const int taken = lua_gettop(state);
    PutBackSetting(state, taken, kPause, LUA_GCSETPAUSE, "collectgarbage('setpause')", changed);
    PutBackSetting(state, taken, kStepMultiplier, LUA_GCSETSTEPMUL, "collectgarbage('setstepmul')", changed);
    lua_rawgeti(state, taken, kStopped);
    const bool stopped = lua_toboolean(state, -1);
    lua_pop(state, 1);
    if (CollectorStopped(state) != stopped) {
        lua_gc(state, stopped ? LUA_GCSTOP : LUA_GCRESTART, 0);
        NoteCollectorStopped(state, stopped);
        // Names the call that caused the change, hence the opposite of what is restored: a
        // collector recorded as stopped was restarted by a script.
        changed.push_back(stopped ? "collectgarbage('restart')" : "collectgarbage('stop')");
    }
    PushIo(state);
    if (lua_istable(state, -1)) {
        const int io = lua_gettop(state);
        for (const int slot : { kInput, kOutput }) {
            // Maps record slots to the library's own: kInput (4) to 1, kOutput (5) to 2.
            lua_rawgeti(state, io, slot - kInput + 1);
            lua_rawgeti(state, taken, slot);
            if (!lua_rawequal(state, -1, -2)) {
                lua_rawseti(state, io, slot - kInput + 1);
                changed.push_back(slot == kInput ? "io.input" : "io.output");
            }
            lua_settop(state, io);
        }
    }
    lua_settop(state, taken);
    int slot = kFirstMetatable;
    for (const SharedType& type : kTypes) {
        PushOfType(state, type.fType);
        if (!lua_getmetatable(state, -1))
            lua_pushboolean(state, 0);
        lua_rawgeti(state, taken, slot++);
        if (!lua_rawequal(state, -1, -2)) {
            // lua_setmetatable accepts a table or nil, so a recorded false becomes nil, which
            // removes the metatable.
            if (!lua_toboolean(state, -1)) {
                lua_pop(state, 1);
                lua_pushnil(state);
            }
            lua_setmetatable(state, -3);
            changed.push_back(type.fName);
        }
        lua_settop(state, taken);
    }
    lua_settop(state, top);
}
