#include "layer_script_host.h"

namespace {

LayerScriptHost* gLayerScriptHost = nullptr;
thread_local VornLayer* tRunningLayer = nullptr;

} // namespace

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
    if (gLayerScriptHost)
        gLayerScriptHost->FrameStarts();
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
