// One shape of the vector layer's SWF export: its segments with their flags and end widths, the
// fill (solid or gradient), the line, and the passes a special shape needs.

#include <cmath>
#include <memory>

#include "blend_tables.h"
#include "m_curve.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_shapestyle.h"
#include "meshlayer.h"
#include "meshlayer_swf.h"
#include "render_settings.h"
#include "shape_edges.h"
#include "shape_render_style.h"
#include "swf.h"
#include "swf_opacity.h"
#include "swf_gradient_reader.h"
#include "swf_losses.h"
#include "vorndoc.h"
#include "xgraphics.h"

namespace {

constexpr float kEpsilon = 0.000001f;
constexpr float kPi = 3.14159265f;
constexpr float kGradientScale = 0.06f / 100.0f;

// Rounds halves away from zero, as the cast truncates: 2.5 gives 3 and -2.5 gives -3.
int32_t Nearest(float v)
{
    return static_cast<int32_t>(v >= 0 ? v + 0.5f : v - 0.5f);
}

QV_Vector2 Apply(const QV_Matrix& m, const QV_Vector2& p)
{
    QV_Vector2 v = p;
    m.Transform(v);
    return v;
}

QV_Vector2 Turned(QV_Vector2 v, float radians)
{
    v.Rotate(radians);
    return v;
}

// The unit vector a quarter turn on, (1,0) giving (0,1). A vector without length has no direction,
// so a fixed one is answered instead of dividing by zero.
QV_Vector2 Perpendicular(const QV_Vector2& v)
{
    const float length = v.Mag();
    if (length == 0)
        return QV_Vector2{ 0, 1 };
    return QV_Vector2{ -v.y / length, v.x / length };
}

// What one shape is written with.
struct SwfShapeJob {
    M_Shape* fShape;
    XGraphics* fGraphics;
    // Subtracted from output positions; for a clip it is the projected layer origin.
    QV_Vector2 fQ;
    rgb_color fFill;
    rgb_color fLine;
    // Starts as a fraction of the document height; CollectSwfSegments replaces it with a width
    // scaled by that height.
    float fLineWidth;
    // The line width in whole output pixels, at least 1.
    int32_t fPixels;
    // Some segment is dangling, switched off or has its own width, so fill and line cannot share
    // one path.
    bool fSpecial;
    // At least one segment end has its own point width and the settings allow varying widths.
    bool fVariable;
    bool fHasGradient;
    SwfGradientEffect fGradient;
    std::unique_ptr<SwfWorkSegment[]> fSegments;
    int32_t fCount;
};

SwfShape* NewShape(MeshLayer& layer)
{
    SwfShape* shape = newSWFShape();
    layer.fSWFShapes.Append(shape);
    return shape;
}

// Into the layer's clip when it has one, else straight into the movie for this frame only.
void EndShape(MeshLayer& layer, SwfShape* shape, XGraphics* graphics)
{
    SWFShape_end(shape);
    if (layer.fSWFClip) {
        SWFMovieClip_add(layer.fSWFClip, shape);
        return;
    }
    SwfDisplayItem* item = SWFMovie_add(graphics->fSWFTarget, shape);
    if (item)
        graphics->fSWFItems.Append(item);
}

void AddFill(MeshLayer& layer, SwfShape* out, const SwfShapeJob& job, bool boxAtFrameZero)
{
    const rgb_color& c = job.fFill;
    SwfFill* fill = nullptr;
    if (!job.fHasGradient) {
        fill = SWFShape_addSolidFill(out, c.r, c.g, c.b, c.a);
    } else {
        SwfGradient* gradient = newSWFGradient();
        for (int32_t i = 0; i < job.fGradient.fCount; i++) {
            const SwfGradientStop& stop = job.fGradient.fStops[i];
            // The colour is the stop's but the alpha is the fill's, which carries the layer
            // opacity into the gradient as well.
            SWFGradient_addEntry(gradient, stop.fPosition, stop.fColor.r, stop.fColor.g, stop.fColor.b, c.a);
        }
        const bool radial = job.fGradient.fType == 1;
        fill = SWFShape_addGradientFill(out, gradient, radial ? SWFFILL_RADIAL_GRADIENT : SWFFILL_LINEAR_GRADIENT);
        // The fill holds the gradient; our own hold would outlive everything else.
        destroySWFGradient(gradient);
        M_Shape* shape = job.fShape;
        const float theta = shape->fEffectRotation.value;
        const float scale = shape->fEffectScale.value;
        // The angle is in radians and the call takes degrees. The added 90 runs an unturned linear
        // gradient along y instead of x, the same axis the centre is shifted along below.
        SWFFill_rotate(fill, theta * 180 / kPi + 90);
        QV_Vector2 min, max;
        if (boxAtFrameZero)
            shape->ShapeBounds(0, min, max);
        else
            shape->ShapeBounds(min, max);
        const QV_Vector2 centre = (min + max) / 2.0f;
        QV_Vector2 p = centre;
        if (!radial) {
            // The larger half extent of the box. A box 0.4 wide and 0.2 high gives r = 0.2, so at
            // scale 1 the linear gradient's centre moves by 0.1 along the turned y axis.
            const float r = std::fmax(std::fabs(min.x - centre.x), std::fabs(min.y - centre.y));
            p = centre + Turned(QV_Vector2{ 0, 0.5f * scale * r }, theta);
        }
        const QV_Matrix m = job.fGraphics->CurrentTransform();
        // The box corner is turned back by the effect's rotation about the centre and projected;
        // its distance from the projected centre measures the half extent in output pixels.
        const QV_Vector2 d = Apply(m, centre + Turned(min - centre, -theta)) - Apply(m, centre);
        float length = std::fmax(std::fabs(d.x), std::fabs(d.y));
        if (radial)
            length *= 2;
        // The offset is in layer units, so it is added before the point is projected.
        p = p + shape->fEffectOffset.value;
        const QV_Vector2 placed = Apply(m, p);
        const float s = scale * length * kGradientScale;
        SWFFill_scaleXY(fill, s, s);
        // The fill is moved by the same q as the path's points, so both stay in the clip's
        // coordinates.
        SWFFill_move(fill, placed.x - job.fQ.x, placed.y - job.fQ.y);
    }
    if (fill)
        layer.fSWFFills.Append(fill);
    // A fill applies to the edges drawn after it is set, so callers add it before tracing the
    // path.
    SWFShape_setRightFill(out, fill);
}

// The segments the pass keeps, a new contour wherever one does not start at the previous end.
void TracePath(MeshLayer& layer, SwfShape* out, const SwfShapeJob& job, uint8_t leaveOut)
{
    // Makes the first piece of the path move the pen to its own start.
    layer.fSWFPenPlaced = false;
    if (job.fCount == 0)
        return;
    QV_Vector2 previousEnd = job.fSegments[0].fP[0];
    for (int32_t i = 0; i < job.fCount; i++) {
        const SwfWorkSegment& seg = job.fSegments[i];
        // A skipped segment leaves previousEnd alone, so the next one kept does not match it and
        // the pen moves across the gap rather than drawing over it.
        if (seg.fFlags & leaveOut)
            continue;
        if (i > 0 && !SwfSamePoint(seg.fP[0], previousEnd))
            layer.fSWFPenPlaced = false;
        // A segment without extent draws nothing, yet its end still becomes previousEnd and keeps
        // the contour connected.
        if (!SwfSamePoint(seg.fP[0], seg.fP[3]))
            layer.AddSWFShapeOutline(job.fGraphics, out, seg.fP, job.fQ);
        previousEnd = seg.fP[3];
    }
}

// A line of changing width as a filled band with straight caps.
void AddBand(MeshLayer& layer, XGraphics* graphics, SwfShape* out, const SwfWorkSegment& seg, const QV_Vector2& q,
    float documentHeight, bool mirrored)
{
    const QV_Vector2* p = seg.fP;
    // Each control point is pushed out along the normal of a nearby chord, the first two by the
    // start width and the last two by the end width.
    QV_Vector2 n[4] = { Perpendicular(p[1] - p[0]) * seg.fW0, Perpendicular(p[2] - p[0]) * seg.fW0,
        Perpendicular(p[3] - p[1]) * seg.fW1, Perpendicular(p[3] - p[2]) * seg.fW1 };
    QV_Vector2 one[4], two[4];
    for (int32_t i = 0; i < 4; i++) {
        // The widths were multiplied by the document height, and this returns them to layer units:
        // at a height of 1000 a width of 10 puts the sides 0.01 to either hand of the curve.
        n[i] = n[i] / documentHeight;
        // Exchanging the two sides reverses the band's winding, which offsets the reversal that
        // the mirroring transform brings.
        if (mirrored)
            n[i] = n[i] * -1.0f;
        one[i] = p[i] + n[i];
        two[i] = p[i] - n[i];
    }
    layer.fSWFPenPlaced = false;
    // The four pieces join end to start, out along one side and back along the other, so one pen
    // move covers the closed band. A cap repeats its ends as control points, which makes it
    // straight. At zero width its ends coincide and AddSWFShapeOutline drops it.
    const QV_Vector2 side[4] = { one[0], one[1], one[2], one[3] };
    const QV_Vector2 endCap[4] = { one[3], one[3], two[3], two[3] };
    const QV_Vector2 back[4] = { two[3], two[2], two[1], two[0] };
    const QV_Vector2 startCap[4] = { two[0], two[0], one[0], one[0] };
    layer.AddSWFShapeOutline(graphics, out, side, q);
    layer.AddSWFShapeOutline(graphics, out, endCap, q);
    layer.AddSWFShapeOutline(graphics, out, back, q);
    layer.AddSWFShapeOutline(graphics, out, startCap, q);
}

// The shape's segments in edge order with their flags and end widths into job, and the line
// width the job draws with: the average of the ends' widths for an outlined shape.
void CollectSwfSegments(MeshLayer& layer, SwfShapeJob& job, RenderSettings* settings, XGraphics* graphics,
    float documentHeight, float lineScale)
{
    M_Shape* shape = job.fShape;
    job.fCount = shape->GetNumEdges();
    job.fSegments.reset(new SwfWorkSegment[job.fCount > 0 ? job.fCount : 1]);
    job.fSpecial = false;
    job.fVariable = false;
    const bool variableAllowed = !settings || settings->fVariableLineWidths;
    // A band's points later pass through the current transform and are scaled by it, so for a
    // layer without compensation that scale is divided out of the widths beforehand.
    const float pixelScale = layer.fScaleCompensation ? 1.0f : graphics->CurrentScale(false, 0, 0);
    float widthSum = 0;
    for (int32_t i = 0; i < job.fCount; i++) {
        SwfWorkSegment& seg = job.fSegments[i];
        // The new array starts with indeterminate flags, and below they are only ever or-ed into.
        seg = SwfWorkSegment{};
        int32_t curveIndex = -1, s = 0;
        shape->GetEdge(i, curveIndex, s);
        M_Curve* curve = layer.fMesh.GetCurve(curveIndex);
        M_Point* p0 = curve ? curve->GetPoint(s) : nullptr;
        M_Point* p1 = curve ? curve->GetPoint(s + 1) : nullptr;
        if (curve)
            curve->GetSegmentBezier(s, seg.fP);
        if ((p0 && p0->fDangling) || (p1 && p1->fDangling)) {
            seg.fFlags |= kSwfSegmentOpen;
            job.fSpecial = true;
        }
        // An edge whose curve cannot be found is treated like a switched-off one.
        if (!curve || !curve->IsSegmentOn(s)) {
            seg.fFlags |= kSwfSegmentHidden;
            job.fSpecial = true;
        }
        seg.fW0 = p0 ? PointLineWidth(*p0, -1) : -1;
        seg.fW1 = p1 ? PointLineWidth(*p1, -1) : -1;
        // One end with its own width is enough. The test must come before the lines below, which
        // replace the negative marks with the style's width.
        if ((seg.fW0 >= 0 || seg.fW1 >= 0) && variableAllowed) {
            job.fVariable = true;
            job.fSpecial = true;
        }
        // Point widths are fractions of the document height; a negative one follows the style.
        seg.fW0 = (seg.fW0 < 0 ? job.fLineWidth : seg.fW0) * documentHeight / pixelScale;
        // With a style width of 0.01, a document height of 1000 and a pixel scale of 2, an end
        // without its own width gets 0.01 * 1000 / 2 = 5.
        seg.fW1 = (seg.fW1 < 0 ? job.fLineWidth : seg.fW1) * documentHeight / pixelScale;
        widthSum += seg.fW0 + seg.fW1;
        // Open keeps such a segment from being chained and filled, hidden keeps it out of the line
        // passes. The shape does not become special for it, because TracePath also passes over it
        // in the plain case.
        if (SwfSamePoint(seg.fP[0], seg.fP[3]))
            seg.fFlags |= kSwfSegmentOpen | kSwfSegmentHidden;
    }
    if (shape->fHasOutline && job.fCount > 0) {
        // Two widths were added per segment, hidden ones included. Ends of 4, 4, 4 and 8 average
        // to 20 / 4 = 5, and a line scale of 0.5 turns that into 2.5, written as 3 pixels.
        job.fLineWidth = widthSum / (2.0f * job.fCount);
        job.fPixels = Nearest(job.fLineWidth * lineScale);
        job.fPixels = job.fPixels < 1 ? 1 : job.fPixels;
    } else {
        // Without an outline the caller has set the width to 0, so it stays 0 and no line is
        // drawn.
        job.fLineWidth *= documentHeight;
    }
}

// A line of varying width: each visible segment its own shape, a band filled in the line colour,
// or a plain line of the one width where both ends have it and the layer compensates scale.
void WriteSwfBands(MeshLayer& layer, XGraphics* graphics, const SwfShapeJob& job, const QV_Vector2& q,
    float documentHeight, float lineScale, bool mirrored)
{
    for (int32_t i = 0; i < job.fCount; i++) {
        const SwfWorkSegment& seg = job.fSegments[i];
        // Hidden segments are left out, but a dangling one that is switched on still gets its
        // line.
        if ((seg.fFlags & kSwfSegmentHidden) || SwfSamePoint(seg.fP[0], seg.fP[3]))
            continue;
        SwfShape* out = NewShape(layer);
        if (std::fabs(seg.fW0 - seg.fW1) < kEpsilon && layer.fScaleCompensation) {
            SWFShape_setLine(out, static_cast<float>(Nearest(lineScale * seg.fW0)), job.fLine.r, job.fLine.g, job.fLine.b,
                job.fLine.a);
            // Each segment has a new SWF shape, so the pen position of the previous one does not
            // carry over.
            layer.fSWFPenPlaced = false;
            layer.AddSWFShapeOutline(graphics, out, seg.fP, q);
        } else {
            // The band is an area, so the line colour goes in as a fill and no line style is set.
            SwfFill* fill = SWFShape_addSolidFill(out, job.fLine.r, job.fLine.g, job.fLine.b, job.fLine.a);
            layer.fSWFFills.Append(fill);
            SWFShape_setRightFill(out, fill);
            AddBand(layer, graphics, out, seg, q, documentHeight, mirrored);
        }
        EndShape(layer, out, graphics);
    }
}

}  // namespace

