#include "shape_band_cull.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "animval.h"
#include "canvas_frame.h"
#include "each_range.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "shape_render_style.h"
#include "xgraphics.h"

namespace {

// Rows beyond the bound every drawing of a path may touch: smoothed edges, the rounding of pen
// widths and the steps of a flattened curve.
constexpr float kSlack = 6.0f;

// Segment s of a curve (two points or more, s one of its) as its ends, how far its control
// points may lie from them (the chord times the larger curvature, in layer units) and the wider
// of its ends' own line widths.
struct SegmentHull {
    QV_Vector2 a, b;
    float handle, widest;
};

// The points straight from the mesh's table: this runs for every edge in every band.
bool HullOf(M_Curve& curve, int32_t s, SegmentHull& hull)
{
    const M_Mesh* mesh = curve.fMesh;
    const int32_t n = curve.fNumPoints;
    const int32_t next = (s + 1) % n;
    const int32_t ia = curve.fPointIDs[s], ib = curve.fPointIDs[next];
    if (!mesh || ia < 0 || ia >= mesh->fNumPoints || ib < 0 || ib >= mesh->fNumPoints)
        return false;
    const M_Point* a = mesh->fPoints[ia];
    const M_Point* b = mesh->fPoints[ib];
    const AnimVal* ca = curve.fCurvature.fSlots ? curve.fCurvature.fSlots[s] : nullptr;
    const AnimVal* cb = curve.fCurvature.fSlots ? curve.fCurvature.fSlots[next] : nullptr;
    if (!a || !b || !ca || !cb)
        return false;
    hull.a = a->fPos;
    hull.b = b->fPos;
    // Never shorter than the chord, and cheaper than its length.
    const float chord = std::fabs(b->fPos.x - a->fPos.x) + std::fabs(b->fPos.y - a->fPos.y);
    hull.handle = chord * std::max(std::fabs(ca->value), std::fabs(cb->value));
    // A negative width is none of the point's own: the line's width holds there.
    hull.widest = std::max(a->fWidth.value, b->fWidth.value);
    return true;
}

} // namespace

ShapeBandCull::ShapeBandCull(const XGraphics& graphics)
{
    const bool banded = graphics.fBandTop > 0 || graphics.fBandBottom < graphics.fTarget.height - 1;
    if (!banded || graphics.fTrackBounds)
        return;
    if (!RowFunction(graphics.fMatrices[graphics.fMatrixDepth], fA, fB, fC))
        return;
    fStretch = std::sqrt(fA * fA + fB * fB);
    fTop = float(graphics.fBandTop);
    fBottom = float(graphics.fBandBottom);
    fActive = true;
}

