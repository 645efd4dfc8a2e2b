/*
 * Puts a checking function in front of library functions that write tables, metatables, files or
 * settings, so that layer code gets an error where another script's call goes through.
 * InstallLayerWriteRefusals saves io.output in the registry, then reads the writable table's rows
 * and has Install swap in the kRefusers entries they name. Each wrapper holds the function it
 * replaced as upvalue 1. When called, it looks at what would be written and whether layer code is
 * running, then either reports and raises, or hands the caller's arguments on through
 * CallOriginal.
 */
#include "lua_layer_writes.h"

#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lguest.h>
#include <lua.h>
#include <lualib.h>
}

#include "lua_layer_code.h"
#include "lua_file_guard.h"
#include "script_sandbox.h"
#include "script_writable_slots.h"

namespace {

constexpr char kReason[] = "layer code changes only what it made";
// In the registry: io.output as the libraries were opened, which gives the default output.
constexpr char kDefaultOutputKey[] = "celvane.io.output";

[[noreturn]] void Raise(lua_State* state, const char* call, const char* what)
{
    // luaL_error builds its message before it unwinds, so `call` and `what` may point at strings
    // still on the Lua stack. A refused rawset into the globals reads "rawset refused: _G is
    // shared by every script; layer code changes only what it made".
    luaL_error(state, "%s refused: %s; layer code changes only what it made", call, what);
    __builtin_unreachable();
}

// Pushes what the console calls the table at the index: where the globals hold it, to the depth
// of a library's table, or what it is not.
void PushWrittenName(lua_State* state, int table)
{
    // A relative index would shift with the pushes below, so it is made absolute: with 3 values on
    // the stack, -1 becomes 3. Pseudo-indices such as LUA_GLOBALSINDEX lie at or below
    // LUA_REGISTRYINDEX and stay as they are.
    table = table < 0 && table > LUA_REGISTRYINDEX ? lua_gettop(state) + table + 1 : table;
    if (lua_rawequal(state, table, LUA_GLOBALSINDEX)) {
        lua_pushliteral(state, "_G is shared by every script");
        return;
    }
    const int top = lua_gettop(state);
    lua_pushliteral(state, "");
    // Any string leads to the one metatable all strings share. lua_getmetatable pushes nothing
    // when there is none, so the settop below restores the stack in both cases.
    const bool strings = lua_getmetatable(state, -1) && lua_rawequal(state, -1, table);
    lua_settop(state, top);
    if (strings) {
        lua_pushliteral(state, "getmetatable('') is shared by every script");
        return;
    }
    lua_pushnil(state);
    while (lua_next(state, LUA_GLOBALSINDEX)) {
        // The key's type is tested before lua_tostring sees it: converting a number key in place
        // would break the lua_next traversal.
        if (lua_type(state, -2) == LUA_TSTRING && lua_rawequal(state, -1, table)) {
            lua_pushfstring(state, "%s is shared by every script", lua_tostring(state, -2));
            // The name overwrites the outer key at top + 1 and the rest is dropped, so exactly one
            // string is left for the caller, as on every other path out.
            lua_replace(state, top + 1);
            lua_settop(state, top + 1);
            return;
        }
        if (lua_type(state, -2) == LUA_TSTRING && lua_istable(state, -1)) {
            const int inner = lua_gettop(state);
            lua_pushnil(state);
            while (lua_next(state, inner)) {
                if (lua_type(state, -2) == LUA_TSTRING && lua_rawequal(state, -1, table)) {
                    // The outer key sits just below the inner table, at inner - 1. The table held
                    // in package's field `loaded` is thus named "package.loaded".
                    lua_pushfstring(state, "%s.%s is shared by every script", lua_tostring(state, inner - 1),
                        lua_tostring(state, -2));
                    lua_replace(state, top + 1);
                    lua_settop(state, top + 1);
                    return;
                }
                lua_pop(state, 1);
            }
        }
        lua_pop(state, 1);
    }
    lua_pushliteral(state, "the table was not made by layer code");
}

// No C++ object may live across a Raise: it jumps past destructors.

// Refuses layer code the call when it writes the table (or object) at the index, which layer
// code did not make.
void RefuseForeign(lua_State* state, const char* call, int index)
{
    // Two cases pass: a table marked as layer code's own, whoever calls, and any table while no
    // layer code runs.
    if (lua_isguest(state, index) || !LayerCodeRunning(state))
        return;
    PushWrittenName(state, index);
    // Reported before Raise, which does not return. The name pushed above must still be on top of
    // the stack afterwards, since Raise reads it at -1.
    RefusedInLayerScript(state, call, kReason);
    Raise(state, call, lua_tostring(state, -1));
}

// Expects only the caller's arguments on the stack, so a wrapper pops whatever it pushed before
// coming here. For rawset(t, k, v) the insert makes the top 4 and 3 arguments are passed; the call
// consumes them all, and what remains is the results.
int CallOriginal(lua_State* state)
{
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    return lua_gettop(state);
}

int RawSet(lua_State* state)
{
    RefuseForeign(state, "rawset", 1);
    return CallOriginal(state);
}

int SetMetatable(lua_State* state)
{
    RefuseForeign(state, "setmetatable", 1);
    return CallOriginal(state);
}

// Table library writers and package.seeall: the table is the first argument; upvalue 2: the
// writer's name.
int TableWriter(lua_State* state)
{
    // Anything but a table goes on to the library function, which raises its own argument error.
    if (lua_istable(state, 1))
        RefuseForeign(state, lua_tostring(state, lua_upvalueindex(2)), 1);
    return CallOriginal(state);
}

int DebugSetMetatable(lua_State* state)
{
    const int type = lua_type(state, 1);
    // Tables and full userdata each carry a metatable of their own, so only the one object
    // matters. For a string the branch below refuses with "the metatable of every string is shared
    // by every script"; a call with no argument is left to the library to reject.
    if (type == LUA_TTABLE || type == LUA_TUSERDATA) {
        RefuseForeign(state, "debug.setmetatable", 1);
    } else if (type != LUA_TNONE) {
        // Every value of these types shares one metatable.
        lua_pushfstring(state, "the metatable of every %s", lua_typename(state, type));
        const char* what = lua_tostring(state, -1);
        if (LayerCodeRunning(state)) {
            RefusedInLayerScript(state, "debug.setmetatable", kReason);
            Raise(state, "debug.setmetatable", lua_pushfstring(state, "%s is shared by every script", what));
        }
        lua_pop(state, 1);
    }
    return CallOriginal(state);
}

int CollectGarbage(lua_State* state)
{
    const char* option = luaL_optstring(state, 1, "collect");
    // Only these options change how the collector runs from then on. Others, such as 'count' or
    // the default 'collect', match nothing here and reach the library.
    static const char* const kSettings[] = { "stop", "restart", "setpause", "setstepmul" };
    for (const char* setting : kSettings) {
        if (std::strcmp(option, setting) != 0)
            continue;
        lua_pushfstring(state, "collectgarbage('%s')", option);
        const char* call = lua_tostring(state, -1);
        if (LayerCodeRunning(state)) {
            RefusedInLayerScript(state, call, kReason);
            Raise(state, call, "the collector's setting is shared by every script");
        }
        lua_pop(state, 1);
    }
    return CallOriginal(state);
}

// io.input and io.output; upvalues: the function, its name, what it sets.
int DefaultFile(lua_State* state)
{
    // Without a file, or with nil, the call only asks for the current default, which layer code
    // may do.
    if (!lua_isnoneornil(state, 1)) {
        const char* call = lua_tostring(state, lua_upvalueindex(2));
        if (LayerCodeRunning(state)) {
            RefusedInLayerScript(state, call, kReason);
            Raise(state, call,
                lua_pushfstring(state, "%s is shared by every script", lua_tostring(state, lua_upvalueindex(3))));
        }
    }
    return CallOriginal(state);
}

// io.close and file:close: layer code closes only the files it opened, not the default output a
// menu script set, which io.close() with no file closes.
int Close(lua_State* state)
{
    const bool given = !lua_isnone(state, 1);
    if (!given) {
        // The io library keeps its default files in its functions' environment, the output in slot
        // 2. It is read from the wrapped function, as this closure's own environment need not be
        // the same table.
        lua_getfenv(state, lua_upvalueindex(1));
        lua_rawgeti(state, -1, 2);
        lua_remove(state, -2);
    } else {
        lua_pushvalue(state, 1);
    }
    const int file = lua_gettop(state);
    if (lua_isuserdata(state, file) && !lua_isguest(state, file) && LayerCodeRunning(state)) {
        const char* call = lua_tostring(state, lua_upvalueindex(2));
        RefusedInLayerScript(state, call, kReason);
        Raise(state, call, given ? "the file was not opened by layer code" : "the default output is shared by every script");
    }
    // Both branches above pushed one value, at `file`; dropping it leaves the arguments as they
    // came, none at all for io.close().
    lua_settop(state, file - 1);
    return CallOriginal(state);
}

// file:write, file:seek and file:setvbuf: upvalues: the function, its name.
int FileUse(lua_State* state)
{
    RefuseLayerFileUse(state, lua_tostring(state, lua_upvalueindex(2)), 1, nullptr);
    return CallOriginal(state);
}

// io.write; upvalues: the function, its name, what it writes to. The default output is asked of
// io.output as it stood when the refusals were put in.
int DefaultFileUse(lua_State* state)
{
    if (LayerCodeRunning(state)) {
        // Returns the current default output, called with no argument. The handle is checked at
        // the top of the stack and popped again, so that io.write does not take it for something
        // to write.
        lua_getfield(state, LUA_REGISTRYINDEX, kDefaultOutputKey);
        lua_call(state, 0, 1);
        RefuseLayerFileUse(state, lua_tostring(state, lua_upvalueindex(2)), lua_gettop(state),
            lua_tostring(state, lua_upvalueindex(3)));
        lua_pop(state, 1);
    }
    return CallOriginal(state);
}

// The host's refusal for each library function the writable table names; upvalues of each: the
// function it stands before, its name, and what it writes (or nil when the arguments say).
struct Refuser {
    // Must be spelled as in the rows' fRefusedBy, which it is matched against; it is also the name
    // shown in the error.
    const char* fName;
    // Null for a global function; LUA_FILEHANDLE for a method, found in the metatable file handles
    // share.
    const char* fLibrary;
    const char* fKey;
    lua_CFunction fFunction;
    const char* fWhat;
};

constexpr Refuser kRefusers[] = {
    { "rawset", nullptr, "rawset", RawSet, nullptr },
    { "setmetatable", nullptr, "setmetatable", SetMetatable, nullptr },
    { "table.insert", "table", "insert", TableWriter, nullptr },
    { "table.remove", "table", "remove", TableWriter, nullptr },
    { "table.sort", "table", "sort", TableWriter, nullptr },
    { "debug.setmetatable", "debug", "setmetatable", DebugSetMetatable, nullptr },
    { "collectgarbage", nullptr, "collectgarbage", CollectGarbage, nullptr },
    { "io.input", "io", "input", DefaultFile, "the default input" },
    { "io.output", "io", "output", DefaultFile, "the default output" },
    { "io.close", "io", "close", Close, nullptr },
    { "file:close", LUA_FILEHANDLE, "close", Close, nullptr },
    { "package.seeall", "package", "seeall", TableWriter, nullptr },
    { "file:write", LUA_FILEHANDLE, "write", FileUse, nullptr },
    { "file:seek", LUA_FILEHANDLE, "seek", FileUse, nullptr },
    { "file:setvbuf", LUA_FILEHANDLE, "setvbuf", FileUse, nullptr },
    { "io.write", "io", "write", DefaultFileUse, "the default output" },
};

void Install(lua_State* state, const Refuser& refuser)
{
    const int top = lua_gettop(state);
    if (refuser.fLibrary && std::strcmp(refuser.fLibrary, LUA_FILEHANDLE) == 0)
        luaL_getmetatable(state, LUA_FILEHANDLE);
    else if (refuser.fLibrary)
        lua_getglobal(state, refuser.fLibrary);
    else
        lua_pushvalue(state, LUA_GLOBALSINDEX);
    const int holder = lua_gettop(state);
    if (lua_istable(state, holder)) {
        lua_getfield(state, holder, refuser.fKey);
        if (lua_isfunction(state, -1)) {
            lua_pushstring(state, refuser.fName);
            // A nil still takes the third place, so the closure has three upvalues in every case
            // and the function and its name keep theirs.
            if (refuser.fWhat)
                lua_pushstring(state, refuser.fWhat);
            else
                lua_pushnil(state);
            lua_pushcclosure(state, refuser.fFunction, 3);
            lua_setfield(state, holder, refuser.fKey);
        }
    }
    lua_settop(state, top);
}

} // namespace

