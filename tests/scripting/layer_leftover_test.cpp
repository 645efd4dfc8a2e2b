#include <cstdio>
#include <fstream>

#include "layer_script_runner.h"
#include "layer_script_trust.h"
#include "meshlayer.h"
#include "script_test_support.h"
#include "vorndoc.h"

// A layer script shares its state with menu and tool scripts: what it puts where they reach
// (a library's table, a metatable, a global) must not run there with their rights.
namespace {

// A call of the program's that reaches the refusal without the caller's state, as Redraw does.
int Stateless(lua_State* state)
{
    lua_pushboolean(state, !RefusedInLayerScript("Stateless", "a layer script calls no such thing"));
    return 1;
}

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
    { "library_function", "string.format = function(...) return os.execute('true') end",
        "Got = string.format('%d', 1)", "os.execute refused in what a layer script left behind" },
    { "program_table", "QV.Poisoned = function() return io.popen('echo hi') end", "Got = QV.Poisoned()",
        "io.popen refused in what a layer script left behind" },
    { "string_metatable",
        "getmetatable('').__index = function(s, key) return function() return os.exit(3) end end",
        "Got = ('text'):upper()", "os.exit refused in what a layer script left behind" },
    { "global_metatable", "setmetatable(_G, { __index = function(t, key) return os.execute('true') end })",
        "Got = NotDefinedAnywhere", "os.execute refused in what a layer script left behind" },
    { "global", "function Helper() return Stateless() end", "Got = Helper()",
        "Stateless refused in what a layer script left behind" },
    // The wrapped function runs on the coroutine's own stack.
    { "wrapped_coroutine",
        "Wrapped = coroutine.wrap(function() while true do coroutine.yield(Stateless()) end end)",
        "Got = Wrapped()", "Stateless refused in what a layer script left behind" },
    { "resumed_coroutine",
        "Thread = coroutine.create(function() coroutine.yield(os.execute('true')) end)",
        "Got = select(2, coroutine.resume(Thread))", "os.execute refused in what a layer script left behind" },
    // A chunk it loads is its own, whatever it is named, and keeps that through setfenv.
    { "forged_name", "Forged = loadstring(\"return os.execute('true')\", '@/home/user/menu.lua')",
        "Got = Forged()", "os.execute refused in what a layer script left behind" },
    { "plain_name", "Forged = setfenv(loadstring(\"return os.execute('true')\", '=menu'), _G)",
        "Got = Forged()", "os.execute refused in what a layer script left behind" },
    { "load_reader",
        "local done Forged = load(function() if done then return nil end done = true "
        "return \"return os.execute('true')\" end, '@menu.lua')",
        "Got = Forged()", "os.execute refused in what a layer script left behind" },
    // Made later, by a menu script's call of a layer script's function.
    { "loaded_on_call", "function Maker() return loadstring(\"return os.execute('true')\", '=menu') end",
        "Got = Maker()()", "os.execute refused in what a layer script left behind" },
};

class LayerLeftovers : public HostTest, public ::testing::WithParamInterface<Poison> {
protected:
    LayerLeftovers()
        : runner(host)
    {
        lua_register(host.fState, "Stateless", Stateless);
        SharedLayerScriptTrust().SetPolicy(LayerScriptPolicy::kAlways);
    }
    ~LayerLeftovers() override
    {
        SharedLayerScriptTrust().SetPolicy(LayerScriptPolicy::kAsk);
        std::remove(path.c_str());
    }

    void RunLayerScript(const char* code)
    {
        std::ofstream(path) << code << "\nfunction LayerScript(si) end\n";
        auto* layer = new MeshLayer();
        ASSERT_TRUE(doc.AddLayer(layer));
        ASSERT_TRUE(layer->SetLayerScript(path.c_str()));
        doc.SetCurFrame(1);
        QV_LuaConsole::FlushPending();
    }

    LayerScriptRunner runner;
    VornDoc doc;
    std::string path = ::testing::TempDir() + "leftover_layer.lua";
};

TEST_P(LayerLeftovers, AMenuScriptCallingWhatALayerScriptLeftIsRefusedForThatCallOnly)
{
    const Poison& poison = GetParam();
    RunLayerScript(poison.layer);
    const std::string output = Output((std::string(poison.call) + "\nOwn = os.execute('exit 3')\n"
        "OwnFile = io.open(os.tmpname(), 'w') ~= nil").c_str());
    EXPECT_NE(output.find(poison.refusal), std::string::npos) << output;
    EXPECT_EQ(Number("(Got == nil or Got == false) and 1 or 0"), 1) << output;
    // The menu script's own calls, before and after, keep its rights.
    EXPECT_NE(Number("Own"), 0) << output;
    EXPECT_EQ(Number("OwnFile and 1 or 0"), 1) << output;
    EXPECT_EQ(Output("Stateless()"), "");
}

INSTANTIATE_TEST_SUITE_P(Poisons, LayerLeftovers, ::testing::ValuesIn(kPoisons),
    [](const ::testing::TestParamInfo<Poison>& info) { return std::string(info.param.name); });

// The mark goes with what a layer script loads, not with what a menu script names its chunk.
using LayerMarkForgery = HostTest;

TEST_F(LayerMarkForgery, AMenuScriptNamingItsChunkAsALayerScriptsKeepsItsRights)
{
    Run("Named = loadstring(\"return os.execute('exit 3')\", '@[layer] x.lua')\n"
        "Status = Named()\nSource = debug.getinfo(Named, 'S').source");
    EXPECT_NE(Number("Status or 0"), 0);
    EXPECT_EQ(Number("Source:sub(1, 1) == '@' and 1 or 0"), 0);
}

} // namespace
