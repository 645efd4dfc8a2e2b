#pragma once

#include <cstdint>

// A layer's timing offset reaches at most this far either way: a record beyond it is refused and
// a setter clamps to it, so that offsets, frames and their sums stay far within what 32 bits add
// and multiply (about eleven hours at 24 frames a second).
constexpr int32_t kMaxLayerTimingOffset = 1000000;
