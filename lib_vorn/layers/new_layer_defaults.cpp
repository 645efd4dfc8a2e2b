/*
 * Sets the starting values of a newly made layer, with line noise scaled to the document height.
 */
#include "new_layer_defaults.h"

#include "grouplayer.h"
#include "meshlayer.h"
#include "vornlayer.h"

void GiveNewLayerDefaults(VornLayer* layer, int32_t kind, int32_t documentHeight)
{
    if (kind == LT_VECTOR) {
        if (auto* vector = dynamic_cast<MeshLayer*>(layer)) {
            // The height must not be zero. At 480 pixels the amplitude is 0.0125 and the scale
            // 0.1.
            vector->fNoiseAmp = 6.0f / float(documentHeight);
            vector->fNoiseScale = 48.0f / float(documentHeight);
        }
    }
    if (layer->IsGroupType())
        static_cast<GroupLayer*>(layer)->Expand(true);
    layer->fShadowOffset.SetValue(0, 1.0f / 30.0f);
    layer->fShadowBlur.SetValue(0, 1.0f / 60.0f);
    layer->fShadingOffset.SetValue(0, 1.0f / 30.0f);
    layer->fShadingBlur.SetValue(0, 1.0f / 15.0f);
}
