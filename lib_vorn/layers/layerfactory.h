#pragma once

#include <cstdint>

class VornLayer;

// A new layer of the type code, made by its row in the layer kinds (layer_kinds.cpp); codes
// without a row of their own, 0 included, make a vector layer. Null when memory runs out.
VornLayer* LayerFactory(int32_t type);
