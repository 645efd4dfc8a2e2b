#include <atomic>
#include <csignal>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "plat_quit_signals.h"
#include "script_sandbox.h"
#include "script_test_support.h"

namespace {

// What a fresh state lets a script reach, found by walking it breadth first in the order of the
// names: every function under the shortest path a script would name it by.
class Walk {
public:
    explicit Walk(lua_State* state)
        : fState(state)
    {
        lua_newtable(fState);
        fQueue = lua_gettop(fState);
    }

    // Walks from the value on top of the stack, which it pops.
    void From(const std::string& path)
    {
        Enqueue(path);
        for (; fNext < fPaths.size(); fNext++) {
            lua_rawgeti(fState, fQueue, int(fNext + 1));
            const std::string path = fPaths[fNext];
            Visit(lua_gettop(fState), path);
            lua_pop(fState, 1);
        }
    }

    std::set<std::string> fFunctions;

private:
    void Enqueue(const std::string& path)
    {
        fPaths.push_back(path);
        lua_rawseti(fState, fQueue, int(fPaths.size()));
    }

    void Visit(int index, const std::string& path)
    {
        const int type = lua_type(fState, index);
        if ((type == LUA_TFUNCTION || type == LUA_TTABLE) && Seen(index))
            return;
        if (type == LUA_TFUNCTION) {
            fFunctions.insert(path);
            // A Lua function's environment is a table a script reaches through getfenv; named by
            // the library the function belongs to. Of a C function getfenv gives the globals.
            if (!lua_iscfunction(fState, index)) {
                lua_getfenv(fState, index);
                Enqueue(path.substr(0, path.find_first_of(".:[(")) + "<env>");
            }
        } else if (type == LUA_TTABLE) {
            for (const std::string& key : Keys(index)) {
                if (key[0] == '[')
                    lua_rawgeti(fState, index, std::stoi(key.substr(1)));
                else
                    lua_getfield(fState, index, key.c_str());
                Enqueue(path.empty() ? key : path + (key[0] == '[' ? "" : ".") + key);
            }
            if (lua_getmetatable(fState, index))
                Enqueue(path + "<meta>");
        } else if (type == LUA_TUSERDATA && lua_getmetatable(fState, index)) {
            // Every file handle shares one metatable; its methods are the file's.
            Enqueue("file");
        }
    }

    bool Seen(int index) { return !fSeen.insert(lua_topointer(fState, index)).second; }

    // The table's keys, "[n]" for a number, in order.
    std::set<std::string> Keys(int index)
    {
        std::set<std::string> keys;
        lua_pushnil(fState);
        while (lua_next(fState, index) != 0) {
            lua_pop(fState, 1);
            if (lua_type(fState, -1) == LUA_TSTRING)
                keys.insert(lua_tostring(fState, -1));
            else if (lua_type(fState, -1) == LUA_TNUMBER)
                keys.insert(std::string("[").append(std::to_string(lua_tointeger(fState, -1))).append("]"));
        }
        return keys;
    }

