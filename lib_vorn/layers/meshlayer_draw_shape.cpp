// One shape of a vector layer as the editor view draws it: fill and outline straight into the
// view's graphics, the selection look, brushes, the masking-preview fill mode and the previews
// of shape effects with on-canvas handles.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "canvas_frame.h"
#include "m_brush.h"
#include "m_curve.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_shapestyle.h"
#include "m_style.h"
#include "meshlayer.h"
#include "model_prefs.h"
#include "qv_bbox.h"
#include "qv_random.h"
#include "raster_alpha.h"
#include "raster_fill.h"
#include "render_settings.h"
#include "shape_band_cull.h"
#include "shape_band_skip.h"
#include "shape_edges.h"
#include "shape_pixels.h"
#include "shape_render_style.h"
#include "style_adapters.h"
#include "view_quality.h"
#include "vorndoc.h"
#include "xgraphics.h"

namespace {

// Alpha of the highlight drawn over the first selected shape.
constexpr uint8_t kHighlightAlpha = 64;
// Drawn-pixel bounds whose minimum lies beyond this tracked nothing.
constexpr float kNothingTracked = 100000.0f;
// Room cleared around an effect preview, so effects that spread (halos, soft edges) start from
// an empty border.
constexpr int32_t kEffectClearMargin = 32;

// Whether an effect of the slots has a handle in any of the three styles.
bool HasHandleIn(M_Shape& shape, int32_t firstSlot, int32_t lastSlot)
{
    M_Style* styles[3];
    const int32_t count = ShapeEffectStyles(&shape, styles);
    for (int32_t i = 0; i < count; i++) {
        const M_Style* style = styles[i];
        for (int32_t slot = firstSlot; slot <= lastSlot; slot++) {
            if (style->fEffects[slot] && style->fEffects[slot]->HasHandle())
                return true;
        }
    }
    return false;
}

// Applies the handled effects of the slots, styles in the order first reference, second
// reference, own style, to the shape's coverage left in the raster's alpha channel.
void ApplyHandleEffects(M_Shape& shape, int32_t firstSlot, int32_t lastSlot, XGraphics* graphics,
    QV_Rect rect, const QV_BBox& bounds, QV_PixelBuffer* scratch, VornDoc* doc, MeshLayer* layer, float scale)
{
    VornDocStyleAdapter docAdapter(doc);
    VornLayerStyleAdapter layerAdapter(layer, doc);
    QV_PixelBuffer whole = graphics->fTarget;
    const EffectPass pass { graphics, &whole, rect, bounds, scratch, &docAdapter, &layerAdapter, scale,
        &shape, 0 };
    M_Style* styles[3];
    const int32_t count = ShapeEffectStyles(&shape, styles);
    for (int32_t i = 0; i < count; i++) {
        const M_Style* style = styles[i];
        for (int32_t slot = firstSlot; slot <= lastSlot; slot++) {
            M_ShapeStyle* effect = style->fEffects[slot];
            if (effect && effect->HasHandle())
                effect->ApplyEffect(pass);
        }
    }
}

void ScaleAboutCentre(QV_BBox& box, float factor)
{
    if (box.empty)
        return;
    const float cx = (box.min.x + box.max.x) / 2, cy = (box.min.y + box.max.y) / 2;
    const float hx = (box.max.x - box.min.x) / 2 * factor, hy = (box.max.y - box.min.y) / 2 * factor;
    box.min.x = cx - hx;
    box.max.x = cx + hx;
    box.min.y = cy - hy;
    box.max.y = cy + hy;
}

// The drawn-pixel bounds grown by `grow` pixels, or the whole raster when nothing was tracked.
QV_Rect TrackedRect(const QV_Graphics& graphics, int32_t grow)
{
    const DrawBounds& b = graphics.fBounds;
    QV_Rect rect;
    if (b.minX > kNothingTracked) {
        rect = QV_Rect { 0, 0, graphics.Width() - 1, graphics.Height() - 1 };
    } else {
        rect = QV_Rect { int32_t(b.minX - 1), int32_t(b.minY - 1), int32_t(b.maxX + 1), int32_t(b.maxY + 1) };
        rect.Normalize();
    }
    rect.left -= grow;
    rect.top -= grow;
    rect.right += grow;
    rect.bottom += grow;
    return rect;
}

// Clears the alpha channel around where the effect will work, so it starts from the shape's
// coverage alone.
void ClearAlphaAround(const QV_Graphics& graphics, QV_Rect rect)
{
    rect.left -= kEffectClearMargin;
    rect.top -= kEffectClearMargin;
    rect.right += kEffectClearMargin;
    rect.bottom += kEffectClearMargin;
    QV_PixelBuffer area;
    if (graphics.SubRaster(rect, area) == QV_RESULT_OK)
        SetRasterAlpha(area, 0);
}

// Alpha of a fill or line colour: scaled by the layer opacity with the transparency preview on;
// without it the view shows every colour opaque.
uint8_t EditorAlpha(uint8_t alpha, float opacity, bool transparency)
{
    if (!transparency)
        return 255;
    const int32_t o = std::clamp(RoundShapePixels(opacity * 255), 0, 255);
    return uint8_t(int32_t(alpha) * o / 255);
}

uint32_t PackForTint(rgb_color c)
{
    return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | 0xFF000000u;
}

// What the passes over one shape share: the shape and where it is drawn, and the look worked
// out once from the layer, the view's quality flags and the shape's style.
struct ShapeDraw {
    ShapeDraw(MeshLayer& layer, M_Shape& shape, VornDoc* doc, XGraphics* graphics, QV_PixelBuffer* scratch,
        RenderSettings* settings, bool highlight)
        : layer(layer), shape(shape), doc(doc), graphics(graphics), scratch(scratch), settings(settings),
          highlight(highlight)
    {
    }

