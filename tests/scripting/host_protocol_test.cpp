/*
 * Drives the host side of script calls against a live Lua state. A Begin function looks up the
 * target, Push functions add arguments, and a Call function runs it and may read a result. A Begin
 * that returns kScriptOK is followed by a Call function; one that returns kScriptMissing is
 * followed by neither. The tests compare return codes and captured console lines, and several
 * check that the Lua stack top and fDepth end where they began, on failure as well as success.
 */
#include <cstdio>
#include <fstream>
#include <sys/stat.h>

#include "script_test_support.h"

namespace {

using HostProtocol = HostTest;

TEST_F(HostProtocol, MissingTargetsGiveMinus3AndLeaveTheStack)
{
    // Indexing a number raises in Lua, while indexing a string goes through the string metatable
    // and finds nil, so Number and Text are separate cases. Tool.Field exists but cannot be
    // called.
    Run("Number = 5; Text = 'x'; Tool = { Field = 1 }");
    const int top = lua_gettop(host.fState);
    EXPECT_EQ(host.BeginScriptCall("Number", "Run"), kScriptMissing);
    EXPECT_EQ(host.BeginScriptCall("Text", "Run"), kScriptMissing);
    EXPECT_EQ(host.BeginScriptCall("Nothing", "Run"), kScriptMissing);
    EXPECT_EQ(host.BeginScriptCall("Tool", "Field"), kScriptMissing);
    EXPECT_EQ(host.BeginFunctionCall("Number"), kScriptMissing);
    // No Call function follows a missing target, so the Begin functions must drop whatever they
    // pushed themselves.
    EXPECT_EQ(lua_gettop(host.fState), top);
    EXPECT_EQ(host.fDepth, 0);
}

TEST_F(HostProtocol, LookUpsThatRaiseAreCaught)
{
    // With this __index on _G, reading an undefined global raises instead of giving nil, so the
    // host's own look-ups can fail too.
    Run("setmetatable(_G, { __index = function(t, k) error('undefined global ' .. k, 2) end })\n"
        "Picky = setmetatable({}, { __index = function() error('no such member') end })");
    const int top = lua_gettop(host.fState);
    EXPECT_EQ(host.BeginScriptCall("Missing", "Run"), kScriptMissing);
    EXPECT_NE(captured.lines.back().text.find("undefined global Missing"), std::string::npos);
    EXPECT_EQ(captured.lines.back().color, 0xff000080u);
    EXPECT_EQ(host.BeginScriptCall("Picky", "Run"), kScriptMissing);
    EXPECT_NE(captured.lines.back().text.find("no such member"), std::string::npos);
    EXPECT_EQ(host.BeginFunctionCall("Absent"), kScriptMissing);
    // ScriptName is undefined here, so reading it raises as well; the caller still gets a code,
    // not a Lua error.
    QV_String name;
    EXPECT_EQ(host.GetScriptName(name), kScriptNoGlobal);
    // A layer script's LayerScript is looked for among the layer scripts' own globals only.
    EXPECT_EQ(host.BindLayerScript("LS_1"), kScriptNoGlobal);
    EXPECT_EQ(lua_gettop(host.fState), top);
    EXPECT_EQ(host.fDepth, 0);
}

TEST_F(HostProtocol, MethodsAreFoundThroughMetatables)
{
    Run("Base = { Run = function(self, n) print('ran', self.name, n) end }\n"
        "Tool = setmetatable({ name = 'tool' }, { __index = Base })");
    ASSERT_EQ(host.BeginScriptCall("Tool", "Run"), kScriptOK);
    // The count is already 1 because the table goes in as self; PushNumber then supplies n.
    EXPECT_EQ(host.fArgCount, 1);
    ASSERT_TRUE(host.PushNumber(4));
    host.CallScript();
    EXPECT_EQ(captured.lines.back().text, "ran\ttool\t4");
}

TEST_F(HostProtocol, ResultsOfTheWrongTypeKeepTheOutValue)
{
    Run("T = { Nothing = function() end, Number = function() return 3 end,\n"
        "      False = function() return false end, Twelve = function() return 12 end,\n"
        "      Half = function() return 1.5 end, Fails = function() error('bad') end }");
    struct Case {
        const char* method;
        int32_t code;
        bool value;
    };
    for (const Case& c :
        { Case { "Nothing", kScriptWrongResult, true }, Case { "Number", kScriptWrongResult, true },
            Case { "Fails", kScriptWrongResult, true }, Case { "False", kScriptOK, false } }) {
        // Starting from true tells an untouched value from a written one: only the False row may
        // end as false. The Number row shows that 3 is not taken as true, although Lua treats it
        // so in a condition.
        bool value = true;
        ASSERT_EQ(host.BeginScriptCall("T", c.method), kScriptOK);
        EXPECT_EQ(host.CallScriptBool(value), c.code) << c.method;
        EXPECT_EQ(value, c.value) << c.method;
    }
    // The same string runs through all three calls: "kept" becomes "12", then "1.5", and stays
    // "1.5" when Nothing returns no value.
    QV_String text("kept");
    ASSERT_EQ(host.BeginScriptCall("T", "Twelve"), kScriptOK);
    EXPECT_EQ(host.CallScriptString(text), kScriptOK);
    EXPECT_STREQ(text.CString(), "12");
    ASSERT_EQ(host.BeginScriptCall("T", "Half"), kScriptOK);
    EXPECT_EQ(host.CallScriptString(text), kScriptOK);
    EXPECT_STREQ(text.CString(), "1.5");
    ASSERT_EQ(host.BeginScriptCall("T", "Nothing"), kScriptOK);
    EXPECT_EQ(host.CallScriptString(text), kScriptWrongResult);
    EXPECT_STREQ(text.CString(), "1.5");
    EXPECT_EQ(host.fDepth, 0);
}

TEST_F(HostProtocol, AnErrorInRunPrintsOnceAndTheNextCallbackRuns)
{
    Run("S = { Run = function() error('broken tool') end, IsEnabled = function() return true end }");
    const size_t before = captured.lines.size();
    ASSERT_EQ(host.BeginScriptCall("S", "Run"), kScriptOK);
    host.CallScript();
    ASSERT_EQ(captured.lines.size(), before + 1);
    EXPECT_NE(captured.lines.back().text.find(":1: broken tool"), std::string::npos);
    EXPECT_EQ(captured.lines.back().color, 0xff000080u);
    // Starts false, so the true below can only come from the second call.
    bool enabled = false;
    ASSERT_EQ(host.BeginScriptCall("S", "IsEnabled"), kScriptOK);
    EXPECT_EQ(host.CallScriptBool(enabled), kScriptOK);
    EXPECT_TRUE(enabled);
}

TEST_F(HostProtocol, WithoutAHandlerErrorsAreNotPrinted)
{
    Run("F = function() error('quiet') end");
    // A number cannot serve as the error handler, so the call opens with fHandlerIndex 0 and its
    // error reaches no console line.
    Run("_ALERT = 1");
    const size_t before = captured.lines.size();
    ASSERT_EQ(host.BeginFunctionCall("F"), kScriptOK);
    EXPECT_EQ(host.fHandlerIndex, 0);
    QV_String text("kept");
    EXPECT_EQ(host.CallScriptString(text), kScriptWrongResult);
    EXPECT_STREQ(text.CString(), "kept");
    EXPECT_EQ(captured.lines.size(), before);
}

TEST_F(HostProtocol, FailingFilesPrintTheirErrorAndLeaveTheStack)
{
    const std::string path = ::testing::TempDir() + "broken_script.lua";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // DoFile reads it.
    std::ofstream(path) << "return 1, 2, 3 +";
    const int top = lua_gettop(host.fState);
    // Repeated so that even one stack slot left per failure would add up to 1000.
    for (int i = 0; i < 1000; i++)
        ASSERT_EQ(host.DoFile(path.c_str()), kScriptFailed);
    EXPECT_EQ(lua_gettop(host.fState), top);
    EXPECT_EQ(captured.lines.back().color, 0xff000080u);
    // Text that stops inside a statement is said as a file cut short, at its line.
    EXPECT_EQ(captured.lines.back().text,
        "The script " + path + " could not be loaded: its text stops in the middle of a statement at line 1; the "
                               "file may be cut short.");

    // The three returned values must be discarded by DoFile for the stack top to match.
    std::ofstream(path) << "ScriptName = 'Fine'; return 1, 2, 3";
    EXPECT_EQ(host.DoFile(path.c_str()), kScriptOK);
    EXPECT_EQ(lua_gettop(host.fState), top);
    // mkfifo fails on a name that exists, so the regular file has to go first.
    std::remove(path.c_str());

    // A FIFO named as a script is refused at once, not read until a writer comes.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Opening a FIFO for reading normally blocks until a writer opens it, so without the refusal
    // this test would hang, not fail.
    EXPECT_EQ(host.DoFile(path.c_str()), kScriptFailed);
    EXPECT_EQ(lua_gettop(host.fState), top);
    EXPECT_EQ(captured.lines.back().text, path + " is not a regular file");
    std::remove(path.c_str());
}

TEST_F(HostProtocol, ScriptNameIsAStringOrANumber)
{
    QV_String name("old");
    EXPECT_EQ(host.GetScriptName(name), kScriptNoGlobal);
    // Unlike the CallScript results, a failed look-up here empties the out value.
    EXPECT_STREQ(name.CString(), "");
    Run("ScriptName = 12");
    EXPECT_EQ(host.GetScriptName(name), kScriptOK);
    EXPECT_STREQ(name.CString(), "12");
    Run("ScriptName = {}");
    EXPECT_EQ(host.GetScriptName(name), kScriptNoGlobal);
}

// A native function that nests one more script call, as a modal script dialog does.
int Nest(lua_State* state)
{
    QV_LuaContext* host = QV_LuaContext::FromState(state);
    const double depth = lua_tonumber(state, 1);
    // On a refusal nothing is pushed or called, and Nest returns normally, so the Lua function
    // that called it continues.
    if (host->BeginScriptCall("Nester", "Go") == 0) {
        host->PushNumber(depth + 1);
        host->CallScript();
    }
    return 0;
}

TEST_F(HostProtocol, A65thNestedCallIsRefusedAndTheOuterCallGoesOn)
{
    lua_register(host.fState, "nest", Nest);
    // The test opens call 1 and each Go opens the next through nest. At depth 64 the 65th Begin is
    // refused, so Deepest stays 64. Finished is raised only after nest returns, so 64 shows that
    // every open call ran to its end.
    Run("Deepest = 0\n"
        "Nester = { Go = function(self, depth)\n"
        "  Deepest = math.max(Deepest, depth); nest(depth); Finished = (Finished or 0) + 1 end }");
    const int top = lua_gettop(host.fState);
    ASSERT_EQ(host.BeginScriptCall("Nester", "Go"), kScriptOK);
    host.PushNumber(1);
    host.CallScript();
    EXPECT_EQ(Number("Deepest"), 64);
    EXPECT_EQ(Number("Finished"), 64);
    EXPECT_EQ(lua_gettop(host.fState), top);
    EXPECT_EQ(host.fDepth, 0);
    int refusals = 0;
    for (const CapturedLine& line : captured.lines)
        refusals += line.text.find("nested more than 64") != std::string::npos;
    // Only the deepest call tries to go past the limit, so one line is expected, not one per level
    // unwound.
    EXPECT_EQ(refusals, 1);
}

TEST_F(HostProtocol, ContextsAreFoundByTheirState)
{
    EXPECT_EQ(QV_LuaContext::FromState(host.fState), &host);
    // A second live context shows that the look-up tells states apart.
    QV_LuaContext other;
    EXPECT_EQ(QV_LuaContext::FromState(other.fState), &other);
    // Made without a QV_LuaContext, so there is none to find; the test owns this state and closes
    // it itself.
    lua_State* stray = luaL_newstate();
    EXPECT_EQ(QV_LuaContext::FromState(stray), nullptr);
    lua_close(stray);
}

} // namespace
