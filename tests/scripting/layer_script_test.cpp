#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>

#include "tolua++.h"

#include "layer_script_runner.h"
#include "layer_script_trust.h"
#include "lua_layer_globals.h"
#include "meshlayer.h"
#include "script_interface.h"
#include "script_test_support.h"
#include "vorndoc.h"

namespace {

struct Seen {
    VornLayer* layer = nullptr;
    int32_t layerFrame = 0;
    int calls = 0;
};
Seen gSeen;

// Lets a layer script report the record it was given.
int Probe(lua_State* state)
{
    auto* record = static_cast<ScriptInterface*>(tolua_tousertype(state, 1, nullptr));
    if (record) {
        gSeen.layer = record->fLayer;
        gSeen.layerFrame = record->fLayerFrame;
    }
    gSeen.calls++;
    return 0;
}

class LayerScripts : public HostTest {
protected:
    LayerScripts()
        : runner(host)
    {
        lua_register(host.fState, "probe", Probe);
        // What layer scripts set is in their own globals: the tests read it through the shared
        // globals, as though it were there.
        PushLayerGlobals(host.fState);
        lua_setglobal(host.fState, "LayerGlobals");
        Run("setmetatable(_G, { __index = function(_, key) return rawget(LayerGlobals, key) end })");
        gSeen = Seen();
        SharedLayerScriptTrust().SetPolicy(LayerScriptPolicy::kAlways);
    }
    ~LayerScripts() override
    {
        SharedLayerScriptTrust().SetPolicy(LayerScriptPolicy::kAsk);
        for (const std::string& path : files)
            std::remove(path.c_str());
    }

    std::string Script(const char* name, const char* code)
    {
        std::string path = ::testing::TempDir() + name;
        std::ofstream(path) << code;
        files.push_back(path);
        return path;
    }

    MeshLayer* AddLayer(const std::string& script)
    {
        auto* layer = new MeshLayer();
        EXPECT_TRUE(doc.AddLayer(layer));
        EXPECT_TRUE(layer->SetLayerScript(script.c_str()));
        return layer;
    }

