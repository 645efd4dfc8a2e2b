#pragma once

// The largest compare radius a tracking point takes: its window is 2 × 511 + 1 = 1023 pixels
// square, and the tracker's row and column weights hold 1024.
constexpr int kMaxCompareRadius = 511;
