#pragma once

#include <cstdint>

// Sizes and positions that come from the settings file or from scripts may be any number. Each
// is clamped where it is read to what a screen can hold, so that the arithmetic of layout
// (a size plus a margin, a position plus a size) never leaves 32 bits and no window or
// image is made of a size no display shows.
constexpr int32_t kQV_ScreenLimit = 16384;
// Views clamp their own frames more loosely: a scrolled content view may be many screens long.
constexpr int32_t kQV_ViewLimit = 1 << 24;

// A position, or a signed amount such as an indent: within plus or minus the limit.
constexpr int32_t QV_ClampToScreen(int64_t value, int32_t limit = kQV_ScreenLimit)
{
    return value < -int64_t(limit) ? -limit : (value > limit ? limit : int32_t(value));
}

// A width, a height or a spacing: from 0 to the limit.
constexpr int32_t QV_ClampExtentToScreen(int64_t value, int32_t limit = kQV_ScreenLimit)
{
    return value < 0 ? 0 : (value > limit ? limit : int32_t(value));
}
