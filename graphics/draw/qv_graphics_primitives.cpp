// Ready-made figures: clearing, rectangles, ellipses and circles of four cubic arcs, rounded
// rectangles, point markers, the dotted selection frame and the gradient rectangle.
#include "qv_graphics.h"
#include "qv_graphics_internal.h"
#include "raster_fill.h"
#include "raster_rows.h"

using namespace qv_graphics;

namespace {

// Line noise stays off while the figure is drawn.
class NoiseOff {
public:
    // The old setting is kept in the object, so a figure drawn while noise is already off leaves
    // it off.
    explicit NoiseOff(QV_Graphics& g)
        : fGraphics(g)
        , fSaved(g.fLineNoise)
    {
        g.fLineNoise = false;
    }
    // Restoring in the destructor covers each way out of the figure, including a return whose
    // value is EndShape's result.
    ~NoiseOff() { fGraphics.fLineNoise = fSaved; }
    // A copy would restore the setting a second time at the end of its own life, so copying is
    // ruled out.
    NoiseOff(const NoiseOff&) = delete;
    NoiseOff& operator=(const NoiseOff&) = delete;

private:
    QV_Graphics& fGraphics;
    bool fSaved;
};

// The four arcs of an ellipse in a box, in the order and direction the fills and outlines use.
void EllipseArcs(float left, float top, float right, float bottom, CurveSegment arcs[4])
{
    const float w = right - left, h = bottom - top;
    const float cx = left + w / 2, cy = top + h / 2;
    // The handles are 9/16 of the half axes, slightly more than the 0.5523 commonly used to
    // approximate a quarter circle. A box 64 wide has its centre at 32 and hx = 18, putting the
    // upper left handle at x = 14.
    const float hx = w * 9 / 32, hy = h * 9 / 32;
    // The four arcs all run from left to right, so they do not follow one another head to tail.
    // They share exact end points, which is what closes the outline for the fills.
    arcs[0] = CurveSegment { { { left, cy }, { left, cy - hy }, { cx - hx, top }, { cx, top } } };
    arcs[1] = CurveSegment { { { cx, top }, { cx + hx, top }, { right, cy - hy }, { right, cy } } };
    arcs[2] = CurveSegment { { { left, cy }, { left, cy + hy }, { cx - hx, bottom }, { cx, bottom } } };
    arcs[3] = CurveSegment { { { cx, bottom }, { cx + hx, bottom }, { right, cy + hy }, { right, cy } } };
}

void CircleArcs(float r, float cx, float cy, CurveSegment arcs[4])
{
    // The same 9/16 ratio, applied to the radius: a radius of 16 gives handles of 9.
    const float e = 0.5625f * r;
    arcs[0] = CurveSegment { { { cx - r, cy }, { cx - r, cy - e }, { cx - e, cy - r }, { cx, cy - r } } };
    arcs[1] = CurveSegment { { { cx, cy - r }, { cx + e, cy - r }, { cx + r, cy - e }, { cx + r, cy } } };
    arcs[2] = CurveSegment { { { cx - r, cy }, { cx - r, cy + e }, { cx - e, cy + r }, { cx, cy + r } } };
    arcs[3] = CurveSegment { { { cx, cy + r }, { cx + e, cy + r }, { cx + r, cy + e }, { cx + r, cy } } };
}

void RoundRectParts(
    float r, float left, float top, float right, float bottom, CurveSegment arcs[4], LineSegment sides[4])
{
    // The handle length again, measured from the arc's end towards the corner: with r = 16, k is 9
    // and the handle stops 7 short of the corner.
    const float k = r * 9 / 16;
    arcs[0] = CurveSegment { { { left, top + r }, { left, top + r - k }, { left + r - k, top },
        { left + r, top } } };
    arcs[1] = CurveSegment { { { right, top + r }, { right, top + r - k }, { right - r + k, top },
        { right - r, top } } };
    arcs[2] = CurveSegment { { { left, bottom - r }, { left, bottom - r + k }, { left + r - k, bottom },
        { left + r, bottom } } };
    arcs[3] = CurveSegment { { { right, bottom - r }, { right, bottom - r + k }, { right - r + k, bottom },
        { right - r, bottom } } };
    // The sides use the same expressions as the arc ends, so the points coincide exactly and the
    // filled outline has no gaps.
    sides[0] = LineSegment { left + r, top, right - r, top };
    sides[1] = LineSegment { left + r, bottom, right - r, bottom };
    sides[2] = LineSegment { left, top + r, left, bottom - r };
    sides[3] = LineSegment { right, top + r, right, bottom - r };
}

} // namespace

