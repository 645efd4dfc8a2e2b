#include "lua_file_guard.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "plat_files.h"
#include "plat_system_files.h"
#include "plat_unblocking_output.h"

namespace {

// How a guarded function reports a refusal, as the function it stands in for does.
enum Refusal { kReturnNil, kRaise };

// Pushes why a script may not open the path and answers true; false, pushing nothing, for a
// regular file or one not there (creating it, or the function's own message, is then the
// library's business). Raising an error is left to the caller: it jumps past C++ destructors.
bool PushRefusal(lua_State* state, const char* path, const char* prefix = "")
{
    const std::string tree = PlatSystemTreeOf(path);
    if (!tree.empty()) {
        lua_pushstring(state, (prefix + PlatSystemTreeProblem(path, tree)).c_str());
        return true;
    }
    const PlatFileKind kind = PlatKindOfFile(path);
    if (kind == PlatFileKind::kRegular || kind == PlatFileKind::kMissing)
        return false;
    lua_pushstring(state, (prefix + PlatRegularFileProblem(path)).c_str());
    return true;
}

// Upvalues: the library's own function and how it reports a refusal. A first argument that is
// a path is looked at before the call; anything else (a file handle, none) goes straight on.
int GuardedOpener(lua_State* state)
{
    // Without a path, dofile and loadfile read the terminal, which would freeze the program.
    const bool noPath = lua_isnoneornil(state, 1) && lua_toboolean(state, lua_upvalueindex(3));
    if (noPath)
        lua_pushliteral(state, "scripts have no standard input: name a file");
    if (noPath || (lua_type(state, 1) == LUA_TSTRING && PushRefusal(state, lua_tostring(state, 1)))) {
        if (lua_tointeger(state, lua_upvalueindex(2)) == kRaise)
            return lua_error(state);
        lua_pushnil(state);
        lua_insert(state, -2);
        return 2;
    }
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    return lua_gettop(state);
}

// io.open, opening as the library's does but never waiting in the kernel: a name judged a
// regular file a moment before may lead to a FIFO by the opening, which would wait for a writer
// past the budget and a quit request. What was opened is judged. Its environment is the
// library's io.open's, which holds how the handles it makes are closed.
int OpenWithoutWaiting(lua_State* state)
{
    const char* path = luaL_checkstring(state, 1);
    const char* mode = luaL_optstring(state, 2, "r");
    auto* slot = static_cast<FILE**>(lua_newuserdata(state, sizeof(FILE*)));
    *slot = nullptr;
    luaL_getmetatable(state, LUA_FILEHANDLE);
    lua_setmetatable(state, -2);
    // No C++ object lives across the pushes below: an error raised there jumps past destructors.
    char problem[1024] = "";
    int error = 0;
    {
        std::string why;
        *slot = PlatOpenRegularFile(path, mode, &why);
        error = errno;
        std::snprintf(problem, sizeof problem, "%s", why.c_str());
    }
    if (*slot)
        return 1;
    lua_pushnil(state);
    if (problem[0])
        lua_pushstring(state, problem);
    else
        lua_pushfstring(state, "%s: %s", path, std::strerror(error));
    lua_pushinteger(state, error);
    return 3;
}

void PutOpenWithoutWaiting(lua_State* state, int io)
{
    lua_getfield(state, io, "open");
    if (!lua_isfunction(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    lua_pushcfunction(state, OpenWithoutWaiting);
    lua_getfenv(state, -2);
    lua_setfenv(state, -2);
    lua_setfield(state, io, "open");
    lua_pop(state, 1);
}

// Replaces table[name] (the table at index) by the guard around it.
void Guard(lua_State* state, int table, const char* name, Refusal refusal, bool needsPath = false)
{
    lua_getfield(state, table, name);
    if (!lua_isfunction(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    lua_pushinteger(state, refusal);
    lua_pushboolean(state, needsPath);
    lua_pushcclosure(state, GuardedOpener, 3);
    lua_setfield(state, table, name);
}

// The first file of the search path (package.path or package.cpath) that is there for the
// module name, "" when none is: the file the library's searcher would open.
std::string FirstOnPath(lua_State* state, const char* pathField, std::string name)
{
    for (char& c : name) {
        if (c == '.')
            c = '/';
    }
    lua_getglobal(state, "package");
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        return {};
    }
    lua_getfield(state, -1, pathField);
    const std::string path = lua_isstring(state, -1) ? lua_tostring(state, -1) : "";
    lua_pop(state, 2);
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(';', start);
        if (end == std::string::npos)
            end = path.size();
        std::string candidate = path.substr(start, end - start);
        for (size_t mark = candidate.find('?'); mark != std::string::npos;
             mark = candidate.find('?', mark + name.size()))
            candidate.replace(mark, 1, name);
        if (!candidate.empty() && PlatKindOfFile(candidate) != PlatFileKind::kMissing)
            return candidate;
        start = end + 1;
    }
    return {};
}

// Upvalues: the library's searcher, the name of the path it searches, and whether it looks for
// the module's root name (the part before the first dot) as the all-in-one C searcher does.
bool PushSearchRefusal(lua_State* state)
{
    std::string name = luaL_checkstring(state, 1);
    if (lua_toboolean(state, lua_upvalueindex(3)))
        name = name.find('.') == std::string::npos ? "" : name.substr(0, name.find('.'));
    if (name.empty())
        return false;
    const std::string file = FirstOnPath(state, lua_tostring(state, lua_upvalueindex(2)), name);
    const std::string prefix = std::string("error loading module '") + lua_tostring(state, 1) + "': ";
    return !file.empty() && PushRefusal(state, file.c_str(), prefix.c_str());
}

int GuardedSearcher(lua_State* state)
{
    if (PushSearchRefusal(state))
        return lua_error(state);
    lua_settop(state, 1);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, 1, LUA_MULTRET);
    return lua_gettop(state);
}

void GuardSearchers(lua_State* state, int package)
{
    lua_getfield(state, package, "loaders");
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    // The searchers after the preloaded-module one: Lua files, C libraries, C roots.
    const struct {
        const char* pathField;
        bool root;
    } searchers[] = { { "path", false }, { "cpath", false }, { "cpath", true } };
    for (int i = 0; i < 3; i++) {
        lua_rawgeti(state, -1, i + 2);
        if (!lua_isfunction(state, -1)) {
            lua_pop(state, 1);
            continue;
        }
        lua_pushstring(state, searchers[i].pathField);
        lua_pushboolean(state, searchers[i].root);
        lua_pushcclosure(state, GuardedSearcher, 3);
        lua_rawseti(state, -2, i + 2);
    }
    lua_pop(state, 1);
}

// In the registry: the empty standard input.
constexpr char kEmptyInputKey[] = "celvane.io.stdin";

// io.stdout and io.stderr (and so the default output) write through the program's queues for
// them: a pipe nobody reads, a paused terminal or a full log would otherwise hold the script in
// the kernel past its budget, and the window with it. The handles stay the library's own, which
// no script closes.
void UnblockStandardOutputs(lua_State* state, int io)
{
    const struct {
        const char* name;
        int fd;
    } outputs[] = { { "stdout", 1 }, { "stderr", 2 } };
    for (const auto& output : outputs) {
        lua_getfield(state, io, output.name);
        bool file = false;
        if (lua_type(state, -1) == LUA_TUSERDATA && lua_getmetatable(state, -1)) {
            luaL_getmetatable(state, LUA_FILEHANDLE);
            file = lua_rawequal(state, -1, -2) != 0;
            lua_pop(state, 2);
        }
        auto* slot = file ? static_cast<FILE**>(lua_touserdata(state, -1)) : nullptr;
        std::FILE* queued = PlatUnblockingOutput(output.fd);
        if (slot && *slot && queued)
            *slot = queued;
        lua_pop(state, 1);
    }
}

} // namespace

bool IsStandardStream(lua_State* state, int index)
{
    if (lua_type(state, index) != LUA_TUSERDATA)
        return false;
    lua_getfield(state, LUA_REGISTRYINDEX, kEmptyInputKey);
    const bool emptyInput = lua_rawequal(state, -1, index) != 0;
    lua_pop(state, 1);
    if (emptyInput)
        return true;
    if (!lua_getmetatable(state, index))
        return false;
    luaL_getmetatable(state, LUA_FILEHANDLE);
    const bool file = lua_rawequal(state, -1, -2) != 0;
    lua_pop(state, 2);
    FILE* stream = file ? *static_cast<FILE**>(lua_touserdata(state, index)) : nullptr;
    return stream && (stream == stdout || stream == stderr || PlatIsUnblockingOutput(stream));
}

void GuardLuaFileOpeners(lua_State* state)
{
    const int top = lua_gettop(state);
    // A script's standard input is empty: io.read, io.lines and io.stdin waiting on the terminal
    // would freeze the program's window.
    luaL_dostring(state, "local empty = io and io.open('/dev/null', 'r')\n"
                         "if empty then io.input(empty) io.stdin = empty end return empty");
    lua_setfield(state, LUA_REGISTRYINDEX, kEmptyInputKey);
    lua_settop(state, top);
    lua_getglobal(state, "io");
    if (lua_istable(state, -1)) {
        const int io = lua_gettop(state);
        UnblockStandardOutputs(state, io);
        PutOpenWithoutWaiting(state, io);
        Guard(state, io, "open", kReturnNil);
        Guard(state, io, "lines", kRaise);
        Guard(state, io, "input", kRaise);
        Guard(state, io, "output", kRaise);
    }
    lua_settop(state, top);
    Guard(state, LUA_GLOBALSINDEX, "dofile", kRaise, true);
    Guard(state, LUA_GLOBALSINDEX, "loadfile", kReturnNil, true);
    lua_getglobal(state, "package");
    if (lua_istable(state, -1)) {
        const int package = lua_gettop(state);
        Guard(state, package, "loadlib", kReturnNil);
        GuardSearchers(state, package);
    }
    lua_settop(state, top);
}