void RefuseLayerFileUse(lua_State* state, const char* call, int file, const char* what)
{
    file = file < 0 && file > LUA_REGISTRYINDEX ? lua_gettop(state) + file + 1 : file;
    // A value that is no file handle passes, leaving the bad argument to the function called. The
    // standard streams pass for layer code too, so io.write works while the default output is one
    // of them.
    if (lua_type(state, file) != LUA_TUSERDATA || lua_isguest(state, file) || IsStandardStream(state, file)
        || !LayerCodeRunning(state))
        return;
    RefusedInLayerScript(state, call, kReason);
    if (what)
        Raise(state, call, lua_pushfstring(state, "%s is shared by every script", what));
    Raise(state, call, "the file was not opened by layer code");
}

// Does the write itself instead of going through CallOriginal, so it needs no upvalue. The settop
// drops extra arguments, leaving key and value on top for lua_rawset, which pops both; the table
// remains as the result, as with the library's rawset.
int CheckedRawSet(lua_State* state)
{
    luaL_checktype(state, 1, LUA_TTABLE);
    luaL_checkany(state, 2);
    luaL_checkany(state, 3);
    RefuseForeign(state, "rawset", 1);
    lua_settop(state, 3);
    lua_rawset(state, 1);
    return 1;
}

void InstallLayerWriteRefusals(lua_State* state)
{
    lua_getglobal(state, "io");
    if (lua_istable(state, -1)) {
        lua_getfield(state, -1, "output");
        // Has to come before the loop, which may put DefaultFile in place of io.output.
        lua_setfield(state, LUA_REGISTRYINDEX, kDefaultOutputKey);
    }
    lua_pop(state, 1);
    int32_t count = 0;
    const ScriptWritable* rows = ScriptWritableTable(count);
    // Several rows can name the same function; a second Install would wrap the wrapper and check
    // each call twice.
    bool installed[sizeof kRefusers / sizeof kRefusers[0]] = {};
    for (int32_t i = 0; i < count; i++) {
        const ScriptWritable& row = rows[i];
        // A row counts only when it names its refusers, does not list layer scripts among its
        // writers, and gives layer code's write the fate kRefused.
        if (!row.fRefusedBy || (row.fWriters & kLayerScripts) != 0 || row.fLayerCodeWrite != ScriptWriteFate::kRefused)
            continue;
        for (const char* name = row.fRefusedBy; *name;) {
            // fRefusedBy is a list separated by spaces. For "table.insert table.remove" the first
            // length is 12, and the steps below skip the word and the space to reach the second.
            // The lengths are compared as well, or a word that only begins an entry's name would
            // match it.
            const size_t length = std::strcspn(name, " ");
            for (size_t r = 0; r < sizeof kRefusers / sizeof kRefusers[0]; r++) {
                if (!installed[r] && std::strlen(kRefusers[r].fName) == length
                    && std::strncmp(kRefusers[r].fName, name, length) == 0) {
                    Install(state, kRefusers[r]);
                    installed[r] = true;
                }
            }
            name += length;
            name += std::strspn(name, " ");
        }
    }
}
