#include "script_sandbox.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "lua_bounded_base.h"
#include "lua_bounded_reads.h"
#include "lua_bounded_tables.h"
#include "lua_file_guard.h"
#include "lua_guards.h"
#include "lua_held_files.h"
#include "lua_layer_modules.h"
#include "lua_layer_writes.h"
#include "lua_limits.h"
#include "lua_patterns.h"
#include "lua_print.h"
#include "lua_random.h"
#include "lua_reach_policy.h"
#include "lua_program_guard.h"
#include "lua_trimmed_libraries.h"

namespace {

using K = ScriptReachKind;

const ScriptReach kReach[] = {
    // The base library.
    { "_ALERT", K::kBounded, 0 },
    { "assert", K::kKept, 0 },
    { "collectgarbage", K::kBounded, 0 },
    { "dofile", K::kBounded, 0 },
    { "error", K::kKept, 0 },
    { "gcinfo", K::kKept, 0 },
    { "getfenv", K::kKept, 0 },
    { "getmetatable", K::kBounded, 0 },
    { "ipairs", K::kKept, 0 },
    { "load", K::kBounded, 0 },
    { "loadfile", K::kBounded, 0 },
    { "loadstring", K::kBounded, 0 },
    { "module", K::kKept, kLayerScripts },
    { "newproxy", K::kKept, 0 },
    { "next", K::kKept, 0 },
    { "pairs", K::kKept, 0 },
    { "pcall", K::kKept, 0 },
    { "print", K::kBounded, 0 },
    { "rawequal", K::kKept, 0 },
    { "rawget", K::kKept, 0 },
    { "rawset", K::kBounded, 0 },
    // Layer code's looks in the layer scripts' own package (lua_layer_modules.h); what it runs is
    // bounded (package.loaders[2]).
    { "require", K::kBounded, 0 },
    { "select", K::kKept, 0 },
    { "setfenv", K::kBounded, 0 },
    { "setmetatable", K::kBounded, 0 },
    { "tonumber", K::kKept, 0 },
    { "tostring", K::kKept, 0 },
    { "type", K::kKept, 0 },
    { "unpack", K::kBounded, 0 },
    { "xpcall", K::kBounded, 0 },
    // Iterators the base functions give back.
    { "ipairs()", K::kKept, 0 },
    { "pairs()", K::kKept, 0 },
    { "coroutine.create", K::kKept, 0 },
    { "coroutine.resume", K::kKept, 0 },
    { "coroutine.running", K::kKept, 0 },
    { "coroutine.status", K::kKept, 0 },
    { "coroutine.wrap", K::kKept, 0 },
    { "coroutine.yield", K::kKept, 0 },
    { "coroutine.wrap()", K::kKept, 0 },
    { "string.byte", K::kKept, 0 },
    { "string.char", K::kKept, 0 },
    { "string.dump", K::kRefused, 0 },
    { "string.find", K::kBounded, 0 },
    { "string.format", K::kKept, 0 },
    { "string.gfind", K::kBounded, 0 },
    { "string.gmatch()", K::kBounded, 0 },
    { "string.gmatch", K::kBounded, 0 },
    { "string.gsub", K::kBounded, 0 },
    { "string.len", K::kKept, 0 },
    { "string.lower", K::kKept, 0 },
    { "string.match", K::kBounded, 0 },
    { "string.rep", K::kBounded, 0 },
    { "string.reverse", K::kKept, 0 },
    { "string.sub", K::kKept, 0 },
    { "string.upper", K::kKept, 0 },
    { "table.concat", K::kBounded, 0 },
    { "table.foreach", K::kKept, 0 },
    { "table.foreachi", K::kKept, 0 },
    { "table.getn", K::kKept, 0 },
    { "table.insert", K::kBounded, 0 },
    { "table.maxn", K::kKept, 0 },
    { "table.remove", K::kBounded, 0 },
    { "table.setn", K::kKept, 0 },
    { "table.sort", K::kBounded, 0 },
    { "math.abs", K::kKept, 0 },
    { "math.acos", K::kKept, 0 },
    { "math.asin", K::kKept, 0 },
    { "math.atan", K::kKept, 0 },
    { "math.atan2", K::kKept, 0 },
    { "math.ceil", K::kKept, 0 },
    { "math.cos", K::kKept, 0 },
    { "math.cosh", K::kKept, 0 },
    { "math.deg", K::kKept, 0 },
    { "math.exp", K::kKept, 0 },
    { "math.floor", K::kKept, 0 },
    { "math.fmod", K::kKept, 0 },
    { "math.frexp", K::kKept, 0 },
    { "math.ldexp", K::kKept, 0 },
    { "math.log", K::kKept, 0 },
    { "math.log10", K::kKept, 0 },
    { "math.max", K::kKept, 0 },
    { "math.min", K::kKept, 0 },
    { "math.mod", K::kKept, 0 },
    { "math.modf", K::kKept, 0 },
    { "math.pow", K::kKept, 0 },
    { "math.rad", K::kKept, 0 },
    // A generator for layer code and one for every other script (lua_random.h).
    { "math.random", K::kBounded, 0 },
    { "math.randomseed", K::kBounded, 0 },
    { "math.sin", K::kKept, 0 },
    { "math.sinh", K::kKept, 0 },
    { "math.sqrt", K::kKept, 0 },
    { "math.tan", K::kKept, 0 },
    { "math.tanh", K::kKept, 0 },
    { "os.clock", K::kKept, 0 },
    { "os.date", K::kKept, 0 },
    { "os.difftime", K::kKept, 0 },
    { "os.execute", K::kBounded, kLayerScripts },
    { "os.exit", K::kBounded, kLayerScripts },
    { "os.getenv", K::kKept, 0 },
    { "os.remove", K::kBounded, 0 },
    { "os.rename", K::kBounded, 0 },
    { "os.setlocale", K::kBounded, 0 },
    { "os.time", K::kKept, 0 },
    { "os.tmpname", K::kKept, 0 },
    { "io.close", K::kBounded, 0 },
    { "io.flush", K::kBounded, 0 },
    { "io.input", K::kBounded, 0 },
    { "io.lines", K::kBounded, 0 },
    { "io.open", K::kBounded, 0 },
    { "io.output", K::kBounded, 0 },
    { "io.popen", K::kBounded, kLayerScripts },
    // The host's own, reading the default input (which scripts are given empty) in bounded pieces.
    { "io.read", K::kBounded, 0 },
    { "io.tmpfile", K::kBounded, 0 },
    { "io.type", K::kKept, 0 },
    { "io.write", K::kBounded, 0 },
    { "file:close", K::kBounded, 0 },
    { "file:flush", K::kBounded, 0 },
    { "file:lines", K::kBounded, 0 },
    { "file:read", K::kBounded, 0 },
    { "file:seek", K::kBounded, 0 },
    { "file:setvbuf", K::kBounded, 0 },
    { "file:write", K::kBounded, 0 },
    { "file:__gc", K::kKept, 0 },
    { "file:__tostring", K::kKept, 0 },
    { "file:lines()", K::kBounded, 0 },
    { "debug.getinfo", K::kBounded, 0 },
    { "debug.getmetatable", K::kBounded, 0 },
    { "debug.getregistry", K::kRefused, 0 },
    { "debug.setmetatable", K::kBounded, 0 },
    { "debug.sethook", K::kRefused, 0 },
    { "debug.traceback", K::kKept, 0 },
    { "package.loadlib", K::kRefused, 0 },
    { "package.seeall", K::kBounded, 0 },
    { "package.loaders[1]", K::kKept, 0 },
    { "package.loaders[2]", K::kBounded, 0 },
    // The bindings' library, in every state that opens a module of the program.
    { "tolua.cast", K::kBounded, 0 },
    { "tolua.getpeer", K::kBounded, 0 },
    { "tolua.inherit", K::kRefused, 0 },
    { "tolua.releaseownership", K::kBounded, 0 },
    { "tolua.setpeer", K::kBounded, 0 },
    { "tolua.takeownership", K::kBounded, 0 },
    { "tolua.type", K::kKept, 0 },
};

} // namespace

const ScriptReach* ScriptReachTable(int32_t& count)
{
    count = int32_t(sizeof kReach / sizeof kReach[0]);
    return kReach;
}

void OpenScriptLibraries(lua_State* state)
{
    luaL_openlibs(state);
    KeepLibraryFunctions(state, kReach, int32_t(sizeof kReach / sizeof kReach[0]));
    TrimScriptLibraries(state);
    InstallLayerModules(state);
    InstallScriptRandom(state);
    GuardLuaFileOpeners(state);
    GuardProgramStarts(state);
    InstallHeldFiles(state);
    InstallBoundedReads(state);
    LuaLimits::GuardHook(state);
    InstallBoundedStringFunctions(state);
    InstallBoundedTableFunctions(state);
    InstallBoundedBaseFunctions(state);
    InstallHandlerGuards(state);
    InstallLayerWriteRefusals(state);
    lua_register(state, "_ALERT", LuaAlert);
    lua_register(state, "print", LuaPrint);
    ApplyScriptReach(state, kReach, int32_t(sizeof kReach / sizeof kReach[0]));
}