    LayerScriptRunner runner;
    VornDoc doc;
    std::vector<std::string> files;
};

TEST_F(LayerScripts, LayersSharingAFileBindTheirOwnFunction)
{
    const std::string path = Script("shared_layer.lua",
        "Loads = (Loads or 0) + 1\n"
        "local mine = Loads\n"
        "function LayerScript(si) Last = mine; probe(si) end");
    MeshLayer* first = AddLayer(path);
    MeshLayer* second = AddLayer(path);
    first->RunLayerScript();
    second->RunLayerScript();
    first->RunLayerScript();
    EXPECT_EQ(Number("Loads"), 2);
    EXPECT_EQ(Number("Last"), 1);
    second->RunLayerScript();
    EXPECT_EQ(Number("Last"), 2);
    EXPECT_NE(first->fLayerScriptFunction, second->fLayerScriptFunction);
    EXPECT_EQ(first->fLayerScriptFunction.Left(3), "LS_");
    EXPECT_EQ(gSeen.layer, second);
}

TEST_F(LayerScripts, AFailingScriptIsNotTriedAgain)
{
    const std::string broken = Script("broken_layer.lua", "Tries = (Tries or 0) + 1; error('no')");
    const std::string silent = Script("silent_layer.lua", "Tries = (Tries or 0) + 1");
    MeshLayer* layer = AddLayer(broken);
    MeshLayer* without = AddLayer(silent);
    for (int i = 0; i < 3; i++) {
        layer->RunLayerScript();
        without->RunLayerScript();
    }
    EXPECT_EQ(Number("Tries"), 2);
    EXPECT_TRUE(layer->fLayerScriptFunction.IsEmpty());
    EXPECT_TRUE(without->fLayerScriptFunction.IsEmpty());
    EXPECT_EQ(gSeen.calls, 0);
}

TEST_F(LayerScripts, AStoppedScriptIsNotCalledAtTheNextRedraw)
{
    host.SetTimeBudget(100);
    const std::string path = Script("endless_layer.lua",
        "function LayerScript(si)\n  Calls = (Calls or 0) + 1\n  while true do end\nend");
    MeshLayer* layer = AddLayer(path);
    const size_t before = captured.lines.size();
    layer->RunLayerScript();
    layer->RunLayerScript();
    EXPECT_EQ(Number("Calls"), 1);
    ASSERT_EQ(captured.lines.size(), before + 1);
    EXPECT_NE(captured.lines.back().text.find(": stopped, it ran longer than 0.1 seconds at "), std::string::npos);
    EXPECT_NE(captured.lines.back().text.find("endless_layer.lua:3"), std::string::npos)
        << captured.lines.back().text;
    EXPECT_TRUE(layer->fLayerScriptFunction.IsEmpty());
}

// Six layers naming one looping script, and three more naming scripts of their own that loop:
// the frame's layer scripts share one budget, the script stopped once is not run again for any
// layer, and the layers skipped for the frame are named once each.
TEST_F(LayerScripts, TheLayerScriptsOfAFrameShareOneBudget)
{
    host.SetTimeBudget(200);
    const std::string loop = Script("loop_layer.lua", "function LayerScript(si)\n  Calls = (Calls or 0) + 1\n  while true do end\nend");
    std::vector<MeshLayer*> layers;
    for (int i = 0; i < 6; i++)
        layers.push_back(AddLayer(loop));
    for (int i = 0; i < 3; i++) {
        const std::string own = Script(("own_loop_" + std::to_string(i) + ".lua").c_str(),
            "function LayerScript(si)\n  Own = (Own or 0) + 1\n  while true do end\nend");
        layers.push_back(AddLayer(own));
    }
    const size_t before = captured.lines.size();
    doc.SetCurFrame(1);
    QV_LuaConsole::FlushPending();
    EXPECT_EQ(Number("Calls"), 1);
    EXPECT_EQ(Number("Own or 0"), 0);
    std::string lines;
    for (size_t i = before; i < captured.lines.size(); i++)
        lines += captured.lines[i].text + "\n";
    EXPECT_NE(lines.find("loop_layer.lua: stopped, it ran longer than 0.2 seconds"), std::string::npos) << lines;
    size_t skipped = 0;
    for (size_t at = lines.find("skipped at frame 1: the layer scripts of this frame ran longer than 0.2 seconds");
         at != std::string::npos; at = lines.find("skipped at frame 1", at + 1))
        skipped++;
    EXPECT_EQ(skipped, 3u) << lines;
    EXPECT_EQ(captured.lines.size(), before + 4) << lines;
    // The next frame has a budget of its own: the first script of its own runs out of it; the
    // shared one is not run again.
    doc.SetCurFrame(2);
    EXPECT_EQ(Number("Calls"), 1);
    EXPECT_EQ(Number("Own"), 1);
}

// An editor view's frame and a render thread's, made at once, each with a budget of its own: a
// script that spends one frame's budget leaves the other's whole, and starting a new frame in
// one does not refill the other.
TEST_F(LayerScripts, EachFrameBeingMadeKeepsABudgetOfItsOwn)
{
    host.SetTimeBudget(200);
    const char* spend = "function LayerScript(si)\n  Spent = (Spent or 0) + 1\n  while true do end\nend";
    MeshLayer* editorSpender = AddLayer(Script("editor_spending_layer.lua", spend));
    MeshLayer* renderSpender = AddLayer(Script("render_spending_layer.lua", spend));
    MeshLayer* quick = AddLayer(Script("quick_layer.lua", "function LayerScript(si) Quick = (Quick or 0) + 1 end"));
    LayerScriptFrame editor;
    LayerScriptFrame render;
    const auto rendering = [&render](const std::function<void()>& step) {
        std::thread renderer([&] {
            const LayerScriptFrameScope bound(render);
            step();
        });
        renderer.join();
    };
    const LayerScriptFrameScope editing(editor);

    LayerScriptFrameStarts();
    editorSpender->RunLayerScript();
    EXPECT_EQ(Number("Spent"), 1);
    rendering([&] {
        LayerScriptFrameStarts();
        quick->RunLayerScript();
    });
    EXPECT_EQ(Number("Quick or 0"), 1) << "the render's frame stopped by the editor's spending";
    quick->RunLayerScript();
    EXPECT_EQ(Number("Quick"), 1) << "the editor's frame refilled by the render's start";
    LayerScriptFrameStarts();
    quick->RunLayerScript();
    EXPECT_EQ(Number("Quick"), 2);

    rendering([&] { renderSpender->RunLayerScript(); });
    EXPECT_EQ(Number("Spent"), 2);
    quick->RunLayerScript();
    EXPECT_EQ(Number("Quick"), 3) << "the editor's frame stopped by the render's spending";
    LayerScriptFrameStarts();
    rendering([&] { quick->RunLayerScript(); });
    EXPECT_EQ(Number("Quick"), 3) << "the render's frame refilled by the editor's start";
    rendering([&] {
        LayerScriptFrameStarts();
        quick->RunLayerScript();
    });
    EXPECT_EQ(Number("Quick"), 4);
    // The render thread's lines are shown here, not in a later test.
    QV_LuaConsole::FlushPending();
}

// A script that fails at every call, on eight layers over twenty frames: one console line.
TEST_F(LayerScripts, AFailingScriptSaysSoOnceUntilItChanges)
{
    const std::string path = Script("failing_layer.lua", "function LayerScript(si) error('broken') end");
    for (int i = 0; i < 8; i++)
        AddLayer(path);
    const size_t before = captured.lines.size();
    for (int frame = 0; frame < 20; frame++)
        doc.SetCurFrame(frame);
    QV_LuaConsole::FlushPending();
    ASSERT_EQ(captured.lines.size(), before + 1);
    EXPECT_NE(captured.lines.back().text.find("failing_layer.lua:1:"), std::string::npos) << captured.lines.back().text;
}

TEST_F(LayerScripts, TheRecordNamesTheScriptsLayerAndTheSelectedLayersFrame)
{
    const std::string path = Script("probe_layer.lua", "function LayerScript(si) probe(si) end");
    MeshLayer* scripted = AddLayer(path);
    auto* selected = new MeshLayer();
    ASSERT_TRUE(doc.AddLayer(selected));
    selected->SetTimingOffset(7);
    scripted->SetTimingOffset(100);
    doc.SetSelLayer(selected);
    doc.SetCurFrame(3);
    gSeen = Seen();
    scripted->RunLayerScript();
    EXPECT_EQ(gSeen.calls, 1);
    EXPECT_EQ(gSeen.layer, scripted);
    EXPECT_EQ(gSeen.layerFrame, 10);
}

TEST_F(LayerScripts, AKeptRecordIsEmptiedAfterTheCall)
{
    const std::string path = Script("keeping_layer.lua", "function LayerScript(si) Kept = si end");
    AddLayer(path)->RunLayerScript();
    lua_getglobal(host.fState, "Kept");
    ASSERT_EQ(lua_type(host.fState, -1), LUA_TUSERDATA);
    EXPECT_EQ(*static_cast<void**>(lua_touserdata(host.fState, -1)), nullptr);
    lua_pop(host.fState, 1);
}

TEST_F(LayerScripts, ARenderingThreadWaitsForInterfaceCalls)
{
    const std::string path = Script("counting_layer.lua",
        "function LayerScript(si) Count = (Count or 0) + 1; local v = QV.Vector2(); print('layer') end");
    MeshLayer* layer = AddLayer(path);
    Run("Tool = { Move = function(self, n) local t = {} for i = 1, 50 do t[i] = QV.Point() end Moves = "
        "(Moves or 0) + 1 end }");
    std::atomic<bool> done { false };
    std::thread renderer([&] {
        for (int i = 0; i < 300; i++)
            layer->RunLayerScript();
        done = true;
    });
    int moves = 0;
    while (!done || moves < 300) {
        if (host.BeginScriptCall("Tool", "Move") == 0) {
            host.PushNumber(moves);
            host.CallScript();
            host.CollectGarbageStep();
        }
        moves++;
    }
    renderer.join();
    QV_LuaConsole::FlushPending();
    EXPECT_EQ(Number("Count"), 300);
    EXPECT_EQ(Number("Moves"), moves);
    int layerLines = 0;
    for (const CapturedLine& line : captured.lines)
        layerLines += line.text == "layer";
    EXPECT_EQ(layerLines, 300);
}

} // namespace

