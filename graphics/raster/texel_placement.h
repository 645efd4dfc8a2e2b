#pragma once
// Pictures drawn texel for pixel: the decision, made on the layer's mapping in double precision,
// and the drawing that follows from it, which reads each texel once and never filters.

#include <cstdint>

struct QV_Matrix;
struct QV_PixelBuffer;

// The pixels a picture covers when its texels fall one on each pixel: the box's top-left pixel
// and whether the picture runs right to left or bottom to top in it.
struct TexelPlacement {
    int32_t left = 0;
    int32_t top = 0;
    bool mirrorX = false;
    bool mirrorY = false;
};

// Whether a picture of width x height texels, drawn as a w x h rectangle centred on the origin of
// the mapping `toPixels` (to pixels whose whole numbers are pixel edges, seen from `margin`
// pixels inside), has each corner on a whole pixel and its sides along the rows and columns, as
// long as the texture's. `extent` is the larger side of the raster the mapping draws on. A
// corner within 1/256 px of its pixel counts, and within what the 3D camera's rounding moves
// points on such a raster (5e-5 of its extent): the filtered sampling would give the texel
// itself, or as near as the eye can tell.
bool FindTexelPlacement(const QV_Matrix& toPixels, double w, double h, double margin, int32_t extent,
    int32_t width, int32_t height, TexelPlacement& out);

// Every texel of a 32-bit picture blended onto its pixel of a 32-bit target (the growing-alpha
// blend of the render's filtered textures); pixels off the target are skipped.
void BlendTexelsAt(QV_PixelBuffer& target, const QV_PixelBuffer& texture, const TexelPlacement& at);
