#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <set>

class VornDoc;
class VornLayer;

// The layer-script budget of one frame being made: a render job's frame, an editor view's frame.
// Its maker owns it and binds it (LayerScriptFrameScope) while it makes the frame; the layer
// scripts that run meanwhile spend it, and only the maker starts it afresh. A frame made at the
// same time elsewhere, a render thread's beside the editor's, neither spends nor refills it.
// The script host keeps the fields, under fLock.
class LayerScriptFrame {
public:
    LayerScriptFrame() = default;
    LayerScriptFrame(const LayerScriptFrame&) = delete;
    LayerScriptFrame& operator=(const LayerScriptFrame&) = delete;

    // A new frame is being made: the layer scripts that run for it from now on share a fresh
    // budget.
    void Start();

    std::mutex fLock;
    // What the frame's layer scripts spent; the layer whose script made the last step, and what
    // its steps spent since it became it.
    int64_t fSpentNanos = 0;
    const VornLayer* fLayer = nullptr;
    int64_t fLayerSpent = 0;
    // When its last step ended; the layers skipped for want of budget, each named once.
    std::chrono::steady_clock::time_point fLastEnd {};
    std::set<const VornLayer*> fSkipped;
    // Whether a maker announces its frames; a thread's own frame ends after a quiet while instead.
    bool fAnnounced = true;
    // The script host whose scripts spent it (its serial): what another one's spent is not
    // counted.
    uint64_t fSpentUnder = 0;
};

// Binds the frame to the layer scripts that run on this thread for the scope's life; the frame
// bound before comes back when it ends.
class LayerScriptFrameScope {
public:
    explicit LayerScriptFrameScope(LayerScriptFrame& frame);
    ~LayerScriptFrameScope();
    LayerScriptFrameScope(const LayerScriptFrameScope&) = delete;
    LayerScriptFrameScope& operator=(const LayerScriptFrameScope&) = delete;

private:
    LayerScriptFrame* fOuter;
};

// The frame the layer scripts that run on this thread now spend: the one bound last, or, outside
// any frame's making (a frame set from the timeline), this thread's own.
LayerScriptFrame& CurrentLayerScriptFrame();

// The script host as layer scripts see it: the application's Lua state, where a layer's script
// file is run once and its LayerScript function is then called at every frame change and
// redraw. The script host installs itself when it starts; without one, layer scripts do
// nothing.
//
// A layer script runs while its frame is being made. All the layer scripts of one frame share
// that frame's time budget (LayerScriptFrame); a layer script never runs inside another, so
// nothing a script does can make its own frame again.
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

    // Whether the layer's script may load or run now: false once the budget of the frame being
    // made on this thread is spent (the layer is skipped for this frame) or once the script was
    // stopped for another layer.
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
};

// Null: no host. The host is not owned.
void SetLayerScriptHost(LayerScriptHost* host);
LayerScriptHost* GetLayerScriptHost();

// The frame being made on this thread starts (CurrentLayerScriptFrame): a fresh budget. Refused
// inside a layer script, which never starts its own frame again.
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