// A script its document may not run is not loaded, and the console says so once, whatever the
// number of layers and frames that meet it.
TEST_F(LayerScripts, AHeldScriptIsSaidOnceAndNotLoaded)
{
    SharedLayerScriptTrust().SetPolicy(LayerScriptPolicy::kNever);
    const std::string path = Script("held_layer.lua", "Held = true\nfunction LayerScript(si) probe(si) end");
    for (int i = 0; i < 4; i++)
        AddLayer(path);
    const size_t before = captured.lines.size();
    for (int frame = 0; frame < 10; frame++)
        doc.SetCurFrame(frame);
    QV_LuaConsole::FlushPending();
    EXPECT_EQ(Number("Held and 1 or 0"), 0);
    EXPECT_EQ(gSeen.calls, 0);
    ASSERT_EQ(captured.lines.size(), before + 1);
    EXPECT_EQ(captured.lines.back().text, HeldScriptLine(path.c_str()));
    // Under "never" no allowing is promised.
    EXPECT_EQ(captured.lines.back().text.find("allowed"), std::string::npos) << captured.lines.back().text;
}

// The text that runs is the text judged: a script file changed after its layer was allowed to
// run and before the host read it runs nothing of the new text, and loads once that is allowed.
TEST_F(LayerScripts, AFileChangedAfterTheAskingRunsNothingOfTheNewText)
{
    SharedLayerScriptTrust().SetPolicy(LayerScriptPolicy::kAsk);
    const std::string path = Script("swapped_layer.lua", "Swapped = 1\nfunction LayerScript(si) probe(si) end");
    MeshLayer* layer = AddLayer(path);
    ASSERT_TRUE(SharedLayerScriptTrust().Allow("", { path }));
    ASSERT_TRUE(LayerScriptMayRun(layer));
    std::ofstream(path) << "Swapped = 2\nfunction LayerScript(si) probe(si) end";
    {
        const LayerScriptRunning running(layer);
        EXPECT_NE(runner.DoFile(path.c_str()), 0);
    }
    EXPECT_EQ(Number("Swapped or 0"), 0);
    EXPECT_FALSE(layer->fLayerScriptLoaded);
    doc.SetCurFrame(1);
    EXPECT_EQ(Number("Swapped or 0"), 0) << "held until allowed as it is now";
    EXPECT_EQ(gSeen.calls, 0);

    ASSERT_TRUE(SharedLayerScriptTrust().Allow("", { path }));
    doc.SetCurFrame(2);
    EXPECT_EQ(Number("Swapped or 0"), 2);
    EXPECT_EQ(gSeen.calls, 1);
}

