#pragma once

#include <cstdint>
#include <string>

#include "layer_nesting_limit.h"

class GroupLayer;
class VornLayer;

// The level the layer stands at: 1 for one of the document's own layers, one more for each
// group over it.
int32_t LayerLevel(const VornLayer* layer);

// How many levels the layer fills with everything under it: 1, and for a group one more than its
// deepest sub-layer. Counted no further than kMaxLayerNesting + 1, so the walk stays bounded.
int32_t LevelsFilled(VornLayer* layer);

// Whether the layer, with everything under it, may go into the group (null: the document's own
// list) and still stand within kMaxLayerNesting levels. Every door that puts a layer somewhere
// new asks before it changes anything; the save refuses a document past the bound as the last
// guard.
bool NestsWithin(VornLayer* layer, const GroupLayer* destination);

// "groups would nest more than 256 levels deep, and a file holding them would not open again":
// the words of every door that refuses such a move.
std::string TooDeepWords();