    MeshLayer& layer;
    M_Shape& shape;
    VornDoc* doc;
    XGraphics* graphics;
    QV_PixelBuffer* scratch;
    RenderSettings* settings;
    bool highlight;
    // What the canvas frame measured of the layer, or null.
    const MeshFrame* measures = nullptr;
    bool selectedLook = {};
    int32_t quality = {};
    ShapeRenderStyle style {};
    // The brush stroke the outline is drawn with, when the view shows brushes.
    bool brushShown = {};
    QV_PixelBuffer brush;
    // Output pixels per layer unit: the frame's height in pixels and the view's scale.
    float docHeight = {};
    float rasterRatio = {};
    float scale = {};
    bool transparency = {};
    float opacity = {};
    int32_t noiseAmplitude = {};
    int32_t noiseWavelength = {};
    int32_t noiseSeed = {};
    // Whether a fill or line effect with on-canvas handles is previewed, and how far beyond the
    // shape its handles' frame reaches.
    bool fillHandle = {};
    bool lineHandle = {};
    float enlargement = {};
};

// The segments' control points the canvas frame worked out, or null.
const SegmentBeziers* Beziers(const ShapeDraw& d)
{
    return d.measures ? &d.measures->segmentBeziers : nullptr;
}

// Which of the shape's effects preview with handles: only in a 32-bit view that is not drawing
// the selection highlight, and only with the handles shown (the quality flag, or the Select
// Shape tool working in this layer). Bone-bound shapes move under their bones, so their handle
// frame gets more room.
void ChooseHandleEffects(ShapeDraw& d)
{
    d.fillHandle = false;
    d.lineHandle = false;
    if (d.graphics->fTarget.bytesPerPixel == 4 && !d.highlight) {
        const bool handlesShown = (d.quality & kQualityEffectHandles)
            || (d.doc && d.doc->fSelLayer == &d.layer && d.doc->fCurrentTool == "QV_SelectShape");
        if (handlesShown) {
            d.fillHandle = HasHandleIn(d.shape, 0, 1);
            d.lineHandle = HasHandleIn(d.shape, kLineEffectSlot, kLineEffectSlot);
        }
    }
    d.enlargement = (d.fillHandle || d.lineHandle) && ShapeIsBoneBound(d.layer, d.shape) ? 2.0f : 1.25f;
}

// The brush image of the outline: a colour brush as it is, a mask brush tinted with the line
// colour.
void PrepareBrush(ShapeDraw& d)
{
    M_Style* brushStyle = d.style.fBrushStyle;
    d.brushShown = brushStyle && ((d.quality & kQualityBrushes) || d.selectedLook);
    if (!d.brushShown)
        return;
    const bool colourBrush = brushStyle->fBrushHasAlpha && !brushStyle->fBrushTint;
    if (colourBrush) {
        brushStyle->fBrush->fImage.GetPixelBuffer(d.brush);
    } else {
        // The editor copy is tinted in place at every draw; the render keeps the plain mask.
        brushStyle->fBrushMaskCopy->GetPixelBuffer(d.brush);
        TintRaster(d.brush, PackForTint(d.style.fLineColor));
    }
}

// The view's scale in output pixels, and the layer's noise in pixels at that scale.
void MeasureView(ShapeDraw& d)
{
    const MeshLayer& layer = d.layer;
    const ShapeViewMeasure view = MeasureShapeView(layer, d.doc, *d.graphics);
    d.docHeight = view.docHeight;
    d.rasterRatio = view.rasterRatio;
    d.scale = view.scale;
    d.transparency = (d.quality & kQualityTransparency) != 0;
    d.opacity = layer.fAlpha.value;
    d.noiseAmplitude = view.noiseAmplitude;
    d.noiseWavelength = view.noiseWavelength;
    d.noiseSeed = layer.fAnimatedNoise ? layer.fCurFrame : 0;
}

// The fill pass: the shape's area in its fill colour, in the layer's masking-preview fill mode,
// the highlight's plain translucent fill or the selection's checker. With a fill effect
// previewed, the pass also tracks the pixels it covers, clears the alpha around them and leaves
// the shape's coverage there for the effect to work from.
void DrawFillPass(ShapeDraw& d)
{
    XGraphics* graphics = d.graphics;
    MeshLayer& layer = d.layer;
    if (layer.fNoisyShapes)
        graphics->SetLineNoise(d.noiseAmplitude, d.noiseWavelength, d.noiseSeed);
    rgb_color colour = d.style.fFillColor;
    colour.a = EditorAlpha(colour.a, d.opacity, d.transparency);
    graphics->SetFillMode(layer.fEditorFillMode);
    if (d.highlight) {
        graphics->SetFillMode(QV_Graphics::kFillPlain);
        colour.a = kHighlightAlpha;
    } else if (d.selectedLook) {
        graphics->SetFillMode(QV_Graphics::kFillChecker);
    }
    graphics->SetColorStruct(colour);
    QV_BBox bounds;
    if (d.fillHandle) {
        graphics->ResetBounds();
        graphics->fTrackBounds = true;
    }
    graphics->BeginShape();
    AddShapeFillPath(
        *graphics, layer.fMesh, d.shape, layer.fCurFrame, d.fillHandle ? &bounds : nullptr, Beziers(d));
    QV_Rect rect;
    if (d.fillHandle) {
        ScaleAboutCentre(bounds, d.enlargement);
        rect = TrackedRect(*graphics, 0);
        ClearAlphaAround(*graphics, rect);
    }
    graphics->EndShape();
    graphics->fLineNoise = false;
    graphics->fTrackBounds = false;
    if (d.fillHandle)
        ApplyHandleEffects(d.shape, 0, 1, graphics, rect, bounds, d.scratch, d.doc, &layer, d.scale);
}

// The tracing pass before a previewed line effect: the outline's path is only measured, not
// drawn, so the alpha around everything the widest point of the line can reach is cleared
// before the strokes leave their coverage there. Returns that area; widest becomes the widest
// line width of the outline's points.
QV_Rect TraceOutlineReach(ShapeDraw& d, float& widest)
{
    XGraphics* graphics = d.graphics;
    M_Mesh& mesh = d.layer.fMesh;
    M_Shape& shape = d.shape;
    graphics->fTrackBounds = true;
    graphics->ResetBounds();
    graphics->BeginShape();
    for (int32_t e = 0; e < shape.fNumEdges; e++) {
        const int32_t s = shape.fEdgeSegments[e];
        M_Curve* curve = DrawableSegment(mesh, shape.fEdgeCurves[e], s, true);
        if (!curve || !FillableSegment(curve, s))
            continue;
        QV_Vector2 b[4];
        curve->GetSegmentBezier(s, b);
        graphics->AddCurve(b[0], b[1], b[2], b[3]);
        for (const M_Point* p : { curve->GetPoint(s), curve->GetPoint(s + 1) }) {
            widest = std::max(widest, PointLineWidth(*p, d.style.fLineWidth));
        }
    }
    const QV_Rect rect = TrackedRect(*graphics, RoundShapePixels(widest * d.scale * d.docHeight));
    ClearAlphaAround(*graphics, rect);
    graphics->ResetBounds();
    return rect;
}

// One edge of the outline as a wide curve or a brush stroke, its widths those of its end points
// (or the style's with fixed widths asked), in pixels at the view's scale where each end lies.
void StrokeEdge(ShapeDraw& d, int32_t e, rgb_color colour, bool excludeFromMask, int32_t widthUnits,
    QV_BBox& bounds)
{
    XGraphics* graphics = d.graphics;
    MeshLayer& layer = d.layer;
    M_Shape& shape = d.shape;
    const int32_t s = shape.fEdgeSegments[e];
    M_Curve* curve = StrokedSegment(layer.fMesh, shape.fEdgeCurves[e], s);
    if (!curve)
        return;
    const M_Point* start = curve->GetPoint(s);
    const M_Point* end = curve->GetPoint(s + 1);
    const float lineWidth = d.style.fLineWidth;
    float ws = lineWidth;
    float we = lineWidth;
    const bool fixedWidths = d.settings && !d.settings->fVariableLineWidths;
    if (!fixedWidths) {
        ws = PointLineWidth(*start, lineWidth);
        we = PointLineWidth(*end, lineWidth);
    }
    if (!excludeFromMask) {
        graphics->SetFillMode(layer.fEditorFillMode);
        if (d.highlight && !d.brushShown) {
            graphics->SetFillMode(QV_Graphics::kFillPlain);
            colour.a = kHighlightAlpha;
        } else if (d.selectedLook) {
            graphics->SetFillMode(QV_Graphics::kFillChecker);
        }
    }
    graphics->SetColorStruct(colour);
    graphics->SetPenWidth(std::max(1, RoundShapePixels(d.scale * widthUnits)));
    QV_Vector2 b[4];
    const SegmentBeziers* beziers = Beziers(d);
    if (const QV_Vector2* known = beziers ? beziers->Find(layer.fMesh, shape.fEdgeCurves[e], s) : nullptr)
        std::copy(known, known + 4, b);
    else
        curve->GetSegmentBezier(s, b);
    float startScale = d.scale;
    float endScale = d.scale;
    if (layer.fScaleCompensation) {
        startScale = graphics->CurrentScale(false, b[0].x, b[0].y) * d.rasterRatio;
        endScale = graphics->CurrentScale(false, b[3].x, b[3].y) * d.rasterRatio;
    }
    const float wsPixels = ws * d.docHeight * startScale;
    const float wePixels = we * d.docHeight * endScale;
    if (d.brushShown) {
        // Reseeded always, whatever the style asks of renders, so the pattern holds
        // still while the user edits.
        QV_SRand(uint32_t(reinterpret_cast<uintptr_t>(&shape) + uintptr_t(e)));
        const M_Style* brushStyle = d.style.fBrushStyle;
        graphics->DrawBrushStroke(
            b, wsPixels, wePixels, brushStyle->fBrushAlign, brushStyle->fBrushAngle, brushStyle->fBrushSpacing);
    } else {
        graphics->DrawWideCurve(b, wsPixels, wePixels);
    }
    if (d.lineHandle) {
        curve->GetSegmentBezierAtFrame(layer.fCurFrame, s, b);
        for (const QV_Vector2& p : b)
            bounds.Include(p);
    }
}

// The outline pass: every edge stroked in the line colour, brush and noise. In a masking
// preview whose lines stay out of the mask, the strokes clear the mask instead of adding to it.
// With a line effect previewed, the tracing pass runs first and the effect works on the strokes'
// coverage afterwards, within the outline's frame grown by half the widest line.
void DrawOutlinePass(ShapeDraw& d)
{
    XGraphics* graphics = d.graphics;
    MeshLayer& layer = d.layer;
    const int32_t masking = layer.RenderMaskingMode();
    const bool excludeFromMask = layer.fExcludeLinesFromMask && layer.fEditorFillMode != QV_Graphics::kFillPlain
        && (masking == MM_ADD_MASK || masking == MM_ADD_MASK_INVIS || masking == MM_CLEAR_ADD_MASK);
    if (excludeFromMask)
        graphics->SetFillMode(QV_Graphics::kFillPlain | QV_Graphics::kFillClearMask);
    int32_t widthUnits = RoundShapePixels(d.docHeight * d.style.fLineWidth);
    if (widthUnits == 0)
        widthUnits = 1;
    rgb_color colour = d.style.fLineColor;
    colour.a = EditorAlpha(colour.a, d.opacity, d.transparency);
    graphics->SetPenWidth(RoundShapePixels(d.scale * widthUnits));

    QV_BBox bounds;
    float widest = d.style.fLineWidth;
    QV_Rect rect;
    if (d.lineHandle)
        rect = TraceOutlineReach(d, widest);
    if (d.brushShown)
        graphics->SetTexture(&d.brush);
    if (layer.fNoisyLines)
        graphics->SetLineNoise(d.noiseAmplitude, d.noiseWavelength, d.noiseSeed);

    for (int32_t e = 0; e < d.shape.fNumEdges; e++)
        StrokeEdge(d, e, colour, excludeFromMask, widthUnits, bounds);
    graphics->SetPenWidth(1);
    graphics->fLineNoise = false;
    if (d.lineHandle) {
        if (!bounds.empty) {
            const float grow = widest * d.scale / 2;
            bounds.min.x -= grow;
            bounds.min.y -= grow;
            bounds.max.x += grow;
            bounds.max.y += grow;
        }
        ScaleAboutCentre(bounds, d.enlargement);
        ApplyHandleEffects(
            d.shape, kLineEffectSlot, kLineEffectSlot, graphics, rect, bounds, d.scratch, d.doc, &layer, d.scale);
        graphics->fTrackBounds = false;
    }
    if (excludeFromMask)
        graphics->SetFillMode(layer.fEditorFillMode);
}

} // namespace