// What an allowed script loads (dofile, loadfile, require) is covered by its allowance as it was
// when first loaded: changed later, it is not run, the document's scripts ask again, and it runs
// once they are allowed again.
TEST_F(LayerScripts, AHelperChangedAfterTheAllowingAsksAgain)
{
    SharedLayerScriptTrust().SetPolicy(LayerScriptPolicy::kAsk);
    const std::string helper = Script("allowed_helper.lua", "Helped = 1");
    const std::string path = Script("helped_layer.lua",
        ("function LayerScript(si) local ok, e = pcall(dofile, '" + helper
            + "') Last = ok and 'ran' or e probe(si) end")
            .c_str());
    AddLayer(path);
    ASSERT_TRUE(SharedLayerScriptTrust().Allow("", { path }));
    doc.SetCurFrame(1);
    EXPECT_EQ(Number("Helped or 0"), 1);
    EXPECT_TRUE(HeldLayerScripts(&doc).empty());

    std::ofstream(helper) << "Helped = 2";
    doc.SetCurFrame(2);
    EXPECT_EQ(Number("Helped or 0"), 1) << "the changed helper is not run";
    lua_getglobal(host.fState, "Last");
    const std::string last = lua_isstring(host.fState, -1) ? lua_tostring(host.fState, -1) : "";
    lua_pop(host.fState, 1);
    EXPECT_NE(last.find("allowed_helper.lua changed since the document's scripts were allowed"), std::string::npos)
        << last;
    const std::vector<std::string> held = HeldLayerScripts(&doc);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_NE(held[0].find("allowed_helper.lua"), std::string::npos);

    ASSERT_TRUE(AllowDocumentLayerScripts(&doc));
    doc.SetCurFrame(3);
    EXPECT_EQ(Number("Helped or 0"), 2);
    EXPECT_TRUE(HeldLayerScripts(&doc).empty());
}
