/*
 * Keeps a drawing context's target, centre, 3D depths and settings in step, and draws the grid and
 * origin marker as plain lines. A new target enters through SetRaster, which moves the centre;
 * BeginDraw then points the 3D rasteriser, once one exists, at that target and empties its depths.
 * TakeSetup runs both in that order before copying matrices, and settings travel between contexts
 * as one XDrawingState value.
 */
#include "xgraphics.h"

#include "texture_rows.h"

#include <algorithm>
#include <climits>
#include <cmath>

// The polygon bounds start inside out, minima at 1e6 and maxima at -1e6, so the first vertex
// within that range sets both ends.
XGraphics::XGraphics()
    : fSmoothTexture(false)
    , fTexture()
    , fCenterX(0)
    , fCenterY(0)
    , fPolygonBounds { 1e6f, 1e6f, 1e6f, -1e6f, -1e6f, -1e6f }
{
}

XGraphics::~XGraphics() = default;

int32_t XGraphics::SetRaster(const QV_PixelBuffer* raster)
{
    const int32_t result = QV_Graphics::SetRaster(raster);
    // The raster is read only once the base has answered 0; on any other result the old centre
    // stays.
    if (result == 0) {
        fCenterX = static_cast<float>(raster->width) * 0.5f;
        fCenterY = static_cast<float>(raster->height) * 0.5f;
    }
    return result;
}

void XGraphics::BeginDraw()
{
    QV_Graphics::BeginDraw();
    if (fRaster3D) {
        fRaster3D->AttachTarget(fTarget);
        fRaster3D->ClearDepth();
    }
}

void XGraphics::TakeSetup(const XGraphics& model)
{
    SetRaster(&model.fTarget);
    fViewMode = model.fViewMode;
    fPanX = model.fPanX;
    fPanY = model.fPanY;
    fZoom = model.fZoom;
    fRotation = model.fRotation;
    BeginDraw();
    // Copied after BeginDraw, so the model's stack is what remains. The depth is the index of the
    // top matrix, hence the + 1: a depth of 0 still copies one.
    fMatrixDepth = model.fMatrixDepth;
    std::copy(model.fMatrices, model.fMatrices + model.fMatrixDepth + 1, fMatrices);
    fAxisAligned = model.fAxisAligned;
    fTrackBounds = false;
    TakeDrawingState(model);
    SetBand(0, INT32_MAX);
}

void XGraphics::TakeDrawingState(const XGraphics& model)
{
    // Made afresh, for the target SetRaster may just have changed.
    SetAntialiasing(model.fAntialias);
    SetDrawingState(model.DrawingState());
}

XDrawingState XGraphics::DrawingState() const
{
    // An unlisted member would silently keep its default, so a setting added to XDrawingState has
    // to be listed here and applied in SetDrawingState.
    return XDrawingState {
        .antialias = fAntialias,
        .color = fColor,
        .penWidth = fPenWidth,
        .smoothing = fSmoothing,
        .bezierTolerance = fBezierTolerance,
        .font = fFont,
        .fillMode = fFillMode,
        .curveSteps = fCurveSteps,
        .lineNoise = fLineNoise,
        .noiseAmplitude = fNoiseAmplitude,
        .noiseWavelength = fNoiseWavelength,
        .noiseSeed = fNoiseSeed,
        .outlineFills = fOutlineFills,
        .smoothTexture = fSmoothTexture,
    };
}

void XGraphics::SetDrawingState(const XDrawingState& state)
{
    if (fAntialias != state.antialias)
        SetAntialiasing(state.antialias);
    SetColorStruct(state.color);
    SetPenWidth(state.penWidth);
    SetSmoothing(state.smoothing);
    SetBezierTolerance(state.bezierTolerance);
    SetFont(state.font);
    SetFillMode(state.fillMode);
    fCurveSteps = state.curveSteps;
    fLineNoise = state.lineNoise;
    fNoiseAmplitude = state.noiseAmplitude;
    fNoiseWavelength = state.noiseWavelength;
    fNoiseSeed = state.noiseSeed;
    fOutlineFills = state.outlineFills;
    fSmoothTexture = state.smoothTexture;
}

QV_Raster3D* XGraphics::Raster3D()
{
    if (!fRaster3D) {
        fRaster3D = std::make_unique<QV_Raster3D>();
        fRaster3D->AttachTarget(fTarget);
        fRaster3D->ClearDepth();
    } else {
        fRaster3D->AttachTarget(fTarget);
    }
    return fRaster3D.get();
}

void XGraphics::SetTexture(const QV_PixelBuffer* texture)
{
    SetTextureRows(texture, fTexture, fTextureRows);
}

void XGraphics::DrawOriginMarker(float x, float y)
{
    const float arm = 0.1f;
    const float back = 0.08f;
    const float side = 0.02f;
    DrawLine(x - arm, y, x + arm, y);
    DrawLine(x + arm, y, x + back, y + side);
    DrawLine(x + arm, y, x + back, y - side);
    DrawLine(x, y - arm, x, y + arm);
    DrawLine(x, y + arm, x + side, y + back);
    DrawLine(x, y + arm, x - side, y + back);
}

void XGraphics::DrawGrid(float spacing)
{
    // A spacing of 0 or below would never reach the far side.
    if (!(spacing > 0))
        return;
    const double begin = -25.0 / spacing;
    const double end = 25.0 / spacing;
    // Keeps the casts below within int32_t; it stops spacings under 2.5e-7.
    if (begin < -1e8)
        return;
    // The casts drop the fraction, so each end moves one line outward. Spacing 10 gives first -3
    // and last 3: lines run from -30 to 20, as the limit of 30 is itself left out.
    const int32_t first = begin < 0 ? static_cast<int32_t>(begin) - 1 : static_cast<int32_t>(begin);
    const int32_t last = end >= 0 ? static_cast<int32_t>(end) + 1 : static_cast<int32_t>(end);
    const float start = static_cast<float>(first * static_cast<double>(spacing));
    const float limit = static_cast<float>(last) * spacing;
    // A spacing below the float resolution at 25 would never move x on.
    for (float x = start; x < limit && x + spacing > x; x = x + spacing)
        DrawLine(x, -25, x, 25);
    for (float y = start; y < limit && y + spacing > y; y = y + spacing)
        DrawLine(-25, y, 25, y);
}

void XGraphics::BuildViewMatrix(QV_Matrix& out, bool withZoomPan) const
{
    const float width = static_cast<float>(fTarget.width);
    const float height = static_cast<float>(fTarget.height);
    QV_Matrix view;
    // From centred units to pixels: half the height is the unit on both axes and y points up, so
    // on an 800 by 600 target (1, 1) lands on pixel (700, 0). The inverse taken below goes the
    // other way.
    view.Translate(width * 0.5f, height * 0.5f, 0);
    view.Scale(height * 0.5f, -height * 0.5f, 1);
    if (withZoomPan) {
        view.Scale(fZoom, fZoom, 1);
        view.Translate(fPanX, fPanY, 0);
    }
    view.Invert();
    out = view;
    out.Multiply(CurrentTransform());
}
