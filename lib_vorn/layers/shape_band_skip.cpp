/*
 * Measures the view once for a vector layer, then tells for each shape index whether the shape's
 * box misses the band. The constructor does the layer-wide work and leaves Skips a lookup and a
 * box test. The boxes are borrowed from the frame's measures, which must stay in place while this
 * object is in use.
 */
#include "shape_band_skip.h"

#include <algorithm>
#include <cstdlib>

#include "canvas_frame.h"
#include "meshlayer.h"
#include "shape_pixels.h"
#include "vorndoc.h"
#include "xgraphics.h"

ShapeViewMeasure MeasureShapeView(const MeshLayer& layer, const VornDoc* doc, const XGraphics& graphics)
{
    ShapeViewMeasure m {};
    m.docHeight = doc && doc->fHeight > 0 ? float(doc->fHeight) : float(graphics.Height());
    // A 540-row raster of a 1080-high document gives 0.5; without a document height the ratio is
    // 1.
    m.rasterRatio = m.docHeight > 0 ? graphics.Height() / m.docHeight : 1.0f;
    m.scale = m.rasterRatio * (layer.fScaleCompensation ? graphics.CurrentScale(false, 0, 0) : graphics.fZoom);
    m.noiseAmplitude = RoundShapePixels(layer.fNoiseAmp * m.docHeight * m.scale);
    // Held to at least 1, even where the scaled wavelength rounds to zero.
    m.noiseWavelength = std::max(1, RoundShapePixels(layer.fNoiseScale * m.docHeight * m.scale));
    return m;
}

ShapeBandSkip::ShapeBandSkip(
    const MeshLayer& layer, const MeshFrame* measures, const VornDoc* doc, const XGraphics& graphics)
    : fBand(graphics)
{
    // The box count must equal the shape count, since Skips indexes the boxes by shape without a
    // range check.
    fBoxed = fBand.Active() && measures && measures->shapeBoxes.size() == size_t(layer.fMesh.fNumShapes);
    if (!fBoxed)
        return;
    fBoxes = measures->shapeBoxes.data();
    const ShapeViewMeasure view = MeasureShapeView(layer, doc, graphics);
    fPixelsPerWidth = view.docHeight * view.scale;
    // The sign is dropped and the amplitude doubled: -3 pixels widens the reach by 6.
    fNoise = 2.0f * float(std::abs(view.noiseAmplitude));
}

bool ShapeBandSkip::Skips(int32_t index) const
{
    // The box's widest already holds the shape's line width.
    return fBoxed && fBand.MissesBox(fBoxes[index], 0, fPixelsPerWidth, fNoise);
}