bool ShapeBandCull::RowFunction(const QV_Matrix& m, float& a, float& b, float& c)
{
    float o[4] = { 0, 0, 0, 1 }, x[4] = { 1, 0, 0, 1 }, y[4] = { 0, 1, 0, 1 };
    m.Transform4(o);
    m.Transform4(x);
    m.Transform4(y);
    // Only where every point divides by the same positive w is a row a plane's linear function.
    if (!(o[3] > 0) || x[3] != o[3] || y[3] != o[3])
        return false;
    a = (x[1] - o[1]) / o[3];
    b = (y[1] - o[1]) / o[3];
    c = o[1] / o[3];
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

bool ShapeBandCull::MissesRows(float top, float bottom, float reach) const
{
    if (!fActive)
        return false;
    reach += kSlack;
    return bottom + reach < fTop || top - reach > fBottom;
}

bool ShapeBandCull::SegmentRows(M_Curve& curve, int32_t s, float& top, float& bottom, float& widest) const
{
    SegmentHull hull;
    if (!HullOf(curve, s, hull))
        return false;
    const float handle = hull.handle * fStretch;
    const float ya = Row(hull.a.x, hull.a.y), yb = Row(hull.b.x, hull.b.y);
    if (!std::isfinite(handle) || !std::isfinite(ya) || !std::isfinite(yb))
        return false;
    top = std::min(top, std::min(ya, yb) - handle);
    bottom = std::max(bottom, std::max(ya, yb) + handle);
    widest = std::max(widest, hull.widest);
    return true;
}

bool ShapeBandCull::Misses(
    M_Mesh& mesh, const M_Shape& shape, float lineWidth, float pixelsPerWidth, float extraPixels) const
{
    if (!fActive)
        return false;
    float top = INFINITY, bottom = -INFINITY;
    float widest = std::fabs(lineWidth);
    for (int32_t e = 0; e < shape.fNumEdges; e++) {
        const int32_t index = shape.fEdgeCurves[e];
        M_Curve* curve = index >= 0 && index < mesh.fNumCurves ? mesh.fCurves[index] : nullptr;
        const int32_t s = shape.fEdgeSegments[e];
        // Nothing of such an edge is drawn.
        if (!curve || curve->fNumPoints < 2 || s < 0 || s >= curve->fNumPoints)
            continue;
        if (!SegmentRows(*curve, s, top, bottom, widest))
            return false;
    }
    // No edge to draw: nothing reaches any band.
    if (top > bottom)
        return true;
    const float reach = widest * std::fabs(pixelsPerWidth) + std::fabs(extraPixels);
    if (!std::isfinite(reach))
        return false;
    return MissesRows(top, bottom, reach);
}

bool ShapeBandCull::MissesBezier(const QV_Vector2* controls, float reachPixels) const
{
    if (!fActive)
        return false;
    float top = INFINITY, bottom = -INFINITY;
    for (int32_t i = 0; i < 4; i++) {
        const float row = Row(controls[i].x, controls[i].y);
        top = std::min(top, row);
        bottom = std::max(bottom, row);
    }
    return std::isfinite(top) && std::isfinite(bottom) && MissesRows(top, bottom, reachPixels);
}

bool ShapeBandCull::MissesSegment(M_Curve& curve, int32_t s, float reachPixels) const
{
    if (!fActive || curve.fNumPoints < 2 || s < 0 || s >= curve.fNumPoints)
        return false;
    float top = INFINITY, bottom = -INFINITY, widest = 0;
    return SegmentRows(curve, s, top, bottom, widest) && MissesRows(top, bottom, reachPixels);
}

bool ShapeBandCull::MissesPoint(float x, float y, float reachPixels) const
{
    if (!fActive)
        return false;
    const float row = Row(x, y);
    return std::isfinite(row) && MissesRows(row, row, reachPixels);
}

namespace {

// Widens the box by segment s of the curve (two points or more, s one of its).
bool IncludeSegment(M_Curve& curve, int32_t s, BandBox& box)
{
    SegmentHull hull;
    if (!HullOf(curve, s, hull))
        return false;
    const QV_Vector2 a = hull.a, b = hull.b;
    const float handle = hull.handle;
    if (!std::isfinite(handle) || !std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x)
        || !std::isfinite(b.y))
        return false;
    box.left = std::min(box.left, std::min(a.x, b.x) - handle);
    box.right = std::max(box.right, std::max(a.x, b.x) + handle);
    box.top = std::min(box.top, std::min(a.y, b.y) - handle);
    box.bottom = std::max(box.bottom, std::max(a.y, b.y) + handle);
    box.widest = std::max(box.widest, hull.widest);
    return true;
}

BandBox EmptyBox()
{
    return BandBox { INFINITY, INFINITY, -INFINITY, -INFINITY, 0, true };
}

} // namespace

namespace {

// Below this many curves or shapes a thread costs more to start than it saves.
constexpr int32_t kItemsPerThread = 2048;

// Calls measure(first, end) over 0..count in as many ranges as threads (ForEachRun), or over all
// of it on this thread when a range failed: a box measured again comes to the same bounds.
template <typename Measure>
void InRanges(int32_t count, int32_t threads, const Measure& measure)
{
    threads = std::clamp(std::min(threads, count / kItemsPerThread), 1, 64);
    auto first = [count, threads](int32_t i) { return int32_t(int64_t(count) * i / threads); };
    if (!ForEachRun(threads, [&measure, &first](int32_t run) { measure(first(run), first(run + 1)); }))
        measure(0, count);
}

} // namespace

