#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "modal_wait.h"
#include "script_test_support.h"

namespace {

// A budget short enough that a call meant to be stopped is stopped soon. The budget is time on
// the clock: on a busy machine (sanitizers, tests side by side) a call that only has to work can
// be held past it, so what is not about stopping runs under the program's own budget.
constexpr int32_t kTestBudgetMs = 150;

class HostLimits : public HostTest {
protected:
    HostLimits()
    {
        host.SetMemoryLimit(size_t(24) << 20);
        Run("Ok = { Run = function() return true end }");
        host.SetTimeBudget(kTestBudgetMs);
    }

    // Calls T:Run; its boolean result, or the out value's start when the call gave none.
    int32_t CallRun(bool& result)
    {
        EXPECT_EQ(host.BeginScriptCall("T", "Run"), kScriptOK);
        return host.CallScriptBool(result);
    }

    void ExpectTheNextCallWorks()
    {
        const int32_t budget = host.fLimits.fBudgetMs;
        host.SetTimeBudget(kScriptTimeBudgetMs);
        bool ok = false;
        ASSERT_EQ(host.BeginScriptCall("Ok", "Run"), kScriptOK);
        EXPECT_EQ(host.CallScriptBool(ok), kScriptOK);
        EXPECT_TRUE(ok);
        EXPECT_EQ(host.fDepth, 0);
        host.SetTimeBudget(budget);
    }

