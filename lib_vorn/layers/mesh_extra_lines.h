#pragma once

#include <cstdint>

// Strokes a vector layer with noisy lines draws beside its outline: at most this many, as the
// layer settings offer.
constexpr int32_t kMaxMeshExtraLines = 15;