void MeshLayer::DrawShape(int32_t index, VornDoc* doc, XGraphics* graphics, QV_PixelBuffer* scratch,
    int32_t drawMode, bool highlight, RenderSettings* settings, const MeshFrame* measures)
{
    if (!graphics)
        return;
    M_Shape* shape = fMesh.GetShape(index);
    if (!shape || shape->fHidden)
        return;
    ShapeDraw d(*this, *shape, doc, graphics, scratch, settings, highlight);
    d.measures = measures;
    d.quality = fQualityFlags & ViewQualityFlags();
    d.selectedLook = shape->fSelected && drawMode == DRAW_CURRENT;
    ChooseHandleEffects(d);
    ResolveShapeRenderStyle(shape, d.style, ShapeBrushUse::kEditor);
    PrepareBrush(d);

    const bool savedSmoothing = graphics->fSmoothing;
    graphics->SetSmoothing((d.quality & kQualitySmoothLines) != 0);
    MeasureView(d);
    // Full widths, where half would do, and the noise both ways: the bound stays generous.
    const ShapeBandCull band(*graphics);
    const float pixelsPerWidth = d.docHeight * d.scale;
    const float noise = 2.0f * float(std::abs(d.noiseAmplitude));
    const bool boxed = measures && measures->shapeBoxes.size() == size_t(fMesh.fNumShapes);
    if (band.Active()
        && (boxed ? band.MissesBox(measures->shapeBoxes[size_t(index)], d.style.fLineWidth, pixelsPerWidth, noise)
                  : band.Misses(fMesh, *shape, d.style.fLineWidth, pixelsPerWidth, noise))) {
        graphics->SetSmoothing(savedSmoothing);
        return;
    }
    if ((d.quality & kQualityFills) && shape->fHasFill && d.style.fFillColor.a > 0)
        DrawFillPass(d);
    if ((d.quality & kQualityOutlines) && d.style.fLineWidth > 1e-6f && d.style.fLineColor.a > 0)
        DrawOutlinePass(d);
    graphics->SetSmoothing(savedSmoothing);
}
