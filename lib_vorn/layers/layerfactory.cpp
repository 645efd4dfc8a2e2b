/*
 * Picks the layer kind for a type code and makes it.
 */
#include "layerfactory.h"

#include "layer_kinds.h"

VornLayer* LayerFactory(int32_t type)
{
    const LayerKind* kind = FindLayerKind(type);
    return (kind ? kind : FindLayerKind(LT_VECTOR))->make();
}
