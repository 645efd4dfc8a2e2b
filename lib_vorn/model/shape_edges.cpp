/*
 * Decides which edges of a shape can be filled or stroked, and builds the fill path from them. An
 * edge is a curve index and a segment index, either of which may no longer fit the mesh, so the
 * look-ups answer null or false and the loops pass over such edges. The fill path applies the
 * drawable test first and the fillable test second, because the second needs a curve that exists.
 */
#include "shape_edges.h"

#include <cmath>

#include "grouplayer.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "qv_bbox.h"
#include "qv_graphics.h"
#include "segment_beziers.h"

M_Curve* DrawableSegment(M_Mesh& mesh, int32_t curveIndex, int32_t segment, bool report)
{
    // The quiet look-up reads the array directly and so has to check the index range itself.
    M_Curve* curve = report                               ? mesh.GetCurve(curveIndex)
        : curveIndex >= 0 && curveIndex < mesh.fNumCurves ? mesh.fCurves[curveIndex]
                                                          : nullptr;
    if (!curve || segment < 0 || segment >= curve->fNumPoints || curve->fNumPoints < 2)
        return nullptr;
    return curve;
}

// The curve must not be null. The segment runs from the point of its own index to the next one.
bool FillableSegment(M_Curve* curve, int32_t segment)
{
    if (segment < 0 || segment >= curve->GetNumPoints() || curve->GetNumPoints() < 2)
        return false;
    const M_Point* start = curve->GetPoint(segment);
    const M_Point* end = curve->GetPoint(segment + 1);
    return start && end && !start->fDangling && !end->fDangling;
}

M_Curve* StrokedSegment(M_Mesh& mesh, int32_t curveIndex, int32_t segment)
{
    M_Curve* curve = mesh.GetCurve(curveIndex);
    if (!curve || segment >= curve->fNumPoints || !curve->IsSegmentOn(segment) || curve->fNumPoints < 2)
        return nullptr;
    return curve;
}

float PointLineWidth(const M_Point& point, float lineWidth)
{
    const float width = point.fWidth.value;
    // A width of -1 gives the line width and 0 stays 0. NaN is not below 0, so it reaches the
    // finite test and becomes 0, as positive infinity does.
    if (width < 0)
        return lineWidth;
    // A width no stroke can have (from a script, an imported file or a damaged record) gives a
    // zero-width end, not a stroke whose outline covers, or misses, the whole frame.
    return std::isfinite(width) ? width : 0;
}

void AddShapeFillPath(QV_Graphics& graphics, M_Mesh& mesh, const M_Shape& shape, int32_t frame, QV_BBox* bounds,
    const SegmentBeziers* known)
{
    for (int32_t e = 0; e < shape.fNumEdges; e++) {
        // Tested before the look-up, so a missing curve on such an edge is not reported.
        if (shape.fEdgeFlags[e] & kEdgeDangling)
            continue;
        const int32_t s = shape.fEdgeSegments[e];
        M_Curve* curve = DrawableSegment(mesh, shape.fEdgeCurves[e], s, true);
        if (!curve || !FillableSegment(curve, s))
            continue;
        QV_Vector2 b[4];
        if (const QV_Vector2* k = known ? known->Find(mesh, shape.fEdgeCurves[e], s) : nullptr) {
            graphics.AddCurve(k[0], k[1], k[2], k[3]);
        } else {
            curve->GetSegmentBezier(s, b);
            graphics.AddCurve(b[0], b[1], b[2], b[3]);
        }
        if (bounds) {
            // Measured separately, since the path above uses current positions. This overwrites b,
            // so it has to follow AddCurve. A Bezier curve stays within the hull of its control
            // points, so the box holds the whole segment, though it may be larger.
            curve->GetSegmentBezierAtFrame(frame, s, b);
            for (const QV_Vector2& p : b)
                bounds->Include(p);
        }
    }
}

bool ShapeIsBoneBound(MeshLayer& layer, const M_Shape& shape)
{
    GroupLayer* parent = layer.Parent();
    if (layer.fLayerParentBone != -1 || !parent || !parent->IsBoneType())
        return false;
    for (int32_t e = 0; e < shape.fNumEdges; e++) {
        const int32_t s = shape.fEdgeSegments[e];
        M_Curve* curve = DrawableSegment(layer.fMesh, shape.fEdgeCurves[e], s, false);
        if (!curve)
            continue;
        const M_Point* start = curve->GetPoint(s);
        const M_Point* end = curve->GetPoint(s + 1);
        // Bone 0 counts as a bone, and one bound end on one edge is enough to settle the answer.
        if ((start && start->fParent >= 0) || (end && end->fParent >= 0))
            return true;
    }
    return false;
}
