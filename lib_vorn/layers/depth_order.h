#pragma once

#include <cstdint>
#include <vector>

// The far-to-near drawing order of particles and layers, given each one's depth key (larger is
// farther). An item goes ahead of an earlier one only when it is farther by more than a small
// tolerance, so items at nearly the same depth keep the order they had. Such a comparison is no
// total order: the result is the one an insertion sort gives, item after item, which documents
// depend on (the particles' order numbers their random draws). It is built in O(n log n) instead
// of an insertion sort's O(n^2), and by the insertion sort itself while the items move only a few
// places each.
//
// Answers the indices of the keys in drawing order. steps, when given, counts the tree steps taken.
std::vector<int32_t> DepthOrder(const std::vector<float>& keys, int64_t* steps = nullptr);