void ShapeBandCull::Measure(M_Mesh& mesh, MeshFrame& measures, int32_t threads)
{
    // Each range writes its own boxes and only reads the mesh.
    measures.curveBoxes.assign(size_t(std::max(mesh.fNumCurves, 0)), EmptyBox());
    InRanges(mesh.fNumCurves, threads, [&mesh, &measures](int32_t first, int32_t end) {
        for (int32_t c = first; c < end; c++) {
            M_Curve* curve = mesh.fCurves[c];
            BandBox& box = measures.curveBoxes[size_t(c)];
            for (int32_t s = 0; curve && curve->fNumPoints >= 2 && s < curve->fNumPoints && box.known; s++)
                box.known = IncludeSegment(*curve, s, box);
        }
    });
    measures.segmentBeziers.Plan(mesh);
    InRanges(mesh.fNumCurves, threads,
        [&mesh, &measures](int32_t first, int32_t end) { measures.segmentBeziers.Work(mesh, first, end); });
    measures.pointSpots.resize(size_t(std::max(mesh.fNumPoints, 0)));
    InRanges(mesh.fNumPoints, threads, [&mesh, &measures](int32_t first, int32_t end) {
        for (int32_t i = first; i < end; i++) {
            const M_Point* point = mesh.fPoints[i];
            measures.pointSpots[size_t(i)] = point ? point->fPos : QV_Vector2 { NAN, NAN };
        }
    });
    measures.shapeBoxes.assign(size_t(std::max(mesh.fNumShapes, 0)), EmptyBox());
    InRanges(mesh.fNumShapes, threads, [&mesh, &measures](int32_t first, int32_t end) {
        for (int32_t i = first; i < end; i++) {
            const M_Shape* shape = mesh.fShapes[i];
            BandBox& box = measures.shapeBoxes[size_t(i)];
            for (int32_t e = 0; shape && e < shape->fNumEdges && box.known; e++) {
                const int32_t index = shape->fEdgeCurves[e];
                M_Curve* curve = index >= 0 && index < mesh.fNumCurves ? mesh.fCurves[index] : nullptr;
                const int32_t s = shape->fEdgeSegments[e];
                if (curve && curve->fNumPoints >= 2 && s >= 0 && s < curve->fNumPoints)
                    box.known = IncludeSegment(*curve, s, box);
            }
            // The line's own width too, so that a band can pass over the shape before working
            // out its styles (ShapeBandSkip); a width no bound can hold leaves the shape to them.
            if (shape && box.known) {
                ShapeRenderStyle style;
                ResolveShapeRenderStyle(mesh.fShapes[i], style, ShapeBrushUse::kEditor);
                const float width = std::fabs(style.fLineWidth);
                if (std::isfinite(width))
                    box.widest = std::max(box.widest, width);
                else
                    box.known = false;
            }
        }
    });
}

bool ShapeBandCull::BoxRows(const BandBox& box, float& top, float& bottom) const
{
    top = INFINITY;
    bottom = -INFINITY;
    for (const float x : { box.left, box.right }) {
        for (const float y : { box.top, box.bottom }) {
            const float row = Row(x, y);
            top = std::min(top, row);
            bottom = std::max(bottom, row);
        }
    }
    return std::isfinite(top) && std::isfinite(bottom);
}

bool ShapeBandCull::MissesBox(const BandBox& box, float lineWidth, float pixelsPerWidth, float extraPixels) const
{
    if (!fActive || !box.known)
        return false;
    // Nothing to draw.
    if (box.left > box.right || box.top > box.bottom)
        return true;
    float top, bottom;
    const float reach = std::max(std::fabs(lineWidth), box.widest) * std::fabs(pixelsPerWidth) + std::fabs(extraPixels);
    if (!BoxRows(box, top, bottom) || !std::isfinite(reach))
        return false;
    return MissesRows(top, bottom, reach);
}

bool ShapeBandCull::HoldsBox(const BandBox& box, float reachPixels) const
{
    // The box holds every segment's hull, and its corners' rows span at least the rows of any
    // point within it: a segment's rows lie within the box's.
    if (!fActive || !box.known || box.left > box.right || box.top > box.bottom)
        return false;
    float top, bottom;
    if (!BoxRows(box, top, bottom))
        return false;
    const float reach = reachPixels + kSlack;
    return top >= fTop - reach && bottom <= fBottom + reach;
}
