/*
 * Measures how deep layers stand, upwards through their parents and downwards through their
 * sub-layers, so that a move can be refused before it breaks the nesting limit.
 */
#include "layer_nesting.h"

#include <algorithm>

#include "grouplayer.h"
#include "vornlayer.h"

namespace {

// The levels filled, counted no further than cap (at least 1): the recursion goes no deeper.
int32_t Filled(VornLayer* layer, int32_t cap)
{
    if (cap <= 1 || !layer->IsGroupType())
        return 1;
    auto* group = static_cast<GroupLayer*>(layer);
    int32_t deepest = 0;
    // The loop ends once a sub-layer reaches the cap, as no other can raise the result.
    for (int32_t i = 0; i < group->CountLayers() && deepest < cap - 1; i++)
        deepest = std::max(deepest, Filled(group->Layer(i), cap - 1));
    return 1 + deepest;
}

} // namespace

int32_t LayerLevel(const VornLayer* layer)
{
    int32_t level = 1;
    for (const GroupLayer* parent = layer->Parent(); parent; parent = parent->Parent())
        level++;
    return level;
}

int32_t LevelsFilled(VornLayer* layer)
{
    return Filled(layer, kMaxLayerNesting + 1);
}

bool NestsWithin(VornLayer* layer, const GroupLayer* destination)
{
    const int32_t above = destination ? LayerLevel(destination) : 0;
    // A group holding one plain layer fills 2 levels: under a group at level 254 it reaches 256
    // and fits, under one at 255 it does not.
    return above + LevelsFilled(layer) <= kMaxLayerNesting;
}

std::string TooDeepWords()
{
    return "groups would nest more than " + std::to_string(kMaxLayerNesting)
        + " levels deep, and a file holding them would not open again";
}