    std::string LastLine() const { return captured.lines.empty() ? "" : captured.lines.back().text; }
};

TEST_F(HostLimits, ARunawayCallIsStoppedWithALineNamingItHoweverItHides)
{
    // Each body ends only when stopped; the ways out it tries must not keep it running.
    const char* bodies[] = {
        "while true do end",
        "while true do pcall(function() while true do end end) end",
        "while true do xpcall(function() while true do end end, function(e) return e end) end",
        "local co = coroutine.wrap(function() while true do end end) co()",
        "while true do local ok = coroutine.resume(coroutine.create(function() while true do end end)) end",
        "local t = setmetatable({}, { __index = function(t, k) while true do end end }) return t.x",
        "table.sort({ 3, 2, 1 }, function(a, b) while true do end end)",
        // Work inside the string library, where the hook never runs.
        "string.find(string.rep('a', 3000), string.rep('a*', 12) .. 'b')",
        "string.gsub(string.rep('a', 3000), string.rep('a*', 12) .. 'b', '')",
        "for m in string.gmatch(string.rep('a', 3000), string.rep('a-', 12) .. 'b') do end",
        "QV.Snooze(1e300)",
        // Sorting in C, many comparisons or long ones.
        "local t = {} for i = 1, 1000000 do t[i] = -i end table.sort(t)",
        // Handlers and finalisers, which Lua runs with the hook off.
        "xpcall(function() while true do end end, function(e) while true do end end)",
        "xpcall(error, function(e) while true do end end)",
        "local p = newproxy(true) getmetatable(p).__gc = function() while true do end end p = nil collectgarbage()",
        "debug.setmetatable(newproxy(), { __gc = function() while true do end end }) collectgarbage()",
        "error(setmetatable({}, { __tostring = function() while true do end end }))",
        // Caught, and the call returns before the hook looks again.
        "coroutine.resume(coroutine.create(function() while true do end end)) return true",
        "coroutine.resume(coroutine.create(function() local p = newproxy(true) "
        "getmetatable(p).__gc = function() while true do end end p = nil collectgarbage() end)) return true",
        "pcall(function() while true do end end) return true",
    };
    for (const char* body : bodies) {
        const std::string code = std::string("T = { Run = function()\n") + body + "\nend }";
        Run(code.c_str());
        const size_t before = captured.lines.size();
        bool result = true;
        EXPECT_EQ(CallRun(result), kScriptWrongResult) << body;
        ASSERT_EQ(captured.lines.size(), before + 1) << body;
        EXPECT_EQ(LastLine().rfind("T:Run: stopped, it ran longer than 0.15 seconds at [string", 0), 0u)
            << LastLine();
        EXPECT_EQ(captured.lines.back().color, kScriptErrorColor);
        EXPECT_TRUE(host.LastCallStopped());
        ExpectTheNextCallWorks();
        EXPECT_FALSE(host.LastCallStopped());
    }
}

TEST_F(HostLimits, AnAlertThatLoopsIsStoppedToo)
{
    Run("_ALERT = function() while true do end end T = { Run = function() error('x') end }");
    bool result = true;
    EXPECT_EQ(CallRun(result), kScriptWrongResult);
    EXPECT_EQ(LastLine().rfind("T:Run: stopped, it ran longer than", 0), 0u) << LastLine();
    Run("_ALERT = nil");
    ExpectTheNextCallWorks();
}

TEST_F(HostLimits, AnErrorValueThatIsNotTextGetsAConsoleLine)
{
    host.SetTimeBudget(kScriptTimeBudgetMs);
    const struct {
        const char* value;
        const char* line;
    } cases[] = {
        { "{ 1, 2 }", "T:Run: the script failed with a table value instead of an error message" },
        { "nil", "T:Run: the script failed with a nil value instead of an error message" },
        { "true", "T:Run: the script failed with a boolean value instead of an error message" },
        { "setmetatable({}, { __tostring = function() return {} end })",
            "T:Run: the script failed with a table value instead of an error message" },
        { "setmetatable({}, { __tostring = function() error('worse') end })",
            "T:Run: the script failed with a table value instead of an error message" },
        { "setmetatable({}, { __tostring = function() return 'told' end })", "told" },
        { "newproxy()", "T:Run: the script failed with a userdata value instead of an error message" },
    };
    for (const auto& c : cases) {
        Run((std::string("T = { Run = function() error(") + c.value + ") end }").c_str());
        const size_t before = captured.lines.size();
        bool result = true;
        EXPECT_EQ(CallRun(result), kScriptWrongResult) << c.value;
        ASSERT_EQ(captured.lines.size(), before + 1) << c.value;
        EXPECT_EQ(LastLine(), c.line);
        EXPECT_EQ(captured.lines.back().color, kScriptErrorColor);
        EXPECT_FALSE(host.LastCallStopped());
        ExpectTheNextCallWorks();
    }
}

// Each of these instructions works in C for a while, copying a long string: the call is stopped
// once the budget is spent, where the hook alone would look only hundreds of copies later.
TEST_F(HostLimits, InstructionsThatCopyLongStringsAreStoppedToo)
{
    host.SetMemoryLimit(size_t(256) << 20);
    const char* bodies[] = {
        "local s = string.rep('x', 16 * 1024 * 1024) while true do local t = s:upper() end",
        "local s = string.rep('x', 16 * 1024 * 1024) while true do local t = s .. 'a' end",
        "local s = string.rep('x', 16 * 1024 * 1024) while true do local ok = pcall(string.upper, s) end",
    };
    for (const char* body : bodies) {
        Run((std::string("T = { Run = function()\n") + body + "\nend }").c_str());
        bool result = true;
        EXPECT_EQ(CallRun(result), kScriptWrongResult) << body;
        EXPECT_EQ(LastLine().rfind("T:Run: stopped, it ran longer than 0.15 seconds", 0), 0u) << LastLine();
        ExpectTheNextCallWorks();
    }
}

// Making and describing megabytes under the sanitizers on a busy machine can outlast the short
// budget, which these two tests are not about: they run under the program's own.
TEST_F(HostLimits, ALongErrorIsCutInTheConsole)
{
    host.SetTimeBudget(kScriptTimeBudgetMs);
    const char* values[] = {
        "string.rep('x', 1000000)",
        "setmetatable({}, { __tostring = function() return string.rep('y', 4 * 1024 * 1024) end })",
    };
    for (const char* value : values) {
        Run((std::string("T = { Run = function() error(") + value + ") end }").c_str());
        bool result = true;
        EXPECT_EQ(CallRun(result), kScriptWrongResult) << value;
        EXPECT_LT(LastLine().size(), 2100u) << value;
        EXPECT_NE(LastLine().find("bytes more)"), std::string::npos) << LastLine().substr(0, 100);
        ExpectTheNextCallWorks();
    }
}

TEST_F(HostLimits, ALongPrintIsCutInTheConsole)
{
    host.SetTimeBudget(kScriptTimeBudgetMs);
    const size_t before = captured.lines.size();
    Run("print(string.rep('x\\n', 1000000))");
    EXPECT_EQ(captured.lines.size(), before + 128);
    EXPECT_EQ(LastLine(), "x... (1999745 bytes more)");
    Run("_ALERT(string.rep('y', 100000))");
    EXPECT_EQ(LastLine(), std::string(16384, 'y') + "... (83616 bytes more)");
}

// Finalisers keep what scripts expect of them: they run, see their object, and their errors reach
// the call that collected.
TEST_F(HostLimits, GuardedFinalisersStillRunAndReportTheirErrors)
{
    // Full collections of the whole state, which a busy machine can slow past a short budget.
    host.SetTimeBudget(kScriptTimeBudgetMs);
    EXPECT_EQ(Output("local p = newproxy(true) local mt = getmetatable(p)\n"
                     "mt.__gc = function(o) Seen = (o == nil) and 'nil' or type(o) end\n"
                     "mt.__tostring = function() return 'proxy' end\n"
                     "print(tostring(p), getmetatable(p) == mt, getmetatable(mt))\n"
                     "p = nil collectgarbage() print(Seen)"),
        "proxy\ttrue\tfalse\nuserdata");
    const std::string failed
        = Output("debug.setmetatable(newproxy(), { __gc = function() error('in gc') end }) collectgarbage()");
    EXPECT_EQ(failed.substr(failed.size() < 9 ? 0 : failed.size() - 9), ":1: in gc") << failed;
    ExpectTheNextCallWorks();
}

TEST(HostClose, AFinaliserThatLoopsWhileTheHostClosesIsStopped)
{
    CapturedLines captured;
    {
        QV_LuaContext host;
        host.SetTimeBudget(kTestBudgetMs);
        ASSERT_EQ(luaL_dostring(host.fState,
                      "Kept = newproxy(true) getmetatable(Kept).__gc = function() while true do end end"),
            0);
    }
    ASSERT_FALSE(captured.lines.empty());
    EXPECT_EQ(captured.lines.back().text.rfind("__gc: stopped, it ran longer than 0.15 seconds", 0), 0u)
        << captured.lines.back().text;
}

TEST_F(HostLimits, TheBudgetsHookCannotBeTakenAway)
{
    Run("T = { Run = function() debug.sethook() while true do end end }");
    bool result = true;
    EXPECT_EQ(CallRun(result), kScriptWrongResult);
    EXPECT_NE(LastLine().find("debug.sethook is not available"), std::string::npos) << LastLine();
    ExpectTheNextCallWorks();
}

TEST_F(HostLimits, LoadingAFileAndLookingUpAMemberAreStoppedToo)
{
    const std::string path = ::testing::TempDir() + "endless_utility.lua";
    std::ofstream(path) << "local n = 0\nwhile true do n = n + 1 end\n";
    EXPECT_EQ(host.DoFile(path.c_str()), kScriptFailed);
    EXPECT_EQ(LastLine().rfind(path + ": stopped, it ran longer than 0.15 seconds at ", 0), 0u) << LastLine();
    EXPECT_NE(LastLine().find("endless_utility.lua:2"), std::string::npos) << LastLine();
    std::remove(path.c_str());

    Run("Slow = setmetatable({}, { __index = function() while true do end end })");
    EXPECT_EQ(host.BeginScriptCall("Slow", "Run"), kScriptMissing);
    EXPECT_EQ(LastLine().rfind("Slow:Run: stopped", 0), 0u) << LastLine();
    ExpectTheNextCallWorks();
}

// A native function standing for a modal window: the user takes longer than the budget.
int WaitForTheUser(lua_State*)
{
    QV_ModalWaitScope waiting;
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * kTestBudgetMs));
    return 0;
}

