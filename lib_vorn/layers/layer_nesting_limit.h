#pragma once

#include <cstdint>

// How deep layers may stand in a document, its own layers being the first level: every level
// costs stack while a record is read, and the reader refuses a deeper one.
constexpr int32_t kMaxLayerNesting = 256;
