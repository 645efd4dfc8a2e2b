#pragma once
#include <cstdint>
#include <vector>

#include "qv_pixelbuffer.h"
#include "qv_rect.h"

// BlitRaster that touches only what differs: the overlap is compared in tiles, the tiles that
// differ are copied, and their rectangles (destination coordinates, apart from each other,
// neighbours merged into bands) are appended to changed. Rasters of different pixel sizes
// are left alone.
void BlitRasterChanges(QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
    std::vector<QV_Rect>& changed);