TEST_F(HostLimits, TimeInAModalWindowIsNotTheScripts)
{
    lua_register(host.fState, "wait_for_user", WaitForTheUser);
    Run("T = { Run = function() wait_for_user() for i = 1, 1000 do end return true end }");
    bool result = false;
    EXPECT_EQ(CallRun(result), kScriptOK);
    EXPECT_TRUE(result);
    EXPECT_FALSE(host.LastCallStopped());
}

TEST_F(HostLimits, ARunawayAllocationGetsNotEnoughMemoryAndTheMemoryComesBack)
{
    // The ceiling, not the clock, stops these, however slow the machine.
    host.SetTimeBudget(kScriptTimeBudgetMs * 12);
    host.SetMemoryLimit(size_t(8) << 20);
    const char* bodies[] = {
        "local t = {} local i = 0 while true do i = i + 1 t[i] = string.rep('x', 1000) .. i end",
        "local s = string.rep('x', 64 * 1024 * 1024)",
        "local s = 'x' while true do s = s .. s end",
        // Refused before anything is copied, however many times the one string is named.
        "local long, t = string.rep('x', 1024 * 1024), {} for i = 1, 5000 do t[i] = long end table.concat(t)",
    };
    for (const char* body : bodies) {
        const std::string code = std::string("T = { Run = function()\n") + body + "\nend }";
        Run(code.c_str());
        bool result = true;
        EXPECT_EQ(CallRun(result), kScriptWrongResult) << body;
        EXPECT_EQ(LastLine(), "T:Run: stopped, not enough memory") << body;
        EXPECT_LT(lua_gc(host.fState, LUA_GCCOUNT, 0), 4 * 1024) << body;
        ExpectTheNextCallWorks();
    }
    // The seeds' utility script that holds on to ever more.
    const std::string hog = std::string(CELVANE_FUZZ_SEEDS) + "/scripts/endless_allocation.lua";
    EXPECT_EQ(host.DoFile(hog.c_str()), kScriptFailed);
    EXPECT_EQ(LastLine(), hog + ": stopped, not enough memory");
    ExpectTheNextCallWorks();

    // A script that catches the error goes on within the ceiling.
    Run("T = { Run = function()\n"
        "  local ok, message = pcall(function() return string.rep('x', 64 * 1024 * 1024) end)\n"
        "  Caught = message return true end }");
    bool result = false;
    EXPECT_EQ(CallRun(result), kScriptOK);
    Run("print(Caught)");
    EXPECT_EQ(LastLine(), "not enough memory");
}

