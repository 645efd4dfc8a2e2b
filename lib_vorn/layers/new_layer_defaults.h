#pragma once
#include <cstdint>

class VornLayer;

// What a layer made new in the editor or by a script starts with, before it joins a document
// of that height in pixels: a vector layer's line noise in proportion to the height, a group
// open in the layers panel, and the offsets and blurs of its shadow and shading. The kind is
// the layer code asked for: the plain vector layer the factory gives for an unknown code gets
// no vector defaults.
void GiveNewLayerDefaults(VornLayer* layer, int32_t kind, int32_t documentHeight);
