#pragma once

#include <cstdint>

#include "qv_pixelbuffer.h"
#include "qv_rect.h"
#include "raster_rows.h"

// Unit conversions and small raster helpers shared by the effect kinds. Effect values come from
// document files, so every conversion here is total: a non-finite or huge value never reaches an
// integer conversion or a division.

// value x height x scale in single precision; NaN gives 0 and an overflow the largest float of
// its sign.
float StylePixels(float value, int32_t height, float scale);

// Rounded half away from zero and limited to lo..hi; NaN counts as 0.
int32_t RoundHalfAwayClamped(float value, int32_t lo, int32_t hi);

// The upper bound for pixel counts that have no bound of their own (blur radii).
constexpr int32_t kNoPixelLimit = 0x7fffffff;

// StylePixels rounded half away from zero, limited to lo..hi.
int32_t StylePixelsRounded(float value, int32_t height, float scale, int32_t lo, int32_t hi);

// A 32-bit raster with pixels: the only kind the effects change.
bool IsEffectRaster(const QV_PixelBuffer* raster);

// The rectangle of a raster's own extent.
QV_Rect RasterBounds(const QV_PixelBuffer& raster);

// The part of a work buffer standing for the target's pixels in rect, rect clipped to the target
// first. Work pixels lie at the target's own positions; a buffer larger than the target (the
// editor's scratch) serves as well, but it must hold all of that part. False when it does not, or
// when rect misses the target.
bool WorkAreaAt(QV_Rect rect, const QV_PixelBuffer& target, QV_PixelBuffer& work, QV_PixelBuffer& out);

// The work pixels a layer-space effect draws into: over the whole target (the rasteriser centres
// its units on the raster it draws into) and over rect. Work pixels stand for the target pixels at
// the same places, so a larger buffer (the editor's scratch) serves as well. False where
// WorkAreaAt fails for either.
bool LayerSpaceWorkAreas(QV_Rect rect, const QV_PixelBuffer& target, QV_PixelBuffer& work,
    QV_PixelBuffer& wholeTarget, QV_PixelBuffer& area);

// Runs pixel(p) over every pixel of a 32-bit raster (p points at the bytes b, g, r, a).
template <typename Pixel> void ForEachPixel32(const QV_PixelBuffer& raster, Pixel pixel)
{
    if (IsEffectRaster(&raster))
        ForEachPixel32Of(raster, pixel);
}
