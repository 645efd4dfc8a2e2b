/*
 * Keeps the Bezier control points of a mesh's segments in one flat array, four to a segment, with
 * a table of where each curve's segments begin. Plan sizes both, Work fills the points and Find
 * looks them up. Find checks only the sizes, so Work must have covered a curve before its entries
 * are read.
 */
#include "segment_beziers.h"

#include "m_curve.h"
#include "m_mesh.h"

namespace {

// Working out a segment whose curvature is missing would make one (a write to the mesh, which
// the bands only read): such a curve's segments are left to the drawing.
bool Measurable(const M_Curve* curve)
{
    if (!curve || curve->fNumPoints < 2 || !curve->fCurvature.fSlots)
        return false;
    for (int32_t i = 0; i < curve->fNumPoints; i++) {
        if (!curve->fCurvature.fSlots[i])
            return false;
    }
    return true;
}

} // namespace

void SegmentBeziers::Plan(M_Mesh& mesh)
{
    const int32_t curves = mesh.fNumCurves > 0 ? mesh.fNumCurves : 0;
    fFirst.assign(size_t(curves) + 1, 0);
    int32_t total = 0;
    for (int32_t c = 0; c < curves; c++) {
        // Curves of 3 segments, unmeasurable, and 2 segments give 0, 3, 3, 5. The empty range
        // makes Work pass over the middle curve, even a null one.
        fFirst[size_t(c)] = total;
        const M_Curve* curve = mesh.fCurves[c];
        if (Measurable(curve))
            total += curve->GetNumSegments();
    }
    fFirst[size_t(curves)] = total;
    fPoints.resize(size_t(total) * 4);
}

void SegmentBeziers::Work(M_Mesh& mesh, int32_t first, int32_t end)
{
    for (int32_t c = first; c < end; c++) {
        const int32_t count = fFirst[size_t(c) + 1] - fFirst[size_t(c)];
        for (int32_t s = 0; s < count; s++)
            mesh.fCurves[c]->GetSegmentBezier(s, &fPoints[size_t(fFirst[size_t(c)] + s) * 4]);
    }
}

void SegmentBeziers::Clear()
{
    ClearForNextFrame(fFirst);
    ClearForNextFrame(fPoints);
}

const QV_Vector2* SegmentBeziers::Find(const M_Mesh& mesh, int32_t curve, int32_t s) const
{
    if (fFirst.size() != size_t(mesh.fNumCurves) + 1 || curve < 0 || curve >= mesh.fNumCurves || s < 0)
        return nullptr;
    // With that table, segment 1 of curve 2 is entry 4; segment 2 would be 5, past the end, and
    // gives null.
    const int32_t index = fFirst[size_t(curve)] + s;
    return index < fFirst[size_t(curve) + 1] ? &fPoints[size_t(index) * 4] : nullptr;
}
