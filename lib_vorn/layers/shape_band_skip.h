#pragma once

#include <cstdint>

#include "shape_band_cull.h"

class MeshLayer;
struct MeshFrame;
class VornDoc;

// What every shape of a vector layer is drawn with from the view: the frame's height in pixels,
// the raster's pixels per frame pixel, the view's scale and the layer's noise in pixels.
struct ShapeViewMeasure {
    float docHeight;
    float rasterRatio;
    float scale;
    int32_t noiseAmplitude;
    int32_t noiseWavelength;
};
ShapeViewMeasure MeasureShapeView(const MeshLayer& layer, const VornDoc* doc, const XGraphics& graphics);

// Passes over the shapes of a layer that a band of the canvas cannot reach before anything of them
// is worked out. Each band would otherwise resolve every shape's styles and measure the view for
// it, only to find most of the shapes beyond its rows: the bounds measured for the frame
// (CanvasFrame) carry each shape's line width, and the view's measure holds for the
// whole layer. Skips only what the shape's own drawing would skip; nothing outside a band.
class ShapeBandSkip {
public:
    // Without what the canvas frame measured of the layer (`measures`), nothing is skipped.
    ShapeBandSkip(const MeshLayer& layer, const MeshFrame* measures, const VornDoc* doc, const XGraphics& graphics);
    bool Skips(int32_t index) const;

private:
    const ShapeBandCull fBand;
    const BandBox* fBoxes = nullptr;
    bool fBoxed = false;
    float fPixelsPerWidth = 0;
    float fNoise = 0;
};