TEST_F(HostLimits, TheCollectorStepsOnlyWhenItsThresholdIsReached)
{
    // A stopped collector has an unreachable threshold: the host's steps leave the garbage.
    Run("collectgarbage('stop') for i = 1, 20000 do local v = QV.Vector3() end");
    const int held = lua_gc(host.fState, LUA_GCCOUNT, 0);
    for (int i = 0; i < 2000; i++)
        host.CollectGarbageStep();
    EXPECT_GE(lua_gc(host.fState, LUA_GCCOUNT, 0), held);
    // Restarted, the threshold is the count itself: callbacks that allocate a little, each
    // followed by a step, free the garbage.
    Run("collectgarbage('restart') Small = { Run = function() local t = {} for i = 1, 64 do t[i] = i end end }");
    for (int i = 0; i < 50000 && lua_gc(host.fState, LUA_GCCOUNT, 0) >= held; i++) {
        ASSERT_EQ(host.BeginScriptCall("Small", "Run"), kScriptOK);
        host.CallScript();
        host.CollectGarbageStep();
    }
    EXPECT_LT(lua_gc(host.fState, LUA_GCCOUNT, 0), held);
    // Once the threshold is behind the count again, steps make no garbage of their own.
    const int settled = lua_gc(host.fState, LUA_GCCOUNT, 0);
    for (int i = 0; i < 2000; i++)
        host.CollectGarbageStep();
    EXPECT_LE(lua_gc(host.fState, LUA_GCCOUNT, 0), settled);
}

} // namespace