// Resolves the colours and width, then collects, chains and orients the segments, in that order
// because each step relies on the one before. A plain shape is written as one SWF shape with fill
// and line together; a special one gets a fill pass and a separate line pass or bands.
void MeshLayer::ExportSWFShape(int32_t index, VornDoc* doc, XGraphics* graphics, RenderSettings* settings,
    const QV_Vector2& q, float lineScale, bool mirrored)
{
    M_Shape* shape = fMesh.GetShape(index);
    if (!shape)
        return;
    const float documentHeight = static_cast<float>(doc->Height());
    // The gradient is looked up at the layer's own time, the document frame moved by the total
    // timing offset.
    const int32_t frame = doc->CurFrame() + TotalTimingOffset();
    SwfShapeJob job;
    job.fShape = shape;
    job.fGraphics = graphics;
    job.fQ = q;
    // What else the shape's styles show is said lost by SaySwfLosses.
    job.fHasGradient = SwfCarriedGradient(shape, frame, job.fGradient) != nullptr;

    ShapeRenderStyle style;
    ResolveShapeRenderStyle(shape, style);
    job.fFill = style.fFillColor;
    job.fLine = style.fLineColor;
    // A first value from the style; CollectSwfSegments replaces it for an outlined shape that has
    // edges.
    job.fPixels = Nearest(documentHeight * style.fLineWidth * lineScale);
    job.fPixels = job.fPixels < 1 ? 1 : job.fPixels;
    job.fLineWidth = shape->fHasOutline ? style.fLineWidth : 0;
    int32_t opacity = Nearest(SwfOpacity(*this) * 255);
    // The value indexes a table row, so it has to stay within 0 to 255; an opacity of 0.5 becomes
    // 128.
    opacity = opacity < 0 ? 0 : (opacity > 255 ? 255 : opacity);
    // A clip gets the layer's opacity when it is placed, so applying it here too would count it
    // twice.
    if (!fSWFClip) {
        job.fFill.a = BlendMulTable[job.fFill.a][opacity];
        job.fLine.a = BlendMulTable[job.fLine.a][opacity];
    }

    CollectSwfSegments(*this, job, settings, graphics, documentHeight, lineScale);
    ChainSwfSegments(job.fSegments.get(), job.fCount);
    OrientSwfContours(job.fSegments.get(), job.fCount, mirrored);

    // Alpha is tested after the opacity went in, so outside a clip a fully transparent layer has
    // neither fill nor line.
    const bool fillOn = shape->fHasFill && job.fFill.a > 0;
    const bool lineOn = job.fLineWidth > kEpsilon && job.fLine.a > 0;
    if (!job.fSpecial) {
        SwfShape* out = NewShape(*this);
        if (fillOn)
            AddFill(*this, out, job, true);
        if (lineOn)
            SWFShape_setLine(out, static_cast<float>(job.fPixels), job.fLine.r, job.fLine.g, job.fLine.b, job.fLine.a);
        // Nothing needs leaving out here, since the only flagged segments a plain shape can have
        // are those without extent, which TracePath passes over itself.
        TracePath(*this, out, job, 0);
        EndShape(*this, out, graphics);
        return;
    }
    if (fillOn) {
        SwfShape* out = NewShape(*this);
        AddFill(*this, out, job, false);
        // Hidden segments stay in the fill path, because a switched-off edge still bounds the
        // filled area; open ones enclose nothing and are left out.
        TracePath(*this, out, job, kSwfSegmentOpen);
        EndShape(*this, out, graphics);
    }
    if (!lineOn)
        return;
    if (!job.fVariable) {
        SwfShape* out = NewShape(*this);
        SWFShape_setLine(out, static_cast<float>(job.fPixels), job.fLine.r, job.fLine.g, job.fLine.b, job.fLine.a);
        // The line pass does the opposite: dangling segments are drawn and hidden ones are not.
        TracePath(*this, out, job, kSwfSegmentHidden);
        EndShape(*this, out, graphics);
        return;
    }
    // One SWF line style has one width, so varying widths are written segment by segment.
    WriteSwfBands(*this, graphics, job, q, documentHeight, lineScale, mirrored);
}
