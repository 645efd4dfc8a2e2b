/*
 * Answers from a layer's flags and its kind's table row whether a pass or the final render draws
 * it, keeping no state.
 */
#include "draw_modes.h"

#include "layer_kinds.h"
#include "vornlayer.h"

bool LeftOutOfOutput(VornLayer* layer)
{
    if (layer->IsEditOnly())
        return true;
    const LayerKind* kind = FindLayerKind(layer->LayerType());
    // A type without a table row is not left out.
    return kind && !kind->rendered;
}

bool ShownInPass(VornLayer* layer, int32_t mode, bool isCurrent)
{
    if (!layer->fVisible)
        return false;
    if (IsOutputPass(mode))
        return !LeftOutOfOutput(layer);
    return !layer->IsRenderOnly() || isCurrent;
}

bool RenderedNow(VornLayer* layer)
{
    return layer->fVisible && layer->fVisibility.value && !LeftOutOfOutput(layer);
}