void QV_Graphics::Clear(rgb_color color)
{
    // The whole raster is handed over: no transform, clip rectangle or band is applied here.
    FillRaster(fTarget, color);
}

void QV_Graphics::FrameRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // The edges go through DrawLine, so the transform and smoothing apply to them as to other
    // lines.
    DrawLine(float(left), float(top), float(right), float(top));
    DrawLine(float(left), float(bottom), float(right), float(bottom));
    DrawLine(float(left), float(top), float(left), float(bottom));
    DrawLine(float(right), float(top), float(right), float(bottom));
}

void QV_Graphics::FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (fColor.a == 0)
        return;
    // Plain storing is only right when the sides stay parallel to the axes, nothing has to be
    // blended and no mask is active. Other cases are filled as a shape below.
    if (fAxisAligned && fColor.a == 255 && fMaskDepth == 0) {
        QV_Vector2 a { float(left), float(top) }, b { float(right), float(bottom) };
        Current().Transform(a);
        Current().Transform(b);
        QV_Rect r { RoundHalfAway(a.x), RoundHalfAway(a.y), RoundHalfAway(b.x), RoundHalfAway(b.y) };
        if (!r.Intersect(fClipRect))
            return;
        r.Normalize();
        // The direct fill does not go through WritePixel, so the band has to be applied to the
        // rectangle here. The test that follows catches a rectangle with no rows left in the band.
        r.top = r.top > fBandTop ? r.top : fBandTop;
        r.bottom = r.bottom < fBandBottom ? r.bottom : fBandBottom;
        if (r.top > r.bottom)
            return;
        QV_PixelBuffer view;
        if (SubRaster(r, view) == QV_RESULT_OK)
            FillRaster(view, fColor);
        // The fast path ends here even when no view could be made; falling through would fill the
        // rectangle again as a shape.
        return;
    }
    const float l = float(left), t = float(top), r = float(right), b = float(bottom);
    BeginShape();
    // The outline runs from left - 1 to right and from top to bottom + 1: for 10 to 20 both ways,
    // x spans 9 to 20 and y spans 10 to 21. Its edges are not listed head to tail; together they
    // form a closed outline.
    AddLineSegment(LineSegment { l - 1, t, r, t });
    AddLineSegment(LineSegment { r, b + 1, r, t });
    AddLineSegment(LineSegment { r, b + 1, l - 1, b + 1 });
    AddLineSegment(LineSegment { l - 1, t, l - 1, b + 1 });
    EndShape();
}

void QV_Graphics::SelectionRect(int32_t left, int32_t top, int32_t right, int32_t bottom, bool invertInside)
{
    if (invertInside) {
        // The coordinates are raster pixels: the current transform is not applied, here or in the
        // dotted lines.
        QV_PixelBuffer view;
        if (SubRaster(QV_Rect { left, top, right, bottom }, view) == QV_RESULT_OK)
            InvertRaster(view);
    }
    // The dots are drawn after the inside so that they stay visible against it. Repeating the same
    // dots under the same clip rectangle inverts them back, so a frame can be removed without a
    // saved copy.
    InvertDottedHLine(left, top, right);
    InvertDottedHLine(left, bottom, right);
    InvertDottedVLine(left, top, bottom);
    InvertDottedVLine(right, top, bottom);
}

