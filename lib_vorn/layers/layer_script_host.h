#pragma once

#include <cstdint>

class VornDoc;
class VornLayer;

// The script host as layer scripts see it: the application's Lua state, where a layer's script
// file is run once and its LayerScript function is then called at every frame change and
// redraw. The script host installs itself when it starts; without one, layer scripts do
// nothing.
//
// A layer script runs while its frame is being made. All the layer scripts of one frame share
// one time budget; a layer script never runs inside another, so nothing a script does can make
// its own frame again.
class LayerScriptHost {
public:
    virtual ~LayerScriptHost();

    // Loads and runs a script file in the host's state; 0 on success.
    virtual int32_t DoFile(const char* path) = 0;
    // Assigns the global LayerScript to the given global name; non-zero when LayerScript is nil.
    virtual int32_t BindLayerScript(const char* globalName) = 0;
    // Prepares a protected call of the global; non-zero (nothing prepared) when it is not a
    // function.
    virtual int32_t BeginFunctionCall(const char* globalName) = 0;
    // Runs the prepared call with the document's script interface (no view, its layer set to
    // the given layer) as the one argument, errors going to the console; the interface is
    // destroyed afterwards. False when the host stopped the call for running out of time or
    // memory: the layer does not call that script again, so that every redraw does not wait on
    // it anew.
    virtual bool CallScript(VornDoc* doc, VornLayer* layer) = 0;
    // One incremental garbage-collection step when the host's threshold is reached.
    virtual void CollectGarbageStep() = 0;

    // Whether the layer's script may load or run now: false once the frame's budget is spent
    // (the layer is skipped for this frame) or once the script was stopped for another layer.
    virtual bool MayRun(VornLayer* layer)
    {
        (void)layer;
        return true;
    }
    // The layer's script was not run because another layer script was running on this thread.
    virtual void RefusedNested(VornLayer* layer) { (void)layer; }
    // The layer's script is held: its document's scripts may not run (layer_script_trust.h).
    // Called once for each document and script.
    virtual void ScriptHeld(VornLayer* layer) { (void)layer; }
    // A new frame is being made: the layer scripts that run from now on share a fresh budget.
    virtual void FrameStarts() { }
};

// Null: no host. The host is not owned.
void SetLayerScriptHost(LayerScriptHost* host);
LayerScriptHost* GetLayerScriptHost();

// Tells the host, when there is one, that a frame's making starts.
void LayerScriptFrameStarts();

// The layer whose script runs on this thread, or null.
VornLayer* RunningLayerScript();

// Marks the layer's script as running on this thread for the scope's life.
class LayerScriptRunning {
public:
    explicit LayerScriptRunning(VornLayer* layer);
    ~LayerScriptRunning();
    LayerScriptRunning(const LayerScriptRunning&) = delete;
    LayerScriptRunning& operator=(const LayerScriptRunning&) = delete;

private:
    VornLayer* fOuter;
};