    lua_State* fState;
    int fQueue = 0;
    std::vector<std::string> fPaths;
    size_t fNext = 0;
    std::set<const void*> fSeen;
};

std::string Listed(const std::string& path)
{
    // A file's metatable is its own __index: its methods are named as a script calls them.
    std::string name = path;
    for (const char* prefix : { "file<meta>.__index.", "file.__index.", "file." }) {
        if (name.rfind(prefix, 0) == 0) {
            name = "file:" + name.substr(std::strlen(prefix));
            break;
        }
    }
    return name;
}

TEST(ScriptSandbox, EveryFunctionAScriptCanReachIsListed)
{
    QV_LuaContext host;
    lua_State* state = host.fState;
    int32_t count = 0;
    const ScriptReach* table = ScriptReachTable(count);
    std::set<std::string> listed;
    for (int32_t i = 0; i < count; i++)
        listed.insert(table[i].fName);
    Walk walk(state);
    lua_pushvalue(state, LUA_GLOBALSINDEX);
    walk.From("");
    // The string metatable and the functions the base library hands out.
    const char* given[][2] = {
        { "ipairs()", "return (ipairs({}))" },
        { "pairs()", "return (pairs({}))" },
        { "string.gmatch()", "return string.gmatch('', '')" },
        { "coroutine.wrap()", "return coroutine.wrap(function() end)" },
        { "string<meta>", "return getmetatable('')" },
    };
    for (const auto& g : given) {
        ASSERT_EQ(luaL_dostring(state, g[1]), 0) << g[1];
        walk.From(g[0]);
    }
    // The bindings' library comes with the program's modules.
    OpenQVModule(state);
    lua_getglobal(state, "tolua");
    walk.From("tolua");
    for (const std::string& path : walk.fFunctions) {
        const std::string name = Listed(path);
        // What the guards keep inside their own closures is out of reach, and so is a library
        // function's own environment (io's, with its __close).
        EXPECT_TRUE(listed.count(name) || listed.count(path)) << name << " is not in the sandbox's table";
    }
}

// Each call ends the program, or holds it for minutes, with the library's own functions.
class SandboxFaults : public HostTest {
protected:
    SandboxFaults() { host.SetTimeBudget(300); }
};

TEST_F(SandboxFaults, NoCallInCCrashesOrOutrunsItsBudget)
{
    const struct {
        const char* body;
        const char* said;
    } cases[] = {
        { "print(pcall(unpack, {}, -2^31, 2^31 - 1))", "false\ttoo many results to unpack" },
        { "print(select('#', unpack({ 1, 2, 3 })), unpack({ 1, 2, 3 }, 2))", "3\t2\t3" },
        { "local function h() return xpcall(h, h) end print(h())", "false" },
        { "local function h() return select(2, xpcall(h, h)) end print(h())", "" },
        { "local s = string.rep('a', 100000) s:find('[' .. string.rep('b', 20000000) .. ']')",
            "T:Run: stopped, it ran longer than 0.3 seconds" },
        { "for i = 1, 100 do local s = string.rep('x', 400000000) end", "resulting string too large" },
        { "local a = string.rep('x', 2^26) local b = a .. a print(a < b)",
            "T:Run: stopped, not enough memory" },
        { "collectgarbage('setstepmul', 1e9) print(collectgarbage('setstepmul', 200))", "1000" },
        { "print(os.setlocale('C', 'numeric'), os.setlocale())", "nil\tC" },
        { "os.exit(3)", "os.exit: there is no program window to quit" },
        // A NaN is the lowest integer to the library: the count overflowed past the refusal.
        { "print(pcall(unpack, {}, 0/0, 1))", "false\ttoo many results to unpack" },
        { "print(pcall(unpack, { 7 }, -2^63, -2^63))", "true\tnil\n" },
        // With a level, '>' took the function from the top of the stack, which was the options.
        { "print(pcall(debug.getinfo, 1, '>S'))", "false\tbad argument #2 to '?' (invalid option)" },
        { "print(debug.getinfo(1, 'l').currentline)", "2\n" },
        // A position that wraps to the lowest int moved entries two billion times in C.
        { "local t = { 1, 2, 3 } table.insert(t, 2^31, 1)", "T:Run: stopped, it ran longer than 0.3 seconds" },
        { "local t = { 1, 2, 3 } table.insert(t, -2^31, 1)", "T:Run: stopped, it ran longer than 0.3 seconds" },
        // A program waited for in C outlived every budget and quit signal.
        { "os.execute('sleep 100')", "T:Run: stopped, it ran longer than 0.3 seconds" },
        { "print(io.popen('sleep 100'):read('*a'))", "T:Run: stopped, it ran longer than 0.3 seconds" },
        { "print(os.execute('exit 3'), os.execute(), io.popen(\"echo \\\"it's\\\"\"):read('*l'))",
            "768\t1\tit's\n" },
        { "local t = { 1, 2 } table.insert(t, 1, 0) table.insert(t, 9) "
          "print(table.concat(t, ','), table.remove(t, 1), table.remove(t), table.remove(t, 7))",
            "0,1,2,9\t0\t9\n" },
    };
    for (const auto& c : cases) {
        // What must work, not be stopped, runs under the program's budget: starting programs
        // under the sanitizers on a busy machine can outlast the short one.
        const bool works = std::string(c.said).find("stopped") == std::string::npos;
        host.SetTimeBudget(works ? kScriptTimeBudgetMs : 300);
        const std::string said = RunCase(c.body);
        EXPECT_NE(said.find(c.said), std::string::npos) << c.body << "\nsaid: " << said.substr(0, 2000);
        Run("Ok = true");
    }
}

// The bindings' own machinery, reached through a class table or the tolua library with what Lua
// itself never passes: each read memory that was no object's, or freed one still in use.
TEST_F(SandboxFaults, TheBindingsMachineryTakesOnlyWhatLuaGivesIt)
{
    const struct {
        const char* body;
        const char* said;
    } cases[] = {
        { "print(pcall(QV.Vector2.__gc, 1))", "true\n" },
        { "print(pcall(QV.Vector2.__index))", "false\ta class's event is called by Lua on an object of the program" },
        { "print(pcall(QV.Vector2.__newindex, newproxy(), 'x', 1))", "false\ta class's event is called by Lua" },
        // Freed by its event, the object is gone for the script as after delete.
        { "local v = QV.Vector2:new_local() QV.Vector2.__gc(v) print(pcall(function() return v.x end))",
            "false\tinvalid 'self' in accessing variable 'x'" },
        { "local v = QV.Vector2:new_local() v.x = 2 QV.Matrix.__gc(v) print(v.x)", "2\n" },
        // A class's collector is out of a script's reach: it never frees an object of another class.
        { "print(QV.Vector2['.collector'], pcall(function() QV.Vector2['.collector'] = print end))",
            "nil\tfalse\t" },
        { "print(pcall(tolua.cast, QV.Vector2:new_local(), 'QV_Matrix'))",
            "false\ttolua.cast: the object is not a QV_Matrix" },
        { "print(tolua.type(tolua.cast(QV.Vector2:new_local(), 'QV_Vector2')), tolua.cast(nil, 'QV_Vector2'))",
            "QV_Vector2\tnil\n" },
        { "print(pcall(tolua.cast, newproxy(), 'QV_Vector2'))",
            "false\ttolua.cast: userdata is not an object of the program" },
        { "print(pcall(tolua.inherit, {}, QV.Vector2:new_local()))", "false\ttolua.inherit is not available" },
        { "print(pcall(debug.setmetatable, io.tmpfile(), getmetatable(QV.Vector2:new_local())))",
            "false\tdebug.setmetatable: the metatables of the program's objects are not changed or given" },
        { "print(pcall(debug.setmetatable, QV.Vector2:new_local(), getmetatable(io.stdout)))",
            "false\tdebug.setmetatable: the metatables" },
        { "print(pcall(setmetatable, {}, QV.Vector2))", "false\tsetmetatable: the metatables" },
        { "print(pcall(setmetatable, QV.Vector2, nil))", "false\tsetmetatable: the metatables" },
        // A deleted object given where a value is read passed the type check with a null address.
        { "local v = QV.Vector2:new() v:delete() print(pcall(function() return QV.Vector2:new_local() + v end))",
            "argument #2 is 'QV_Vector2'; 'an object not yet deleted' expected." },
        // What scripts do with their own metatables and the classes' operators still works.
        { "local p = newproxy(true) debug.setmetatable(p, { __index = function() return 5 end }) "
          "local a, b = QV.Vector2:new_local(), QV.Vector2:new_local() a.x, b.x = 1, 2 "
          "print(p.x, (a + b).x, setmetatable({}, { __index = { y = 7 } }).y)",
            "5\t3\t7\n" },
    };
    for (const auto& c : cases) {
        const std::string said = RunCase(c.body);
        EXPECT_NE(said.find(c.said), std::string::npos) << c.body << "\nsaid: " << said.substr(0, 2000);
    }
}

// A quit signal stops a script stuck in a long call at its next look, as its budget would, so
// that the program can keep the work before the signal's deadline.
TEST_F(SandboxFaults, AQuitSignalStopsTheRunningScript)
{
    host.SetTimeBudget(600000);
    ASSERT_TRUE(PlatCatchQuitSignals());
    const char* bodies[] = {
        "while true do end",
        "local s = string.rep('a', 100000) while true do s:find('[' .. string.rep('b', 20000000) .. ']') end",
        "while true do local t = {} for i = 1, 1000000 do t[i] = -i end table.sort(t) end",
        "local a = string.rep('x', 2^25) local b = a .. 'y' while true do local _ = a < b end",
        "QV.Snooze(1e300)",
        "os.execute('sleep 100')",
    };
    for (const char* body : bodies) {
        const std::string said = WithQuitSignal([&] { return RunCase(body); });
        EXPECT_NE(said.find("T:Run: stopped, the program was asked to quit"), std::string::npos)
            << body << "\nsaid: " << said;
    }
    PlatReleaseQuitSignals();
    // A call begun after the signal runs as usual.
    EXPECT_EQ(RunCase("print('after')"), "after\n");
}

// Finalisers still to run when the state closes share one budget: twenty that loop for ever hold
// the close for one budget, not twenty.
TEST(ScriptSandboxClose, FinalisersAtCloseShareOneBudget)
{
    CapturedLines captured;
    {
        QV_LuaContext host;
        host.SetTimeBudget(300);
        ASSERT_EQ(luaL_dostring(host.fState,
                      "Kept = {} for i = 1, 20 do local p = newproxy(true) "
                      "getmetatable(p).__gc = function() while true do end end Kept[i] = p end"),
            0);
    }
    const std::vector<std::string> lines = captured.Texts();
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0].rfind("__gc: stopped, it ran longer than 0.3 seconds", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "__gc: 19 finalisers not run: the finalisers at close ran longer than 0.3 seconds");
}

} // namespace
