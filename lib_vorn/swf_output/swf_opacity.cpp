/*
 * Multiplies clamped opacities up the parent chain: 0.5 inside 0.5 gives 0.25.
 */
#include "swf_opacity.h"

#include <algorithm>

#include "grouplayer.h"

float SwfOpacity(const VornLayer& layer)
{
    float opacity = 1;
    for (const VornLayer* at = &layer; at; at = at->Parent())
        opacity *= std::clamp(float(at->fAlpha.value), 0.0f, 1.0f);
    return opacity;
}
