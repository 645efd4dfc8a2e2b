// Shape filling: edges projected through the current matrix, cut at the near plane and recorded
// as per-row crossings, then filled by the even-odd rule in the current fill mode.
#include "edge_recording.h"
#include "pixel_blend.h"
#include "qv_graphics.h"
#include "qv_graphics_internal.h"
#include "raster_rows.h"
#include "system_palette.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

using namespace qv_graphics;

namespace {

constexpr int32_t kFirstRowCapacity = 8;
constexpr int32_t kFirstSegmentCapacity = 32;
// The largest float below 2 to the 31st. Coordinates clamped to it can be turned into int32_t
// without overflow, even after adding 0.5, which is lost at that size.
constexpr float kTableLimit = 2147483520.0f;

float Distance2(const QV_Vector2& a, const QV_Vector2& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Gives the same curve run from its other end.
void Reverse(CurveSegment& s)
{
    std::swap(s.p[0], s.p[3]);
    std::swap(s.p[1], s.p[2]);
}

// Grows an array of records to twice its capacity (at least `first`); false when memory ran out,
// leaving the array as it was.
template <typename T> bool GrowArray(T*& items, int32_t& capacity, int32_t first)
{
    const int32_t wanted = capacity > 0 ? capacity * 2 : first;
    // The result goes to a separate pointer, as a failed realloc leaves the old block in place and
    // it must not be lost. The records are moved as raw bytes, and a null array is simply
    // allocated.
    T* grown = static_cast<T*>(std::realloc(items, size_t(wanted) * sizeof(T)));
    if (!grown)
        return false;
    items = grown;
    capacity = wanted;
    return true;
}

} // namespace

// Empties the crossing table and resets the state that AddLine, AddCurve and AddEdge build up for
// EndShape. An edge recording takes the shape over instead, and the table is then left alone.
void QV_Graphics::BeginShape()
{
    if (fEdgeRecording) {
        fNearPointCount = 0;
        fShapeClipped = false;
        fEdgeRecording->BeginShape(*this);
        return;
    }
    const int32_t height = fTarget.pixels ? fTarget.height : 0;
    // The table is rebuilt when missing or too short; a lower target keeps using the longer one.
    if ((!fRows || fRowCount < height) && height > 0) {
        FreeRows();
        // Zeroed memory gives the rows not yet reached null arrays, so a table abandoned halfway
        // can go to FreeRows.
        fRows = static_cast<CrossingRow*>(std::calloc(size_t(height), sizeof(CrossingRow)));
        if (fRows) {
            fRowCount = height;
            bool complete = true;
            for (int32_t i = 0; i < height && complete; i++) {
                CrossingRow& row = fRows[i];
                row.capacity = kFirstRowCapacity;
                row.mid = static_cast<int32_t*>(std::malloc(kFirstRowCapacity * sizeof(int32_t)));
                row.left = static_cast<int32_t*>(std::malloc(kFirstRowCapacity * sizeof(int32_t)));
                row.right = static_cast<int32_t*>(std::malloc(kFirstRowCapacity * sizeof(int32_t)));
                complete = row.mid && row.left && row.right;
            }
            // A table missing rows would be written out of bounds; without one nothing is filled.
            if (!complete)
                FreeRows();
        }
    }
    // Clears just the rows the previous shape wrote to. The range is held to the present table,
    // which may have been replaced or dropped since.
    const int32_t lastUsed = fUsedLastRow < fRowCount - 1 ? fUsedLastRow : fRowCount - 1;
    for (int32_t i = fUsedFirstRow < 0 ? 0 : fUsedFirstRow; i <= lastUsed; i++)
        fRows[i].count = 0;
    // An empty range, first above last, that AddEdge widens with min and max. It is kept apart
    // from fFirstRow and fLastRow because ClipFillRows narrows those, while the next clearing
    // needs the full extent.
    fUsedFirstRow = fRowCount;
    fUsedLastRow = -1;
    fNearPointCount = 0;
    fFirstRow = height;
    fLastRow = -1;
    fShapeClipped = false;
    // In this mode the rasteriser does the filling and the rows serve only the closed-outline
    // test, so counts are enough. Other fill modes with antialiasing still need the positions.
    fCountCrossingsOnly = fAntialias && fFillMode == kFillPlain;
    if (fAntialias) {
        fRecordingCurves = true;
        fSegmentCount = 0;
        fSmoothLineCount = 0;
        if (!fSegments) {
            fSegments = static_cast<CurveSegment*>(std::calloc(kFirstSegmentCapacity, sizeof(CurveSegment)));
            // After a failed allocation the capacity is zero, so AppendSegment tries again through
            // GrowArray.
            fSegmentCapacity = fSegments ? kFirstSegmentCapacity : 0;
        }
        ResetAggPath();
    }
}

void QV_Graphics::AddLine(float x0, float y0, float x1, float y1)
{
    AddLineSegment(LineSegment { x0, y0, x1, y1 });
}

// Unlike a curve, a line becomes an edge at once even while recording. The copy stored first is
// unprojected, for EndSmoothShapeBehindEye to replay if the shape turns out to be cut.
void QV_Graphics::AddLineSegment(const LineSegment& segment)
{
    if (fAntialias && fRecordingCurves)
        AppendSmoothLine(segment);
    const Projected a = Project(Current(), segment.x0, segment.y0);
    const Projected b = Project(Current(), segment.x1, segment.y1);
    const float d0 = a.Depth(), d1 = b.Depth();
    QV_Vector2 e0, e1;
    if (d0 >= 0 && d1 >= 0) {
        e0 = a.Divided();
        e1 = b.Divided();
    } else {
        // Set even when the line is wholly hidden: a missing edge leaves odd rows, and EndShape
        // must not take them for an open outline.
        fShapeClipped = true;
        if (!(d0 * d1 < 0))
            return;
        // Depths -2 and 6 give -2 / -8 = 0.25, the share of the way from a to b at which the depth
        // is zero.
        const Projected cut = Lerp(a, b, d0 / (d0 - d1));
        e0 = (d0 >= 0 ? a : b).Divided();
        e1 = cut.Divided();
    }
    if (fTrackBounds) {
        WidenBounds(e0.x, e0.y);
        WidenBounds(e1.x, e1.y);
    }
    AddEdge(e0.x, e0.y, e1.x, e1.y);
}

void QV_Graphics::AppendSegment(
    const QV_Vector2& p0, const QV_Vector2& p1, const QV_Vector2& p2, const QV_Vector2& p3)
{
    // When memory runs out the curve is dropped and the recorded ones stay valid.
    if (fSegmentCount >= fSegmentCapacity && !GrowArray(fSegments, fSegmentCapacity, kFirstSegmentCapacity))
        return;
    fSegments[fSegmentCount++] = CurveSegment { { p0, p1, p2, p3 } };
}

void QV_Graphics::AppendSmoothLine(const LineSegment& segment)
{
    if (fSmoothLineCount >= fSmoothLineCapacity
        && !GrowArray(fSmoothLines, fSmoothLineCapacity, kFirstSegmentCapacity))
        return;
    fSmoothLines[fSmoothLineCount++] = segment;
}

void QV_Graphics::AppendNearPoint(float x, float y)
{
    // Points beyond the fixed array's size are dropped.
    if (fNearPointCount < kMaxNearPoints)
        fNearPoints[fNearPointCount++] = QV_Vector2 { x, y };
}

// Called twice for a curve of an antialiased shape: first it stores the unprojected points, then
// EndShape clears fRecordingCurves and calls again to project and flatten them. Aliased shapes go
// straight to the second part.
void QV_Graphics::AddCurve(
    const QV_Vector2& p0, const QV_Vector2& p1, const QV_Vector2& p2, const QV_Vector2& p3)
{
    if (fAntialias && fRecordingCurves) {
        AppendSegment(p0, p1, p2, p3);
        return;
    }
    const QV_Vector2 world[4] = { p0, p1, p2, p3 };
    Projected projected[4];
    QV_Vector2 screen[4];
    if (ProjectCurve(world, projected, screen)) {
        FlattenCurve(screen);
        return;
    }

    // Behind the eye: stepped in four dimensions and cut at the near plane step by step; the
    // points where the outline crosses the plane are kept so EndShape can close the outline
    // along it.
    fShapeClipped = true;
    const int32_t steps = fCurveSteps;
    Projected previous = projected[0];
    bool anyEdge = false;
    int32_t crossings = 0;
    int32_t lastVisible = 0;
    int32_t lastCrossing = 0;
    for (int32_t k = 1; k <= steps; k++) {
        const Projected next = BezierAt(projected, float(k) / float(steps));
        const float d0 = previous.Depth(), d1 = next.Depth();
        QV_Vector2 e0, e1;
        bool draw = false;
        if (d0 >= 0 && d1 >= 0) {
            e0 = previous.Divided();
            e1 = next.Divided();
            lastVisible = k;
            draw = true;
        } else if (d0 * d1 < 0) {
            // The cut serves both as the end of this edge and as a near point that EndShape pairs
            // with another to close the outline.
            const QV_Vector2 cut = Lerp(previous, next, d0 / (d0 - d1)).Divided();
            AppendNearPoint(cut.x, cut.y);
            e0 = (d0 >= 0 ? previous : next).Divided();
            e1 = cut;
            crossings++;
            lastCrossing = k;
            draw = true;
        }
        if (draw) {
            PrepareSegment(e0, e1);
            AddEdge(e0.x, e0.y, e1.x, e1.y);
            anyEdge = true;
        }
        previous = next;
    }
    // A curve with no visible step still leaves one point, taken from its start or else its end,
    // provided w is positive so that the division makes sense.
    if (!anyEdge) {
        if (projected[0].w > 0)
            AppendNearPoint(projected[0].x / projected[0].w, projected[0].y / projected[0].w);
        else if (projected[3].w > 0)
            AppendNearPoint(projected[3].x / projected[3].w, projected[3].y / projected[3].w);
    } else if (crossings == 1) {
        // A single crossing has no partner on this curve, so the hidden end supplies one. A
        // crossing at step 5 with steps 6 to 16 visible means the start is hidden and p0 is added;
        // if the visible steps came before the crossing, it is p3. With no fully visible step the
        // start is used.
        if (lastVisible == 0 || lastCrossing < lastVisible) {
            if (projected[0].w > 0)
                AppendNearPoint(projected[0].x / projected[0].w, projected[0].y / projected[0].w);
        } else if (projected[3].w > 0) {
            AppendNearPoint(projected[3].x / projected[3].w, projected[3].y / projected[3].w);
        }
    }
}

// Most edges of a shape come in order across a row: those append in place, with no call.
inline void QV_Graphics::InsertCrossing(int32_t rowIndex, int32_t mid, int32_t left, int32_t right)
{
    CrossingRow& row = fRows[rowIndex];
    const int32_t count = row.count;
    // The strict comparison sends equal positions to InsertCrossingWithin, as does a row with a
    // single slot left, where the arrays may have to grow.
    if (count == 0 || (count < row.capacity - 1 && row.mid[count - 1] < mid)) {
        row.mid[count] = mid;
        row.left[count] = left;
        row.right[count] = right;
        row.count = count + 1;
        return;
    }
    InsertCrossingWithin(row, mid, left, right);
}

// The common end of lines, curves and polylines, in screen coordinates. It finds the rows whose
// centres the edge passes and enters one crossing in each; with antialiasing the edge goes to the
// rasteriser as well.
void QV_Graphics::AddEdge(float x0, float y0, float x1, float y1)
{
    if (fEdgeRecording) {
        fEdgeRecording->AddEdge(x0, y0, x1, y1);
        return;
    }
    if (fAntialias) {
        AggAddEdge(x0, y0, x1, y1);
        // Covers handed to a sink come from the shape renderer, which never asks whether the
        // outline closed: the crossings need no counting.
        if (fCountCrossingsOnly && fSmoothSink)
            return;
    } else {
        // Compares y alone, since an edge beside the clip still decides what is inside. One extra
        // row is kept above and below.
        const float top = float(fClipRect.top - 1), bottom = float(fClipRect.bottom + 1);
        if ((y0 < top && y1 < top) || (y0 > bottom && y1 > bottom))
            return;
        if (fSmoothing && (fFillMode & kFillPlain)) {
            // Anti-aliased outline under the aliased fill; drawn twice for a denser edge.
            const int32_t pen = fPenWidth;
            fPenWidth = 1;
            DrawSmoothLine(x0, y0, x1, y1);
            DrawSmoothLine(x0, y0, x1, y1);
            fPenWidth = pen;
        }
    }
    x0 = ClampFloat(x0, -kTableLimit, kTableLimit);
    y0 = ClampFloat(y0, -kTableLimit, kTableLimit);
    x1 = ClampFloat(x1, -kTableLimit, kTableLimit);
    y1 = ClampFloat(y1, -kTableLimit, kTableLimit);
    float xtop, ytop, xbot, ybot;
    // From here on the edge runs downward; its direction has no bearing on the even-odd rule.
    if (y0 < y1) {
        xtop = x0, ytop = y0, xbot = x1, ybot = y1;
    } else {
        xtop = x1, ytop = y1, xbot = x0, ybot = y0;
    }

    // Row i is covered when ytop < i + 0.5 <= ybot.
    const float startEdge = ytop - 0.5f;
    // For y from 2.2 to 5.5, startEdge is 1.7 and start 2; endEdge is 6 and the rows stop before
    // 6, giving 2 to 5. An edge going on from 5.5 starts at 5 + 1 = 6, so a row is not counted
    // twice where two edges meet.
    int32_t start = startEdge >= 0 ? TruncToInt(startEdge) + 1 : TruncToInt(startEdge);
    if (start < fClipRect.top - 1)
        start = fClipRect.top - 1;
    // Each row's crossing stands on its own: a band needs only its rows and the one above.
    if (start < fBandTop - 1)
        start = fBandTop - 1;
    const float endEdge = ybot + 0.5f;
    int32_t end = TruncToInt(endEdge);
    if (endEdge < 0)
        end -= 1;
    if (start < 0)
        start = 0;
    const int32_t height = fTarget.pixels ? fTarget.height : 0;
    const int32_t last = fClipRect.bottom < fBandBottom ? fClipRect.bottom : fBandBottom;
    int64_t stop = end;
    // Worked out in 64 bits because a clip or band reaching to INT32_MAX would overflow on adding
    // one.
    stop = std::min<int64_t>(stop, int64_t(last) + 1);
    stop = std::min<int64_t>(stop, fRowCount);
    stop = std::min<int64_t>(stop, height);
    // Edges that pass no row centre end here, level ones among them.
    if (start >= stop)
        return;
    // The rows' bounds once for the edge: written in the loop, they would be stored at every row
    // as the crossing tables might hold them.
    const int32_t first = start, final = int32_t(stop) - 1;
    fFirstRow = std::min(fFirstRow, first);
    fLastRow = std::max(fLastRow, final);
    fUsedFirstRow = std::min(fUsedFirstRow, first);
    fUsedLastRow = std::max(fUsedLastRow, final);
    if (fCountCrossingsOnly) {
        for (int32_t i = first; i <= final; i++)
            fRows[i].count++;
        return;
    }
    const float dy = ybot - ytop;
    // An edge less than a pixel high takes the middle of its two x values, which avoids
    // extrapolating along a nearly flat slope.
    const bool level = std::fabs(dy) < 1;
    const bool smoothing = fSmoothing && std::fabs(dy) > 1e-6f;
    const float lowX = x0 < x1 ? x0 : x1;
    const float highX = x0 < x1 ? x1 : x0;
    for (int32_t i = first; i <= final; i++) {
        // From (10,2) to (18,6), row 3 gets 10 + 1 / 4 x 8 = 12. With smoothing, xa and xb are
        // taken half a row higher and lower, at 11 and 13, to show how far the edge spreads within
        // the row.
        const float x = level ? 0.5f * (xtop + xbot) : xtop + (float(i) - ytop) / dy * (xbot - xtop);
        const int32_t mid = RoundHalfAway(x + 0.5f);
        int32_t left = mid, right = mid;
        if (smoothing) {
            // Held between the edge's ends, because half a row beyond them the line would run past
            // the shape.
            const float xa = ClampFloat(xtop + (float(i) - 0.5f - ytop) / dy * (xbot - xtop), lowX, highX);
            const float xb = ClampFloat(xtop + (float(i) + 0.5f - ytop) / dy * (xbot - xtop), lowX, highX);
            left = RoundHalfAway(xa + 0.5f);
            right = RoundHalfAway(xb + 0.5f);
            // An edge leaning left meets its larger x first.
            if (left > right)
                std::swap(left, right);
        }
        InsertCrossing(i, mid, left, right);
    }
}

// Tries the shortcut for small smooth polygons, then falls back to an ordinary shape. The points
// must end with a repeat of the first, as no closing edge is added.
void QV_Graphics::FillPolyline(const QV_Vector2* points, int32_t count)
{
    if (!fEdgeRecording && FillSmallSmoothPolygon(points, count))
        return;
    BeginShape();
    for (int32_t i = 0; i + 1 < count; i++)
        AddEdge(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
    EndShape();
}

// Keeps the row sorted by mid, which WalkRow relies on. The search runs from the end because
// crossings mostly arrive in order.
void QV_Graphics::InsertCrossingWithin(CrossingRow& row, int32_t mid, int32_t left, int32_t right)
{
    int32_t b = row.count - 1;
    while (b >= 0 && row.mid[b] >= mid)
        b--;
    if (row.count >= row.capacity || b >= row.capacity - 2) {
        const int32_t capacity = row.capacity * 2;
        // The three arrays are replaced together or not at all. If one allocation fails, the row
        // stays as it was and the crossing is lost.
        int32_t* grown[3] = { static_cast<int32_t*>(std::malloc(size_t(capacity) * sizeof(int32_t))),
            static_cast<int32_t*>(std::malloc(size_t(capacity) * sizeof(int32_t))),
            static_cast<int32_t*>(std::malloc(size_t(capacity) * sizeof(int32_t))) };
        if (!grown[0] || !grown[1] || !grown[2]) {
            for (int32_t* p : grown)
                std::free(p);
            return;
        }
        std::memcpy(grown[0], row.mid, size_t(row.count) * sizeof(int32_t));
        std::memcpy(grown[1], row.left, size_t(row.count) * sizeof(int32_t));
        std::memcpy(grown[2], row.right, size_t(row.count) * sizeof(int32_t));
        std::free(row.mid);
        std::free(row.left);
        std::free(row.right);
        row.mid = grown[0];
        row.left = grown[1];
        row.right = grown[2];
        row.capacity = capacity;
    }
    // With 4, 9, 15 in the row, a new 9 stops the search at 4 and goes to index 1, ahead of its
    // equal.
    const int32_t at = b + 1;
    const size_t moved = size_t(row.count - at) * sizeof(int32_t);
    // The blocks overlap by all but one entry, hence memmove.
    std::memmove(row.mid + at + 1, row.mid + at, moved);
    std::memmove(row.left + at + 1, row.left + at, moved);
    std::memmove(row.right + at + 1, row.right + at, moved);
    row.mid[at] = mid;
    row.left[at] = left;
    row.right[at] = right;
    row.count++;
}

// Reorders the recorded curves so that one starts where the one before it ends, reversing those
// recorded the other way round. Only later curves are searched, so links already made stay put. If
// nothing fits, the order is left and a new piece begins.
void QV_Graphics::ChainSegments()
{
    for (int32_t i = 0; i + 1 < fSegmentCount; i++) {
        const QV_Vector2 end = fSegments[i].p[3];
        for (int32_t j = i + 1; j < fSegmentCount; j++) {
            // The distance is squared: 1e-6 means the ends lie within 0.001 of each other.
            if (Distance2(fSegments[j].p[0], end) < 1e-6f) {
                if (j != i + 1)
                    std::swap(fSegments[j], fSegments[i + 1]);
                break;
            }
            if (Distance2(fSegments[j].p[3], end) < 1e-6f) {
                Reverse(fSegments[j]);
                std::swap(fSegments[j], fSegments[i + 1]);
                break;
            }
        }
    }
}

bool QV_Graphics::EndSmoothShapeBehindEye()
{
    // The rasteriser cannot take a shape cut by the near plane: fill it with the scan-line filler
    // and anti-aliased edges instead.
    const bool smoothing = fSmoothing;
    fSmoothing = true;
    // Antialiasing must be off before BeginShape, which would otherwise reset the counts of the
    // recorded curves and lines about to be replayed. It also makes AddCurve project instead of
    // record, and keeps the nested EndShape from coming back here.
    SetAntialiasing(false);
    BeginShape();
    for (int32_t i = 0; i < fSegmentCount; i++)
        AddCurve(fSegments[i].p[0], fSegments[i].p[1], fSegments[i].p[2], fSegments[i].p[3]);
    for (int32_t i = 0; i < fSmoothLineCount; i++)
        AddLineSegment(fSmoothLines[i]);
    const bool result = EndShape();
    SetAntialiasing(true);
    fSmoothing = smoothing;
    return result;
}

// Completes the outline, checks that it is closed and fills it according to fFillMode. The result
// is information for the caller: an open shape is filled all the same.
bool QV_Graphics::EndShape()
{
    if (fEdgeRecording) {
        fEdgeRecording->EndShape(*this);
        return true;
    }
    if (fAntialias && fRecordingCurves) {
        ChainSegments();
        // Cleared before the loop, or AddCurve would append to the very list being walked.
        fRecordingCurves = false;
        for (int32_t i = 0; i < fSegmentCount; i++)
            AddCurve(fSegments[i].p[0], fSegments[i].p[1], fSegments[i].p[2], fSegments[i].p[3]);
        if (fNearPointCount > 1)
            return EndSmoothShapeBehindEye();
    }
    if (fNearPointCount > 1) {
        // Joins the points in pairs, 0 with 1 and 2 with 3; an odd one at the end is left out.
        for (int32_t i = 0; i < fNearPointCount - 1; i += 2)
            AddEdge(fNearPoints[i].x, fNearPoints[i].y, fNearPoints[i + 1].x, fNearPoints[i + 1].y);
        fShapeClipped = true;
    }
    bool closed = true;
    if (!fShapeClipped) {
        const int32_t height = fTarget.pixels ? fTarget.height : 0;
        for (int32_t i = fFirstRow < 0 ? 0 : fFirstRow; i <= fLastRow && i < height - 1 && i < fRowCount;
             i++) {
            // A closed outline crosses each row an even number of times. Clipped shapes are exempt
            // because part of their outline is gone.
            if (fRows[i].count & 1)
                closed = false;
        }
    }
    if (fFillMode == kFillPlain) {
        FillShape();
        if (fAntialias && fOutlineFills && fSegmentCount > 0) {
            // Each stroke opens a shape of its own, which forgets the recorded curves: stroke a copy.
            const int32_t count = fSegmentCount;
            // The count is held in a local because the strokes reset fSegmentCount. They record no
            // curves themselves, so their own EndShape does not stroke again.
            if (ReserveScratch(fGapCurves, fGapCurveCapacity, count)) {
                std::memcpy(fGapCurves, fSegments, size_t(count) * sizeof(CurveSegment));
                for (int32_t i = 0; i < count; i++)
                    DrawWideCurve(fGapCurves[i].p, 1.0f, 1.0f);
            }
        }
        return closed;
    }
    // The modes are bits and may be combined. The mask is written last, so a masked fill still
    // sees it as it was before this shape.
    if (fFillMode & kFillPlain)
        FillShape();
    if (fFillMode & kFillChecker)
        FillShapeChecker();
    if (fFillMode & kFillMasked) {
        // When the shape is about to set the mask, its fill is not limited by the mask.
        if (fFillMode & kFillSetMask)
            FillShape();
        else
            FillShapeMasked();
    }
    if (fFillMode & (kFillSetMask | kFillClearMask))
        WriteShapeToMask();
    return closed;
}

// Narrows the shape's rows in place to clip, band and table, so calling it again for a second fill
// mode changes nothing. False means no rows are left.
bool QV_Graphics::ClipFillRows()
{
    if (fFirstRow < fClipRect.top)
        fFirstRow = fClipRect.top;
    if (fLastRow > fClipRect.bottom)
        fLastRow = fClipRect.bottom;
    if (fFirstRow < fBandTop)
        fFirstRow = fBandTop;
    if (fLastRow > fBandBottom)
        fLastRow = fBandBottom;
    if (fLastRow > fRowCount - 1)
        fLastRow = fRowCount - 1;
    return fFirstRow <= fLastRow && fFirstRow >= 0;
}

void QV_Graphics::StoreColorRun(uint8_t* p, int32_t n)
{
    switch (fTarget.bytesPerPixel) {
    case 1:
        std::memset(p, fColorIndex, size_t(n));
        break;
    case 2: {
        // Depths 15 and 16 both take two bytes but split them differently.
        const uint16_t v = fTarget.depth == 15 ? fColor555 : fColor565;
        for (int32_t i = 0; i < n; i++, p += 2)
            StorePixel16(p, v);
        break;
    }
    case 4:
        for (int32_t i = 0; i < n; i++, p += 4)
            StorePixel32(p, fColor32);
        break;
    default:
        break;
    }
}

// Fills x0 up to but not including x1. The clip's right is itself a pixel of the clip, hence the +
// 1: with a clip of 0 to 99, a span of 95 to 120 becomes 95 to 100 and writes five pixels.
void QV_Graphics::WriteSpan(int32_t y, int32_t x0, int32_t x1)
{
    if (x0 < fClipRect.left)
        x0 = fClipRect.left;
    if (x1 > fClipRect.right + 1)
        x1 = fClipRect.right + 1;
    if (x1 <= x0)
        return;
    uint8_t* p = RasterPixel(fTarget, x0, y);
    const int32_t n = x1 - x0;
    // An opaque colour can be stored without reading the target; otherwise every pixel is blended.
    if (fColor.a == 255) {
        StoreColorRun(p, n);
        return;
    }
    const uint32_t packed = PackColor(fColor);
    for (int32_t i = 0; i < n; i++)
        BlendPixelAt(fTarget, p + ptrdiff_t(i) * fTarget.bytesPerPixel, packed);
}

void QV_Graphics::WriteMaskedSpan(int32_t y, int32_t x0, int32_t x1)
{
    if (x0 < fClipRect.left)
        x0 = fClipRect.left;
    if (x1 > fClipRect.right + 1)
        x1 = fClipRect.right + 1;
    // The mask holds one byte per pixel and a row is as long as the target is wide.
    const uint8_t* mask = fMask + size_t(y) * size_t(fTarget.width);
    const uint8_t all = fMaskAllBits;
    for (int32_t x = x0; x < x1;) {
        // Runs of pixels inside every level go out as ordinary spans.
        while (x < x1 && (mask[x] & all) != all)
            x++;
        const int32_t run = x;
        while (x < x1 && (mask[x] & all) == all)
            x++;
        // The run may be empty when the span ends outside the mask; WriteSpan returns at once for
        // it.
        WriteSpan(y, run, x);
    }
}

void QV_Graphics::WriteMaskBits(int32_t y, int32_t x0, int32_t x1)
{
    if (x0 < fClipRect.left)
        x0 = fClipRect.left;
    if (x1 > fClipRect.right + 1)
        x1 = fClipRect.right + 1;
    uint8_t* mask = fMask + size_t(y) * size_t(fTarget.width);
    // Setting wins if both mask modes are given. Either way just this level's bit changes and the
    // other levels in the byte survive.
    if (fFillMode & kFillSetMask) {
        for (int32_t x = x0; x < x1; x++)
            mask[x] |= fMaskBit;
    } else {
        for (int32_t x = x0; x < x1; x++)
            mask[x] &= fMaskBitInverse;
    }
}

namespace {

enum class SpanEnds { LeftRight, Mid };

// The even-odd walk of one row: spans open at an edge's left extent (or mid) and close after the
// next edge's right extent (or at its mid); an unpaired last crossing closes a span from the
// cursor.
template <typename Span> void WalkRow(const CrossingRow& row, const QV_Rect& clip, SpanEnds ends, Span span)
{
    // Starts at the clip's left, so a span opened further left is cut there.
    int32_t cursor = clip.left;
    bool inside = false;
    for (int32_t k = 0; k < row.count; k++) {
        // Crossings at 10, 20 and 30 give the spans 10 to 20 and 20 to 30.
        if ((row.count & 1) && k == row.count - 1)
            inside = true;
        int32_t x;
        if (!inside) {
            x = ends == SpanEnds::Mid ? row.mid[k] : row.left[k];
            if (x >= clip.left)
                cursor = x;
        } else {
            x = ends == SpanEnds::Mid ? row.mid[k] : row.right[k];
            if (x > clip.right + 1)
                x = clip.right + 1;
            span(cursor, x);
            cursor = x;
        }
        inside = !inside;
        if (x > clip.right)
            break;
    }
}

} // namespace

// Antialiased shapes are drawn from the rasteriser's path; the crossing table is used for aliased
// ones.
void QV_Graphics::FillShape()
{
    if (fAntialias) {
        RenderSmoothShape();
        return;
    }
    const int32_t size = PixelSize();
    if ((size != 1 && size != 2 && size != 4) || !ClipFillRows())
        return;
    for (int32_t y = fFirstRow; y <= fLastRow; y++) {
        // A lone crossing bounds nothing, so such a row is skipped.
        if (fRows[y].count >= 2)
            WalkRow(fRows[y], fClipRect, SpanEnds::LeftRight,
                [this, y](int32_t a, int32_t b) { WriteSpan(y, a, b); });
    }
}

void QV_Graphics::FillShapeMasked()
{
    const int32_t size = PixelSize();
    if ((size != 1 && size != 2 && size != 4) || !fMask || !ClipFillRows())
        return;
    for (int32_t y = fFirstRow; y <= fLastRow; y++) {
        if (fRows[y].count >= 2)
            WalkRow(fRows[y], fClipRect, SpanEnds::LeftRight,
                [this, y](int32_t a, int32_t b) { WriteMaskedSpan(y, a, b); });
    }
}

void QV_Graphics::WriteShapeToMask()
{
    if (!fMask || !fTarget.pixels || !ClipFillRows())
        return;
    // Uses the mid positions, so the extra reach that smoothing gives an edge does not enter the
    // mask.
    for (int32_t y = fFirstRow; y <= fLastRow; y++) {
        if (fRows[y].count >= 2)
            WalkRow(fRows[y], fClipRect, SpanEnds::Mid,
                [this, y](int32_t a, int32_t b) { WriteMaskBits(y, a, b); });
    }
}

void QV_Graphics::FillShapeChecker()
{
    const int32_t size = PixelSize();
    if (size != 1 && size != 2 && size != 4)
        return;
    const int32_t lastCheck = fTarget.height - 2 < fRowCount - 1 ? fTarget.height - 2 : fRowCount - 1;
    // Runs before the rows are clipped, so an odd row outside the clip also stops the pattern. The
    // target's last row is exempt.
    for (int32_t y = fFirstRow < 0 ? 0 : fFirstRow; y <= fLastRow && y <= lastCheck; y++) {
        if (fRows[y].count & 1) {
            gOddShapeFlag = true;
            return;
        }
    }
    if (!ClipFillRows())
        return;
    if (size == 1)
        EnsureSystemPalette();
    const uint16_t value16 = fTarget.depth == 15 ? fColor555 : fColor565;
    for (int32_t y = fFirstRow; y <= fLastRow; y++) {
        const CrossingRow& row = fRows[y];
        if (row.count < 2)
            continue;
        // Squares of 4 by 4 pixels: rows 0 to 3 draw x 0 to 3 and 8 to 11, rows 4 to 7 draw x 4 to
        // 7 and 12 to 15.
        const bool rowBit = (y & 4) != 0;
        int32_t cursor = fClipRect.left;
        for (int32_t k = 0; k < row.count; k++) {
            if ((row.count & 1) && k == row.count - 1)
                gOddShapeFlag = true;
            // Even crossings open a span and odd ones close it. An unpaired last one has an even
            // index and so draws nothing, unlike in WalkRow.
            if ((k & 1) == 0) {
                if (row.mid[k] >= fClipRect.left)
                    cursor = row.mid[k];
            } else {
                const int32_t end = row.mid[k] < fClipRect.right + 1 ? row.mid[k] : fClipRect.right + 1;
                // The colour is stored directly and its alpha plays no part.
                for (int32_t x = cursor < fClipRect.left ? fClipRect.left : cursor; x < end; x++) {
                    if (((x & 4) != 0) != rowBit)
                        continue;
                    uint8_t* p = RasterPixel(fTarget, x, y);
                    if (size == 1)
                        *p = fColorIndex;
                    else if (size == 2)
                        StorePixel16(p, value16);
                    else
                        StorePixel32(p, fColor32);
                }
                cursor = end;
            }
            if (cursor > fClipRect.right)
                break;
        }
    }
}
