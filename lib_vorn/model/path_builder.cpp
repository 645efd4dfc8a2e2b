// Outline commands to mesh curves, for text and imported drawings.

#include "path_builder.h"

#include <cmath>

#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"

namespace {

constexpr float kInputScale = kPathInputScale;
constexpr float kSameSpot = 1e-6f;
// Cosine of about 2.6 degrees. Unit directions 2 degrees apart give 0.9994 and stay smooth; 3
// degrees apart give 0.9986 and make a corner.
constexpr float kStraight = 0.999f;

QV_Vector2 Unit(const QV_Vector2& v) { return v.Norm(); }

QV_Vector2 V(float x, float y) { return QV_Vector2 { x, y }; }

// Keys the corner only on the first curve the point belongs to. A point on no curve yet is passed
// over, so AddVertex appends the next point before keying this one.
void KeyCorner(M_Mesh* mesh, int32_t pointIndex, int32_t frame)
{
    M_Point* point = mesh->GetPoint(pointIndex);
    if (!point || point->GetNumCurves() < 1)
        return;
    int32_t position = -1;
    M_Curve* curve = point->GetCurve(0, &position);
    if (curve)
        curve->SetCurvature(position, kPathCornerCurvature, frame);
}

} // namespace

// Has to run before any other call. It zeroes fOffset, so a caller that wants an offset sets it
// afterwards.
void PathBuilder::Init(int32_t frame, M_Mesh* mesh)
{
    fSimplify = true;
    fSimplifyAngle = 0.20943952f;
    fFirstPoint = -1;
    fCurrent = fOffset = fStart = fFirstDir = fLastDir = QV_Vector2 {};
    fAtStart = false;
    fFrame = frame;
    fMesh = mesh;
}

void PathBuilder::AddVertex(float x, float y, bool append, bool corner)
{
    fCurrent = V(x, y);
    // fCurrent stays in input units without the offset; only the mesh gets the scaled position.
    // With fOffset.x at 1, an x of 2048 lands at 1.5.
    const QV_Vector2 p = fOffset + V(x, y) * kInputScale;
    if (append)
        fMesh->AppendPoint(p, fFrame);
    else
        fMesh->AddLonePoint(p, fFrame);
    // The point before the new one is only this subpath's when the subpath holds two points.
    const int32_t count = fMesh->GetNumPoints();
    // A turn shows only once the next segment arrives, so the corner goes on the previous point:
    // with fFirstPoint 10 and 12 points now, point 10 is keyed.
    if (corner && fFirstPoint >= 0 && count - fFirstPoint >= 2)
        KeyCorner(fMesh, count - 2, fFrame);
}

void PathBuilder::MoveTo(float x, float y)
{
    // Closing comes first because it reads fFirstPoint and fStart and may add a point. A subpath
    // meant to stay open must go through EndPath before the next MoveTo.
    ClosePath();
    fAtStart = true;
    fFirstPoint = fMesh->GetNumPoints();
    fCurrent = fStart = V(x, y);
    fMesh->AddLonePoint(fOffset + V(x, y) * kInputScale, fFrame);
}

void PathBuilder::EnsureSubpath()
{
    if (fFirstPoint < 0)
        MoveTo(fCurrent.x, fCurrent.y);
}

bool PathBuilder::EnterSegment(const QV_Vector2& direction)
{
    if (fAtStart) {
        fAtStart = false;
        fFirstDir = direction;
        return false;
    }
    return direction.Dot(fLastDir) < kStraight;
}

void PathBuilder::LineTo(float x, float y)
{
    EnsureSubpath();
    QV_Vector2 d = V(x, y) - fCurrent;
    // A repeated point has no direction to compare, so it is dropped and fLastDir stays.
    if (!fAtStart && d.Mag() < kSameSpot)
        return;
    d = Unit(d);
    bool corner = false;
    if (fAtStart) {
        fFirstDir = Unit(V(x, y) - fStart);
        fAtStart = false;
    } else {
        corner = d.Dot(fLastDir) < kStraight;
    }
    fLastDir = d;
    AddVertex(x, y, true, corner);
}

void PathBuilder::AppendDirect(const QV_Vector2& point)
{
    fCurrent = point;
    fMesh->AppendPoint(fOffset + point * kInputScale, fFrame);
}

