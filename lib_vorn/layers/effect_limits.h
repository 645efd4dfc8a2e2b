#pragma once

// The motion blur of a layer, as the layer settings take it: how many earlier frames are drawn
// and how many frames apart they stand.
constexpr double kMaxMotionBlurFrames = 1024;
constexpr double kMaxMotionBlurSkip = 1024;
