/*
 * Holds the process's one script host pointer and, for each thread, the running layer and the
 * bound budget frame. The two scope classes save the previous value and restore it when they end,
 * so they must end in reverse order of their creation.
 */
#include "layer_script_host.h"

namespace {

LayerScriptHost* gLayerScriptHost = nullptr;
thread_local VornLayer* tRunningLayer = nullptr;
thread_local LayerScriptFrame* tBoundFrame = nullptr;

// Where the scripts of a thread making no frame of its own go: no one announces its frames.
struct ThreadOwnFrame : LayerScriptFrame {
    ThreadOwnFrame() { fAnnounced = false; }
};
thread_local ThreadOwnFrame tOwnFrame;

} // namespace

void LayerScriptFrame::Start()
{
    const std::lock_guard<std::mutex> guard(fLock);
    // The time of the last step and the host's serial are not reset here.
    fSpentNanos = 0;
    fLayer = nullptr;
    fLayerSpent = 0;
    fSkipped.clear();
}

LayerScriptFrameScope::LayerScriptFrameScope(LayerScriptFrame& frame)
    : fOuter(tBoundFrame)
{
    tBoundFrame = &frame;
}

LayerScriptFrameScope::~LayerScriptFrameScope()
{
    tBoundFrame = fOuter;
}

LayerScriptFrame& CurrentLayerScriptFrame()
{
    return tBoundFrame ? *tBoundFrame : tOwnFrame;
}

LayerScriptHost::~LayerScriptHost() = default;

void SetLayerScriptHost(LayerScriptHost* host)
{
    gLayerScriptHost = host;
}

LayerScriptHost* GetLayerScriptHost()
{
    return gLayerScriptHost;
}

void LayerScriptFrameStarts()
{
    // Inside a running script the call does nothing, so a script cannot refill the budget it is
    // spending.
    if (!tRunningLayer)
        CurrentLayerScriptFrame().Start();
}

VornLayer* RunningLayerScript()
{
    return tRunningLayer;
}

LayerScriptRunning::LayerScriptRunning(VornLayer* layer)
    : fOuter(tRunningLayer)
{
    tRunningLayer = layer;
}

LayerScriptRunning::~LayerScriptRunning()
{
    tRunningLayer = fOuter;
}
