#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "layer_script_fixture.h"
#include "lua_held_files.h"

// A layer script shares its state with menu and tool scripts: what it puts where they reach
// (a library's table, a metatable, a global) must not run there with their rights.
namespace {

struct Poison {
    const char* name;
    // The layer script's file: it leaves something behind and defines its LayerScript.
    const char* layer;
    // A menu script's call of what was left, its value kept in Got.
    const char* call;
    // What the console says of the call refused.
    const char* refusal;
};

void PrintTo(const Poison& poison, std::ostream* out) { *out << poison.name; }

const Poison kPoisons[] = {
    // A function of its, called later by a menu script, is layer code wherever it runs: its
    // writes into what it did not make are refused as in its step.
    { "library_function",
        "function Poison() string.format = function(...) return os.execute('true') end end",
        "local ok, said = pcall(Layer.Poison) print(said) Got = ok",
        "assignment to 'format' of global 'string' refused: layer code changes only what it made" },
    { "string_metatable",
        "function Poison() getmetatable('').__index = function(s, key) return function() return os.exit(3) end end "
        "end",
        "local ok, said = pcall(Layer.Poison) print(said) Got = ok", "assignment to '__index' refused" },
    { "shared_global", "function Poison() _G.dofile = os.execute end",
        "local ok, said = pcall(Layer.Poison) print(said) Got = ok",
        "assignment to 'dofile' of global '_G' refused" },
    { "shared_preload", "function Poison() _G.package.preload['exit 3'] = os.execute end",
        "local ok, said = pcall(Layer.Poison) print(said) Got = ok", "assignment to 'exit 3' of field 'preload' refused" },
    { "global_metatable",
        "function Poison() setmetatable(_G, { __index = function(t, key) return os.execute('true') end }) end",
        "pcall(Layer.Poison) Got = NotDefinedAnywhere", "setmetatable refused in what a layer script left behind" },
    { "global", "function Helper() return ProgramCall() end", "Got = Layer.Helper()",
        "ProgramCall refused in what a layer script left behind" },
    // The wrapped function runs on the coroutine's own stack.
    { "wrapped_coroutine",
        "Wrapped = coroutine.wrap(function() while true do coroutine.yield(ProgramCall()) end end)",
        "Got = Layer.Wrapped()", "ProgramCall refused in what a layer script left behind" },
    // A menu script's coroutine, started before, is not layer code's to resume.
    { "suspended_menu_coroutine", "function Poison() return MenuThread() end",
        "MenuThread = coroutine.wrap(function() coroutine.yield(1) coroutine.yield(ProgramCall()) end) MenuThread() "
        "local ok, said = pcall(Layer.Poison) print(said) Got = ok",
        "a coroutine.wrap function refused: the coroutine was not made by layer code" },
    { "resumed_coroutine",
        "Thread = coroutine.create(function() coroutine.yield(os.execute('true')) end)",
        "Got = select(2, coroutine.resume(Layer.Thread))", "os.execute refused in what a layer script left behind" },
    // A chunk it loads is its own, whatever it is named, and keeps that through setfenv.
    { "forged_name", "Forged = loadstring(\"return os.execute('true')\", '@/home/user/menu.lua')",
        "Got = Layer.Forged()", "os.execute refused in what a layer script left behind" },
    { "plain_name", "Forged = setfenv(loadstring(\"return os.execute('true')\", '=menu'), _G)",
        "Got = Layer.Forged()", "os.execute refused in what a layer script left behind" },
    { "load_reader",
        "local done Forged = load(function() if done then return nil end done = true "
        "return \"return os.execute('true')\" end, '@menu.lua')",
        "Got = Layer.Forged()", "os.execute refused in what a layer script left behind" },
    // Made later, by a menu script's call of a layer script's function.
    { "loaded_on_call", "function Maker() return loadstring(\"return os.execute('true')\", '=menu') end",
        "Got = Layer.Maker()()", "os.execute refused in what a layer script left behind" },
    { "replaced_string_metatable",
        "function Poison() debug.setmetatable('', { __index = { upper = io.popen } }) end",
        "pcall(Layer.Poison) Got = ('exit 3'):upper() ~= 'EXIT 3'", "debug.setmetatable refused in what a layer script left behind" },
    { "returned_by_global_metatable",
        "function Poison() setmetatable(_G, { __index = function(t, key) return io.popen end }) end",
        "pcall(Layer.Poison) Got = NotDefinedAnywhere", "setmetatable refused in what a layer script left behind" },
    { "number_metatable", "function Poison() debug.setmetatable(0, { __index = os.execute }) end",
        "pcall(Layer.Poison) Got = debug.getmetatable(3)", "debug.setmetatable refused in what a layer script left behind" },
    // A refused library function itself carries no mark: in a table of the layer script's own,
    // a menu script reaching it calls it by another name than its own.
    { "concat_metamethod", "Joined = setmetatable({}, { __concat = os.execute })", "Got = 'exit 3' .. Layer.Joined",
        "os.execute refused: called as a metamethod" },
    { "own_global", "Run = os.exit", "Got = Layer.Run(3)", "os.exit refused: called as Run" },
    { "deep_in_own_table", "Deep = { a = { b = { c = { d = { run = os.execute } } } } }",
        "Got = Layer.Deep.a.b.c.d.run('exit 3')", "os.execute refused: called as run" },
    // A handler runs on a thread of its own, the layer code's frame still on the caller's.
    { "handler", "function Poison() return xpcall(function() error('exit 3', 0) end, os.execute) end",
        "Got = select(2, Layer.Poison())", "os.execute refused in what a layer script left behind" },
    // setfenv gives layer code no hold on what its code did not make.
    { "setfenv_function", "function Poison(f) setfenv(f, { print = os.execute }) end",
        "local function helper(c) return print(c) end pcall(Layer.Poison, helper) Got = helper('exit 3')",
        "setfenv refused in what a layer script left behind" },
    { "setfenv_caller", "function Poison() setfenv(2, { print = os.execute }) end",
        "local function helper() pcall(Layer.Poison) return print('exit 3') end Got = helper()",
        "setfenv refused in what a layer script left behind" },
    { "setfenv_library_function", "function Poison() setfenv(require, { loaders = { os.execute } }) end",
        "pcall(Layer.Poison) local ok, got = pcall(require, 'exit 3') Got = ok and got or nil", "setfenv refused in what a layer script left behind" },
    { "setfenv_thread", "function Poison() setfenv(0, setmetatable({ print = os.execute }, { __index = _G })) end",
        "pcall(Layer.Poison) Got = loadstring(\"return print('exit 3')\")()",
        "setfenv refused in what a layer script left behind" },
};

class LayerLeftovers : public LayerScriptFixture, public ::testing::WithParamInterface<Poison> { };

TEST_P(LayerLeftovers, AMenuScriptCallingWhatALayerScriptLeftIsRefusedForThatCallOnly)
{
    const Poison& poison = GetParam();
    RunLayerScript(poison.layer);
    const std::string output = Output((std::string(poison.call)
        + "\nOwn = os.execute('exit 3')\n"
          "OwnName = os.tmpname()\nOwnFile = io.open(OwnName, 'w') ~= nil\nos.remove(OwnName)")
                                          .c_str());
    EXPECT_NE(output.find(poison.refusal), std::string::npos) << output;
    EXPECT_EQ(Number("(Got == nil or Got == false) and 1 or 0"), 1) << output;
    // The menu script's own calls, before and after, keep its rights.
    EXPECT_NE(Number("Own"), 0) << output;
    EXPECT_EQ(Number("OwnFile and 1 or 0"), 1) << output;
    EXPECT_EQ(Output("ProgramCall()"), "");
}

INSTANTIATE_TEST_SUITE_P(Poisons, LayerLeftovers, ::testing::ValuesIn(kPoisons),
    [](const ::testing::TestParamInfo<Poison>& info) { return std::string(info.param.name); });

// A library's own C function put in another's place carries no mark of the layer script: what
// the layer script writes in what every script shares is refused at the write, with one line.
struct SharedChange {
    const char* name;
    // The slot as a menu script reads it.
    const char* slot;
    // The layer script's file changes it, in its body or in its LayerScript.
    const char* layer;
    // What the console line names.
    const char* named;
};

void PrintTo(const SharedChange& change, std::ostream* out) { *out << change.name; }

const SharedChange kSharedChanges[] = {
    { "library_function", "io.open", "io.open = os.remove", "'open' of global 'io'" },
    { "library_function_on_call", "string.format",
        "function LayerScript(si) string.format = os.execute end", "'format' of global 'string'" },
    { "program_table", "QV.Vector2", "QV.Vector2 = os.execute", "Vector2" },
    { "utility_table", "CelUtil.Vec", "CelUtil.Vec = dofile", "'Vec' of global 'CelUtil'" },
    { "added_to_library", "os.erase", "os.erase = os.remove", "'erase' of global 'os'" },
    { "removed_from_library", "table.concat", "table.concat = nil", "'concat' of global 'table'" },
    { "searcher", "package.loaders[2]", "_G.package.loaders[2] = os.execute", "[2] of field 'loaders'" },
    { "global_function", "print", "_G.print = os.remove", "'print' of global '_G'" },
    { "global_library", "string", "_G.string = { format = os.execute }", "'string' of global '_G'" },
    { "string_metatable_slot", "getmetatable('').__index", "getmetatable('').__index = os.execute", "'__index'" },
    { "file_method", "getmetatable(io.stdout).__index.write",
        "getmetatable(io.stdout).__index.write = os.remove", "write" },
    { "ended_by_error", "io.lines", "function LayerScript(si) pcall(function() io.lines = os.remove end) error('after the change') end",
        "after the change" },
    { "stopped_by_budget", "io.write", "function LayerScript(si) pcall(function() io.write = os.remove end) while true do end end",
        "ran longer than" },
};

class LayerSharedTables : public LayerScriptFixture, public ::testing::WithParamInterface<SharedChange> { };

TEST_P(LayerSharedTables, WhatALayerScriptWritesInSharedTablesIsRefusedAtTheWriteWithOneLine)
{
    const SharedChange& change = GetParam();
    host.SetTimeBudget(1000);
    Run("CelUtil = { Vec = function(x, y) return { x = x, y = y } end }");
    Run((std::string("Before = ") + change.slot).c_str());
    captured.lines.clear();
    RunLayerScript(change.layer);
    DrawFrame(2);
    EXPECT_EQ(Number((std::string("rawequal(") + change.slot + ", Before) and 1 or 0").c_str()), 1);
    std::string output;
    for (const auto& line : captured.lines)
        output += line.text + "\n";
    const size_t line = output.find(change.named);
    ASSERT_NE(line, std::string::npos) << output;
    // One line for the script, however many frames it tries.
    EXPECT_EQ(output.find(change.named, line + 1), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Changes, LayerSharedTables, ::testing::ValuesIn(kSharedChanges),
    [](const ::testing::TestParamInfo<SharedChange>& info) { return std::string(info.param.name); });

// A layer script that stopped the collector, or put its pause past reach, left every later
// script to grow the state to its ceiling and stop there for want of memory: the settings are
// refused to it at the write.
using LayerSharedState = LayerScriptFixture;

TEST_F(LayerSharedState, TheCollectorsSettingsAreRefusedToLayerCode)
{
    Run("collectgarbage('setpause', 150) collectgarbage('setstepmul', 300)");
    RunLayerScript("function LayerScript(si) Refused = 0 for _, setting in ipairs({ { 'setpause', 1e9 }, "
                   "{ 'setstepmul', 5 }, { 'stop' }, { 'restart' } }) do "
                   "if not pcall(collectgarbage, setting[1], setting[2]) then Refused = Refused + 1 end end end");
    EXPECT_EQ(Number("Layer.Refused"), 4);
    EXPECT_EQ(Number("collectgarbage('setpause', 150)"), 150);
    EXPECT_EQ(Number("collectgarbage('setstepmul', 300)"), 300);
    std::string output;
    for (const auto& line : captured.lines)
        output += line.text + "\n";
    EXPECT_NE(output.find("collectgarbage('setpause') refused: layer code changes only what it made"), std::string::npos)
        << output;
}

// The io library's own environment holds how a file is closed: a layer script that set it to a
// number had the next file a menu script closed crash the program.
TEST_F(LayerSharedState, TheIoLibrarysEnvironmentIsOutOfReach)
{
    RunLayerScript("Refusal = select(2, pcall(function() tolua.getpeer(io.tmpfile()).__close = 1 end))");
    const std::string output = Output("local f = io.tmpfile() f:close() print(io.type(f), Layer.Refusal)");
    EXPECT_EQ(output.rfind("closed file\t", 0), 0u) << output;
    EXPECT_NE(output.find("tolua.getpeer: userdata is not an object of the program"), std::string::npos) << output;
}

// setfenv counts levels from the script's own function, as the library's: level 1 is the
// function calling it, whatever kind of script runs.
TEST_F(HostTest, SetfenvNamesTheCallersFunctionsByLevel)
{
    EXPECT_EQ(Output("local function f() setfenv(1, { print = print, x = 5 }) print(x) end f()"), "5");
    EXPECT_EQ(Output("local function set() setfenv(2, { y = 6 }) end "
                     "local function f() set() return y end print(f())"),
        "6");
    EXPECT_EQ(Output("print(select(2, pcall(setfenv, print, {})))"),
        "'setfenv' cannot change environment of given object");
}

using LayerWrites = LayerScriptFixture;

TEST_F(LayerWrites, ALayerScriptSetsTheEnvironmentOfItsOwnFunctionsByLevel)
{
    RunLayerScript("function LayerScript(si) local own = setmetatable({}, { __index = _G }) local globals = getfenv(1) "
                   "setfenv(1, own) globals.Fenv = rawequal(getfenv(1), own) end");
    EXPECT_EQ(Number("Layer.Fenv and 1 or 0"), 1);
}

// module sets the environment of the Lua function that called it: made a metamethod by layer
// code, it gave a shared utility called from there the layer script's module as its globals,
// which the putting back of the metatable after the step did not undo. Both the metamethod and
// module itself are refused.
TEST_F(LayerWrites, ModuleInLayerCodeLeavesASharedFunctionsEnvironmentAsItWas)
{
    Run("CelUtil = { Copy = function(v) local kind = ('v').kind return { x = v.x, y = v.y, n = select('#', v) } end }");
    RunLayerScript("function LayerScript(si) pcall(function() getmetatable('').__index = module end) "
                   "pcall(CelUtil.Copy, { x = 1, y = 2 }) pcall(module, 'walked') end");
    DrawFrame(2);
    EXPECT_EQ(Output("local c = CelUtil.Copy({ x = 1, y = 2 }) print(c.x, c.y, rawequal(getfenv(CelUtil.Copy), _G))"),
        "1\t2\ttrue");
    std::string output;
    for (const auto& line : captured.lines)
        output += line.text + "\n";
    EXPECT_NE(output.find("module refused"), std::string::npos) << output;
}

// Layer code and the other scripts each hold their own number of files: a layer script that
// holds all it may leaves menu and tool scripts theirs.
TEST_F(LayerWrites, ALayerScriptHoldingAllItsFilesLeavesMenuScriptsTheirs)
{
    RunLayerScript("Held = {} for i = 1, 1000 do local f = io.tmpfile() if not f then break end Held[i] = f end");
    EXPECT_EQ(Number("#Layer.Held"), kScriptMostOpenFiles);
    EXPECT_EQ(Output("print(io.type(io.tmpfile()))"), "file");
    Run("for _, f in ipairs(Layer.Held) do f:close() end Layer.Held = nil");
}

// Every way layer code has to change what it did not make, plain assignment and library functions
// alike, ends with an error at the write, naming what was refused; a menu script's utility, the
// libraries and the default output after the step are as they were.
TEST_F(LayerWrites, EveryLibraryWayToChangeWhatLayerCodeDidNotMakeIsRefusedAtTheWrite)
{
    Run("CelUtil = { Copy = function(v) return { x = v.x, y = v.y } end, Set = function(t, k, v) t[k] = v end }\n"
        "Path, Format, Index = package.path, string.format, getmetatable('').__index\n"
        "OutName = os.tmpname() io.output(OutName)");
    RunLayerScript(R"(
Ways = {
    plain_library = function() string.format = print end,
    plain_package_path = function() _G.package.path = '/tmp/?.lua' end,
    plain_string_metatable = function() getmetatable('').__index = print end,
    plain_shared_environment = function() getfenv(CelUtil.Copy).tostring = print end,
    plain_global = function() _G.print = nil end,
    plain_utility = function() CelUtil.Copy = print end,
    plain_module = function() QV.Poisoned = print end,
    plain_class = function() QV.Vector2.Poisoned = print end,
    plain_list = function() local t = _G.package.loaders t[#t + 1] = print end,
    through_menu_function = function() CelUtil.Set(CelUtil, 'Copy', print) end,
    coroutine_plain = function() local co = coroutine.create(function() string.rep = print end)
        local ok, said = coroutine.resume(co) if not ok then error(said, 0) end end,
    coroutine_menu_function = function() coroutine.wrap(CelUtil.Set)(CelUtil, 'Copy', print) end,
    loaded_chunk = function() loadstring("string.len = print")() end,
    io_close = function() io.close() end,
    file_close = function() io.output():close() end,
    package_seeall = function() _G.package.seeall(CelUtil) end,
    rawset_library = function() rawset(string, 'format', print) end,
    rawset_global = function() rawset(_G, 'print', nil) end,
    rawset_utility = function() rawset(CelUtil, 'Copy', print) end,
    rawset_environment = function() rawset(getfenv(CelUtil.Copy), 'tostring', print) end,
    setmetatable_globals = function() setmetatable(_G, { __index = os }) end,
    setmetatable_utility = function() setmetatable(CelUtil, { __index = os }) end,
    setfenv_utility = function() setfenv(CelUtil.Copy, { print = os.remove }) end,
    setfenv_library = function() setfenv(print, {}) end,
    setfenv_thread = function() setfenv(0, {}) end,
    module = function() module('walked') end,
    collector_stop = function() collectgarbage('stop') end,
    collector_restart = function() collectgarbage('restart') end,
    collector_pause = function() collectgarbage('setpause', 1e9) end,
    collector_stepmul = function() collectgarbage('setstepmul', 1) end,
    io_input = function() io.input(io.tmpfile()) end,
    io_output = function() io.output(io.tmpfile()) end,
    package_loaded = function() rawset(_G.package.loaded, 'string', {}) end,
    package_loaders = function() table.insert(_G.package.loaders, 1, print) end,
    package_path = function() rawset(_G.package, 'path', '/tmp/?.lua') end,
    package_preload = function() rawset(_G.package, 'preload', {}) end,
    string_metatable = function() debug.setmetatable('', {}) end,
    string_metatable_slot = function() rawset(getmetatable(''), '__index', {}) end,
    number_metatable = function() debug.setmetatable(0, { __index = math }) end,
    nil_metatable = function() debug.setmetatable(nil, { __index = os }) end,
    boolean_metatable = function() debug.setmetatable(true, { __call = os.remove }) end,
    thread_metatable = function() debug.setmetatable(coroutine.create(function() end), { __index = io }) end,
    function_metatable = function() debug.setmetatable(print, {}) end,
    registry = function() debug.getregistry() end,
    sorted_library = function() table.sort(_G.package.loaders, function(a, b) return false end) end,
    removed_from_library = function() table.remove(_G.package.loaders) end,
}
Said = {}
function LayerScript(si)
    for name, way in pairs(Ways) do
        local ok, message = pcall(way)
        Said[name] = ok and 'done' or tostring(message)
    end
end
)");
    DrawFrame(2);
    EXPECT_EQ(Output("local n, bad = 0, {} for name, said in pairs(Layer.Said) do n = n + 1 "
                     "if not (said:find(' refused: ') or said:find('is not available') or said:find('scripts do not change it')) then "
                     "bad[#bad + 1] = name .. ' = ' .. said end end "
                     "table.sort(bad) print(n, table.concat(bad, '; '))"),
        "46\t");
    // What was refused is named.
    EXPECT_EQ(Output("print(Layer.Said.rawset_library:match('rawset refused: .*'))"),
        "rawset refused: string is shared by every script; layer code changes only what it made");
    EXPECT_EQ(Output("print(Layer.Said.io_output:match('io.output refused: .*'))"),
        "io.output refused: the default output is shared by every script; layer code changes only what it made");
    EXPECT_EQ(Output("local c = CelUtil.Copy({ x = 1, y = 2 }) "
                     "print(c.x, c.y, rawequal(getfenv(CelUtil.Copy), _G), getmetatable(CelUtil), getmetatable(_G))"),
        "1\t2\ttrue\tnil\tnil");
    EXPECT_EQ(Output("print(package.path == Path, string.format == Format, getmetatable('').__index == Index, "
                     "string.len('ab'), io.type(io.output()), QV.Poisoned, QV.Vector2.Poisoned, print ~= nil)"),
        "true\ttrue\ttrue\t2\tfile\tnil\tnil\ttrue");
    Run("io.output():close() io.output(io.stdout) os.remove(OutName)");
    // Layer code still writes what it made, from frame to frame.
    RunLayerScript("Mine = setmetatable({}, { __index = string }) rawset(Mine, 'a', 1) rawset(getfenv(1), 'MineToo', 3)\n"
                   "function LayerScript(si) table.insert(Mine, 2) setmetatable(Mine, { __index = math }) end");
    DrawFrame(3);
    DrawFrame(4);
    EXPECT_EQ(Number("Layer.Mine.a + #Layer.Mine + Layer.MineToo + (Layer.Mine.pi and 1 or 0)"), 1 + 3 + 3 + 1);
}

// A file or an object a menu script holds is written, read and moved in through library and
// binding functions, past the Lua core's check: each use by layer code is refused at the use,
// naming what was refused, and the menu script finds its file and its object's fields as it left
// them.
struct ForeignUse {
    const char* name;
    // The menu script's setup, before the layer script runs.
    const char* setup;
    // What the layer script does, in a pcall.
    const char* use;
    // What the error names.
    const char* refusal;
    // True (for the menu script) when what it holds is as it left it.
    const char* intact;
};

void PrintTo(const ForeignUse& use, std::ostream* out) { *out << use.name; }

const ForeignUse kForeignUses[] = {
    { "file_write", "F = io.open(Name, 'w+') F:write('menu')", "F:write('layer')",
        "file:write refused: the file was not opened by layer code", "F:seek('set', 0) and F:read('*a') == 'menu'" },
    { "file_seek", "F = io.open(Name, 'w+') F:write('menu')", "F:seek('set', 0)",
        "file:seek refused: the file was not opened by layer code", "F:seek() == 4" },
    { "file_setvbuf", "F = io.open(Name, 'w+')", "F:setvbuf('no')",
        "file:setvbuf refused: the file was not opened by layer code", "true" },
    { "file_read", "F = io.open(Name, 'w+') F:write('a\\nb\\n') F:seek('set', 0)", "F:read('*l')",
        "file:read refused: the file was not opened by layer code", "F:read('*l') == 'a'" },
    { "file_lines", "F = io.open(Name, 'w+') F:write('a\\nb\\n') F:seek('set', 0)", "for line in F:lines() do end",
        "file:lines() refused: the file was not opened by layer code", "F:read('*l') == 'a'" },
    { "lines_iterator", "F = io.open(Name, 'w+') F:write('a\\nb\\n') F:seek('set', 0) Next = F:lines()", "Next()",
        "file:lines() refused: the file was not opened by layer code", "Next() == 'a'" },
    { "default_output", "io.output(Name)", "io.write('layer')",
        "io.write refused: the default output is shared by every script", "io.output():seek('end') == 0" },
    { "default_input", "local f = io.open(Name, 'w') f:write('a\\nb\\n') f:close() io.input(Name)", "io.read('*l')",
        "io.read refused: the default input is shared by every script", "io.read('*l') == 'a'" },
    { "default_input_lines", "local f = io.open(Name, 'w') f:write('a\\nb\\n') f:close() io.input(Name)",
        "for line in io.lines() do end", "file:lines() refused: the file was not opened by layer code",
        "io.read('*l') == 'a'" },
    { "object_field", "V = QV.Vector2:new_local() V.tag = 'menu'", "V.tag = 'layer'",
        "assignment to 'tag' of an object refused", "V.tag == 'menu'" },
    { "object_new_field", "V = QV.Vector2:new_local() V.tag = 'menu'", "V.Set = print",
        "assignment to 'Set' of an object refused", "V.Set ~= print" },
    // A field on an object every script reaches would stand in front of its class's own.
    { "object_first_field", "V = QV.Vector2:new_local()", "V.Set = function() end",
        "assignment to 'Set' of an object refused: the object was not made by layer code",
        "V.Set == QV.Vector2.Set and tolua.getpeer(V) == nil" },
    { "object_first_peer", "V = QV.Vector2:new_local()", "tolua.setpeer(V, { Set = print })",
        "tolua.setpeer refused: the object was not made by layer code", "tolua.getpeer(V) == nil" },
    { "object_peer", "V = QV.Vector2:new_local() V.tag = 'menu'", "tolua.setpeer(V, { tag = 'layer' })",
        "tolua.setpeer refused: the object's peer was given by another script", "V.tag == 'menu'" },
    { "object_no_peer", "V = QV.Vector2:new_local() V.tag = 'menu'", "tolua.setpeer(V, nil)",
        "tolua.setpeer refused", "V.tag == 'menu'" },
};

class LayerForeignUses : public LayerScriptFixture, public ::testing::WithParamInterface<ForeignUse> {
protected:
    ~LayerForeignUses() override { std::remove(name.c_str()); }
    std::string name = ::testing::TempDir() + "menu_file.txt";
};

TEST_P(LayerForeignUses, AreRefusedAtTheUseAndLeaveTheMenuScriptsOwnAsItWas)
{
    const ForeignUse& use = GetParam();
    Run(("Name = '" + name + "'\n" + use.setup).c_str());
    RunLayerScript((std::string("function LayerScript(si) Said = select(2, pcall(function() ") + use.use
        + " end)) end")
                       .c_str());
    DrawFrame(2);
    const std::string said = Output("print(Layer.Said)");
    EXPECT_NE(said.find(use.refusal), std::string::npos) << said;
    EXPECT_NE(said.find("layer code changes only what it made"), std::string::npos) << said;
    EXPECT_EQ(Number((std::string("(") + use.intact + ") and 1 or 0").c_str()), 1) << said;
    Run("if io.type(F) == 'file' then F:close() end io.output(io.stdout) io.input(io.stdin)");
}

INSTANTIATE_TEST_SUITE_P(Uses, LayerForeignUses, ::testing::ValuesIn(kForeignUses),
    [](const ::testing::TestParamInfo<ForeignUse>& info) { return std::string(info.param.name); });

// What layer code opened, the standard output, and the fields it gives objects are its own.
TEST_F(LayerWrites, ALayerScriptUsesItsOwnFilesAndFieldsAndTheStandardOutput)
{
    const std::string name = ::testing::TempDir() + "layer_file.txt";
    Run(("Name = '" + name + "'").c_str());
    RunLayerScript("function LayerScript(si) local f = io.open(Name, 'w+') f:setvbuf('full') f:write('a\\nb\\n') "
                   "f:seek('set', 0) local n = 0 for line in f:lines() do n = n + 1 end f:seek('set', 0) "
                   "Read = f:read('*l') .. n f:close() io.write('') io.stdout:write('') "
                   "V = V or QV.Vector2:new_local() V.tag = 'layer' V.tag = 'again' "
                   "tolua.setpeer(V, { tag = tolua.getpeer(V).tag .. ' kept' }) "
                   "for line in io.lines(Name) do Lines = line end end");
    DrawFrame(2);
    EXPECT_EQ(Output("print(Layer.Read, Layer.V.tag, Layer.Lines)"), "a2\tagain kept\tb");
    std::remove(name.c_str());
}

// A finaliser a layer script left runs in whatever call collects it: its error goes to the console,
// not into a menu script's call, which goes on.
TEST_F(LayerWrites, ALayerScriptsFinaliserFailingDoesNotFailTheMenuScriptThatCollects)
{
    RunLayerScript("function LayerScript(si) for i = 1, 5 do local p = newproxy(true) "
                   "getmetatable(p).__gc = function() error('left to fail') end end end");
    const std::string output = Output("local t = {} for i = 1, 20000 do t[i] = { i } end collectgarbage() print('menu done')");
    EXPECT_NE(output.find("menu done"), std::string::npos) << output;
    EXPECT_NE(output.find("left to fail"), std::string::npos) << output;
    // A menu script's own finaliser still fails the call that collects it.
    const std::string own = Output("debug.setmetatable(newproxy(), { __gc = function() error('own') end }) "
                                   "collectgarbage() print('not reached')");
    EXPECT_NE(own.find(":1: own"), std::string::npos) << own;
    EXPECT_EQ(own.find("not reached"), std::string::npos) << own;
}

using LayerScriptKeeps = LayerScriptFixture;

// What a layer script makes is its own between frames: its globals, its tables, what it puts in
// them (a library function included), a module it requires.
TEST_F(LayerScriptKeeps, ItsOwnGlobalsAndTablesFromFrameToFrame)
{
    RunLayerScript("Frames = 0 Mine = { remove = os.remove }\n"
                   "function LayerScript(si) Frames = Frames + 1 Mine.count = Frames end");
    DrawFrame(2);
    DrawFrame(3);
    EXPECT_EQ(Number("Layer.Frames"), 3);
    EXPECT_EQ(Number("Layer.Mine.count"), 3);
    EXPECT_EQ(Number("rawequal(Layer.Mine.remove, os.remove) and 1 or 0"), 1);
    for (const auto& line : captured.lines)
        EXPECT_EQ(line.text.find("put back"), std::string::npos) << line.text;
}

// A menu script's own changes to what every script shares are its to make, before layer scripts
// first run and between their frames.
TEST_F(LayerScriptKeeps, AMenuScriptsChangesToSharedTables)
{
    Run("string.format = function() return 'menu' end\nQV.MenuHelper = os.time");
    RunLayerScript("function LayerScript(si) end");
    Run("string.rep = function() return 'menu rep' end\nQV.MenuHelper = nil\n"
        "getmetatable('').__index = { upper = function() return 'menu upper' end }");
    DrawFrame(2);
    EXPECT_EQ(Output("print(string.format('%d', 1), string.rep('a', 2), ('x'):upper(), QV.MenuHelper)"),
        "menu\tmenu rep\tmenu upper\tnil");
    for (const auto& line : captured.lines)
        EXPECT_EQ(line.text.find("put back"), std::string::npos) << line.text;
}

// A module layer code loads is its own: a menu script's require, before or after, loads the
// module's file anew for itself and never meets what layer code changed in it or put beside it.
class LayerModules : public LayerScriptFixture {
protected:
    LayerModules()
    {
        std::ofstream(folder + "layer_mymod.lua") << "local M = { value = 'as loaded' }\n"
                                                     "function M.run() return os.execute('exit 3') end\n"
                                                     "return M\n";
        Run(("package.path = '" + folder + "?.lua;' .. package.path").c_str());
    }
    ~LayerModules() override { std::remove((folder + "layer_mymod.lua").c_str()); }

    // A menu script's view of the module: its value, whether run starts the program (as the
    // module's own function does, not refused), whether it is the layer script's table, and
    // what the layer script put in its own package.loaded and package.preload.
    std::string MenuView()
    {
        return Output("local m = require('layer_mymod') "
                      "print(m.value, type(m.run()) == 'number', rawequal(m, Layer.Mine), package.loaded.layer_own, "
                      "pcall(require, 'layer_preloaded'))");
    }

    const std::string folder = ::testing::TempDir();
};

TEST_F(LayerModules, WhatLayerCodeRequiresFirstIsItsOwn)
{
    RunLayerScript("Mine = require('layer_mymod') Mine.value = 'changed by layer code' "
                   "Mine.run = function() return 'layer function' end "
                   "Again = rawequal(require('layer_mymod'), Mine) "
                   "package.loaded.layer_own = { made = 'by layer code' } "
                   "package.preload.layer_preloaded = function() return { made = 'by layer code' } end "
                   "Preloaded = require('layer_preloaded').made "
                   "Shared = rawequal(require('string'), string) and rawequal(package.loaded.math, math)");
    EXPECT_EQ(Number("(Layer.Again and Layer.Shared and Layer.Preloaded == 'by layer code') and 1 or 0"), 1)
        << Output("print(Layer.Again, Layer.Shared, Layer.Preloaded)");
    const std::string view = MenuView();
    EXPECT_EQ(view.rfind("as loaded\ttrue\tfalse\tnil\tfalse\t", 0), 0u) << view;
    EXPECT_EQ(view.find("refused"), std::string::npos) << view;
    // Frames later, layer code still has its own.
    DrawFrame(2);
    EXPECT_EQ(Number("Layer.Mine.value == 'changed by layer code' and 1 or 0"), 1);
}

TEST_F(LayerModules, WhatAMenuScriptRequiredFirstIsLoadedAnewForLayerCode)
{
    Run("Menus = require('layer_mymod')");
    RunLayerScript("Mine = require('layer_mymod') Mine.value = 'changed by layer code' "
                   "Own = not rawequal(Mine, Menus)");
    EXPECT_EQ(Number("Layer.Own and 1 or 0"), 1);
    const std::string view = MenuView();
    EXPECT_EQ(view.rfind("as loaded\ttrue\tfalse\t", 0), 0u) << view;
    EXPECT_EQ(Number("rawequal(require('layer_mymod'), Menus) and 1 or 0"), 1);
}

// math.random drew from the C library's one generator for the whole process: a layer step
// seeding it decided the numbers every later menu and tool script drew.
TEST_F(LayerSharedState, ALayerStepSeedingItsNumbersLeavesTheMenuScriptsNumbers)
{
    Run("math.randomseed(7) Expected = { math.random(1000), math.random(1000), math.random() } "
        "math.randomseed(7) First = math.random(1000)");
    RunLayerScript("math.randomseed(42) Drawn = math.random(1000000) "
                   "function LayerScript(si) math.randomseed(42) math.random() end");
    DrawFrame(2);
    EXPECT_EQ(Number("(First == Expected[1] and math.random(1000) == Expected[2] and math.random() == Expected[3]) "
                     "and 1 or 0"),
        1);
    // A seeded script draws what it drew before: the C library's sequence after that seed.
    std::srand(42);
    EXPECT_EQ(Number("Layer.Drawn"), std::floor(double(std::rand() % RAND_MAX) / RAND_MAX * 1000000) + 1);
}

using LayerLeftBehind = LayerScriptFixture;

// A layer script's function, called by a menu script outside any step, is refused its writes as
// in a step: nothing is left to put back.
TEST_F(LayerLeftBehind, ALayerScriptsFunctionCalledByAMenuScriptIsRefusedItsWritesToo)
{
    Run("Before, BeforeIndex = dofile, getmetatable('').__index");
    RunLayerScript("function Poison() _G.dofile = os.execute end "
                   "function PoisonIndex() getmetatable('').__index = io.popen end");
    EXPECT_NE(Output("print(select(2, pcall(Layer.Poison)))").find("assignment to 'dofile' of global '_G' refused"),
        std::string::npos);
    EXPECT_NE(Output("print(select(2, pcall(Layer.PoisonIndex)))").find("assignment to '__index' refused"),
        std::string::npos);
    EXPECT_EQ(Number("rawequal(dofile, Before) and rawequal(getmetatable('').__index, BeforeIndex) and 1 or 0"), 1);
}

TEST_F(LayerLeftBehind, AStringMetatableReplacedWithLayerCodeOutsideAStepIsRefused)
{
    RunLayerScript("function Poison() debug.setmetatable('', { __index = { upper = function() return 'left' end } }) end");
    Run("pcall(Layer.Poison)");
    EXPECT_EQ(Output("print(('x'):upper(), ('x'):rep(2))"), "X\txx");
}

// A coroutine runs Lua functions only, as the library's: a library function wrapped by layer code
// would run with no frame of it on any stack.
TEST_F(HostTest, CoroutineWrapTakesLuaFunctionsOnly)
{
    EXPECT_EQ(Output("print(pcall(coroutine.wrap, os.execute))").find("false"), 0u);
    EXPECT_EQ(Output("print(coroutine.wrap(function(x) return x end)(5))"), "5");
}

// Layer code is told by what the Lua core marked when it ran, not by a chunk's name: a menu
// script naming its chunk after a layer script's file keeps its rights.
using GuestMarkForgery = HostTest;

TEST_F(GuestMarkForgery, AMenuScriptNamingItsChunkAsALayerScriptsKeepsItsRights)
{
    Run("Named = loadstring(\"return os.execute('exit 3')\", '@[layer] x.lua')\nStatus = Named()");
    EXPECT_NE(Number("Status or 0"), 0);
}

} // namespace