void QV_Graphics::FrameEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    NoiseOff quiet(*this);
    CurveSegment arcs[4];
    EllipseArcs(float(left), float(top), float(right), float(bottom), arcs);
    // An outline needs no shape: the arcs are drawn one by one, and their shared end points make
    // them meet.
    for (const CurveSegment& arc : arcs)
        DrawCurve(arc.p);
}

bool QV_Graphics::FillEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    NoiseOff quiet(*this);
    CurveSegment arcs[4];
    EllipseArcs(float(left), float(top), float(right), float(bottom), arcs);
    BeginShape();
    for (const CurveSegment& arc : arcs)
        AddCurve(arc.p[0], arc.p[1], arc.p[2], arc.p[3]);
    // The result is computed while noise is still off; the guard's destructor runs only
    // afterwards.
    return EndShape();
}

void QV_Graphics::FrameCircle(float radius, float centerX, float centerY)
{
    NoiseOff quiet(*this);
    CurveSegment arcs[4];
    CircleArcs(radius, centerX, centerY, arcs);
    for (const CurveSegment& arc : arcs)
        DrawCurve(arc.p);
}

void QV_Graphics::FillCircle(float radius, float centerX, float centerY)
{
    NoiseOff quiet(*this);
    CurveSegment arcs[4];
    CircleArcs(radius, centerX, centerY, arcs);
    // The arcs must be added between BeginShape and EndShape, which fills them together as one
    // figure.
    BeginShape();
    for (const CurveSegment& arc : arcs)
        AddCurve(arc.p[0], arc.p[1], arc.p[2], arc.p[3]);
    EndShape();
}

void QV_Graphics::FrameRoundRect(int32_t radius, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    NoiseOff quiet(*this);
    CurveSegment arcs[4];
    LineSegment sides[4];
    RoundRectParts(float(radius), float(left), float(top), float(right), float(bottom), arcs, sides);
    for (const CurveSegment& arc : arcs)
        DrawCurve(arc.p);
    // Only the straight sides are drawn without smoothing; the arcs above used the caller's
    // setting. It is put back by hand because NoiseOff restores line noise alone.
    const bool smoothing = fSmoothing;
    fSmoothing = false;
    for (const LineSegment& side : sides)
        DrawLine(side.x0, side.y0, side.x1, side.y1);
    fSmoothing = smoothing;
}

void QV_Graphics::FillRoundRect(int32_t radius, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    NoiseOff quiet(*this);
    CurveSegment arcs[4];
    LineSegment sides[4];
    RoundRectParts(float(radius), float(left), float(top), float(right), float(bottom), arcs, sides);
    BeginShape();
    for (const CurveSegment& arc : arcs)
        AddCurve(arc.p[0], arc.p[1], arc.p[2], arc.p[3]);
    // The sides join the same shape as the arcs. Without them the outline would be open between
    // the corners.
    for (const LineSegment& side : sides)
        AddLineSegment(side);
    EndShape();
}

namespace {

// The projected point rounded to a pixel; false behind the eye.
bool MarkerPixel(const QV_Matrix& m, float x, float y, float z, int32_t& px, int32_t& py)
{
    float v[4] = { x, y, z, 1 };
    m.Transform4(v);
    // The negated test rejects a NaN w as well as zero and negative values, so the divisions below
    // have a positive divisor.
    if (!(v[3] > 0))
        return false;
    px = RoundHalfAway(v[0] / v[3]);
    py = RoundHalfAway(v[1] / v[3]);
    return true;
}

} // namespace

void QV_Graphics::DrawMarker(float x, float y)
{
    DrawMarker3D(x, y, 0);
}