// The first tag alone chooses between the two kinds of run. The turn at the entry is tested before
// fLastDir is replaced, and only the first vertex added carries it.
void PathBuilder::CurveTo(const QV_Vector2* q, int32_t n, const uint8_t* tags, int32_t steps)
{
    if (!q || !tags || n < 1)
        return;
    EnsureSubpath();
    const QV_Vector2 entry = Unit(q[0] - fCurrent);
    bool corner = false;
    if (fAtStart) {
        fFirstDir = Unit(q[0] - fStart);
        fAtStart = false;
    } else {
        corner = entry.Dot(fLastDir) < kStraight;
    }
    if (n == 1) {
        fLastDir = entry;
        AddVertex(q[0].x, q[0].y, true, corner);
        return;
    }
    if (!(tags[0] & kPathTagCubic)) {
        fLastDir = Unit(q[n - 1] - q[n - 2]);
        // Kept because AddVertex moves fCurrent. Each control gives one vertex, weighted 1-2-1
        // with its neighbours: from (0,0), control (2,4) and end (4,0) give (2,2).
        QV_Vector2 before = fCurrent;
        for (int32_t i = 0; i <= n - 2; i++) {
            const QV_Vector2 mid = (before + q[i] * 2 + q[i + 1]) / 4;
            before = q[i];
            AddVertex(mid.x, mid.y, true, i == 0 && corner);
        }
        AddVertex(q[n - 1].x, q[n - 1].y, true, false);
        return;
    }
    if (n == 2) {
        fLastDir = Unit(q[1] - q[0]);
        const QV_Vector2 mid = (q[0] + (fCurrent + q[1]) / 2) / 2;
        AddVertex(mid.x, mid.y, true, corner);
        AppendDirect(q[1]);
        return;
    }
    if (n == 3) {
        fLastDir = Unit(q[2] - q[1]);
        const QV_Vector2 p0 = fCurrent;
        for (int32_t i = 1; i <= steps; i++) {
            // With steps at 3, t is 0.25, 0.5 and 0.75. The end point is added separately, and
            // carries the corner when there are no steps.
            const float t = float(i) / float(steps + 1);
            const float u = 1 - t;
            const QV_Vector2 p = p0 * (u * u * u) + q[0] * (3 * u * u * t) + q[1] * (3 * u * t * t) + q[2] * (t * t * t);
            AddVertex(p.x, p.y, true, i == 1 && corner);
        }
        AddVertex(q[2].x, q[2].y, true, steps <= 0 && corner);
        return;
    }
    fLastDir = Unit(q[n - 1] - q[n - 2]);
    bool first = true;
    // For n of 6 this sets q[1] and q[3], then q[5] follows. n is at least 4 here, so the loop
    // runs and keys the entry corner.
    for (int32_t i = 1; i < n - 2; i += 2) {
        AddVertex(q[i].x, q[i].y, true, first && corner);
        first = false;
    }
    AppendDirect(q[n - 1]);
}

int32_t PathBuilder::ClosePath()
{
    if (fFirstPoint < 0 || fMesh->GetNumPoints() == 0)
        return -1;
    if (fMesh->GetNumPoints() == fFirstPoint) {
        fFirstPoint = -1;
        return -1;
    }
    if ((fCurrent - fStart).Mag() > kSameSpot)
        LineTo(fStart.x, fStart.y);
    const int32_t first = fFirstPoint;
    fMesh->WeldPoints(fMesh->GetNumPoints() - 1, first, fFrame);
    // The turn at the start can be judged only now, when the last direction, perhaps that of the
    // closing line, meets the first.
    if (fLastDir.Dot(fFirstDir) < kStraight)
        KeyCorner(fMesh, first, fFrame);
    // The subpath is taken to be the mesh's last curve, so nothing else may add curves while it is
    // open.
    if (fSimplify && fMesh->GetNumCurves() > 0)
        fMesh->SimplifyCurve(fMesh->GetNumCurves() - 1, fSimplifyAngle);
    fFirstPoint = -1;
    return fMesh->GetNumCurves() - 1;
}

void PathBuilder::CloseEnded(int32_t index)
{
    M_Curve* curve = fMesh->GetCurve(index);
    // Two points enclose nothing: a fill of them paints nothing, closed or not.
    if (!curve || curve->fClosed || curve->fNumPoints < 3)
        return;
    const int32_t first = fMesh->GetPointID(curve->GetPoint(0));
    const int32_t last = fMesh->GetPointID(curve->GetPoint(curve->fNumPoints - 1));
    if (first < 0 || last < 0)
        return;
    // Positions here are in mesh units, hence the scaled tolerance. Ends this close are merged,
    // not joined by a segment without length.
    if ((curve->GetPoint(0)->fPos - curve->GetPoint(curve->fNumPoints - 1)->fPos).Mag() <= kSameSpot * kInputScale) {
        fMesh->WeldPoints(last, first, fFrame);
        return;
    }
    curve->fClosed = true;
    KeyCorner(fMesh, first, fFrame);
    KeyCorner(fMesh, last, fFrame);
}

int32_t PathBuilder::EndPath()
{
    if (fFirstPoint < 0 || fMesh->GetNumPoints() == 0)
        return -1;
    if (fMesh->GetNumPoints() == fFirstPoint) {
        fFirstPoint = -1;
        return -1;
    }
    // The ends are neither joined nor welded. fCurrent stays at the last point, where a LineTo
    // without a MoveTo would begin a new subpath.
    const int32_t curve = fMesh->GetNumCurves() - 1;
    if (fSimplify && curve >= 0)
        fMesh->SimplifyCurve(curve, fSimplifyAngle);
    fFirstPoint = -1;
    return curve;
}
