#pragma once

#include <cstdio>
#include <fstream>
#include <string>

#include "layer_script_runner.h"
#include "layer_script_trust.h"
#include "lua_layer_globals.h"
#include "meshlayer.h"
#include "script_test_support.h"
#include "vorndoc.h"

// A call of the program's that layer code is refused, as Redraw is.
inline int ProgramCall(lua_State* state)
{
    lua_pushboolean(state, !RefusedInLayerScript(state, "ProgramCall", "a layer script calls no such thing"));
    return 1;
}

// A document whose layer runs a layer script on the host, its calls allowed.
class LayerScriptFixture : public HostTest {
protected:
    LayerScriptFixture()
        : runner(host)
    {
        lua_register(host.fState, "ProgramCall", ProgramCall);
        SharedLayerScriptTrust().SetPolicy(LayerScriptPolicy::kAlways);
    }
    ~LayerScriptFixture() override
    {
        SharedLayerScriptTrust().SetPolicy(LayerScriptPolicy::kAsk);
        std::remove(path.c_str());
    }

    void RunLayerScript(const char* code)
    {
        std::ofstream(path) << code
                            << (std::string(code).find("function LayerScript") == std::string::npos
                                       ? "\nfunction LayerScript(si) end\n"
                                       : "\n");
        auto* layer = new MeshLayer();
        ASSERT_TRUE(doc.AddLayer(layer));
        ASSERT_TRUE(layer->SetLayerScript(path.c_str()));
        doc.SetCurFrame(1);
        QV_LuaConsole::FlushPending();
        // The layer scripts' globals, where the tests read them as Layer.
        PushLayerGlobals(host.fState);
        lua_setglobal(host.fState, "Layer");
    }

    // The layer's script runs again, as it does for every frame drawn.
    void DrawFrame(int frame)
    {
        doc.SetCurFrame(frame);
        QV_LuaConsole::FlushPending();
    }

    LayerScriptRunner runner;
    VornDoc doc;
    std::string path = ::testing::TempDir() + "leftover_layer.lua";
};