void QV_Graphics::DrawMarker3D(float x, float y, float z)
{
    int32_t px, py;
    if (!MarkerPixel(Current(), x, y, z, px, py))
        return;
    if (!(fClipRect.left - 2 < px && px < fClipRect.right + 2 && fClipRect.top - 2 < py
            && py < fClipRect.bottom + 2))
        return;
    // The marker is a hollow frame of 5 by 5 pixels whatever the transform's scale, because only
    // its centre is projected. The spans clip themselves, so a marker partly outside is cut
    // correctly.
    DrawHSpan(px - 2, px + 2, py - 2);
    DrawHSpan(px - 2, px + 2, py + 2);
    DrawVSpan(py - 2, px - 2, py + 2);
    DrawVSpan(py - 2, px + 2, py + 2);
}

void QV_Graphics::DrawFatMarker(float x, float y, float halfSize)
{
    int32_t px, py;
    if (!MarkerPixel(Current(), x, y, 0, px, py))
        return;
    // The square is 2g pixels on a side, reaching one pixel less to the right and below: a half
    // size of 2.5 rounds to 3 and covers px - 3 to px + 2. When g is zero the loop does not run
    // and nothing is drawn.
    const int32_t g = RoundHalfAway(halfSize);
    for (int32_t row = py - g; row <= py + g - 1; row++)
        DrawHSpan(px - g, px + g - 1, row);
}

void QV_Graphics::FillGradientRect(int32_t radius, bool vertical, rgb_color color1, rgb_color color2,
    int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // The stencil is recognised by a complete 32-bit pixel value, so other pixel sizes are turned
    // away before any state changes.
    if (!fTarget.pixels || fTarget.bytesPerPixel != 4)
        return;
    const rgb_color savedColor = fColor;
    const bool savedSmoothing = fSmoothing;
    // The shape is stencilled in opaque black, then each stencilled pixel takes its gradient colour.
    SetColor(0, 0, 0, 255);
    fSmoothing = false;
    if (radius != 0)
        FillRoundRect(radius, left, top, right, bottom);
    else
        FillRect(left, top, right, bottom);

    // The corners are transformed and rounded as in FillRect's direct path, so the gradient is
    // spread over the rectangle's place on the raster, not its untransformed size.
    QV_Vector2 a { float(left), float(top) }, b { float(right), float(bottom) };
    Current().Transform(a);
    Current().Transform(b);
    QV_PixelBuffer view;
    if (SubRaster(
            QV_Rect { RoundHalfAway(a.x), RoundHalfAway(a.y), RoundHalfAway(b.x), RoundHalfAway(b.y) }, view)
        == QV_RESULT_OK) {
        QV_ColorVector c1, c2;
        c1.Set(color1);
        c2.Set(color2);
        // The colour changes along n, by rows for a vertical gradient and by columns otherwise. It
        // is computed once per step and reused across the other direction.
        const int32_t n = vertical ? view.height : view.width;
        const uint32_t stencil = 0xFF000000u;
        for (int32_t i = 0; i < n; i++) {
            // A single row (or column) has no run to spread over: it takes colour1.
            const float t = n > 1 ? float(i) / float(n - 1) : 0.0f;
            // Both end colours are reached exactly: five columns give t = 0, 0.25, 0.5, 0.75 and
            // 1, from color1 to color2.
            const rgb_color g = (c2 * t + c1 * (1 - t)).AsColorStruct();
            const uint32_t value = uint32_t(g.a) << 24 | uint32_t(g.r) << 16 | uint32_t(g.g) << 8 | g.b;
            const int32_t count = vertical ? view.width : view.height;
            for (int32_t j = 0; j < count; j++) {
                uint8_t* p = vertical ? RasterPixel(view, j, i) : RasterPixel(view, i, j);
                // Each pixel of the view is looked at once, so a gradient colour that happens to
                // equal the stencil value is not replaced again.
                if (LoadPixel32(p) == stencil)
                    StorePixel32(p, value);
            }
        }
    }
    fSmoothing = savedSmoothing;
    // The colour goes back through its setter because the object also holds packed forms of it,
    // such as fColor32, which WritePixel reads.
    SetColorStruct(savedColor);
}
