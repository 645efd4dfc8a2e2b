#include "edge_recording.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Rows beyond its ends an edge may touch: a crossing a row above the band's first, and a smoothed
// line's walk a row beyond its ends, rounded up.
constexpr float kEdgeReach = 4.0f;

// Bitwise, so that an edge joins the one before only where replaying it from that one's end
// gives it the very same start.
bool SameBits(float a, float b)
{
    uint32_t ua, ub;
    std::memcpy(&ua, &a, sizeof ua);
    std::memcpy(&ub, &b, sizeof ub);
    return ua == ub;
}

} // namespace

void EdgeRecording::FitToUse()
{
    ::FitToUse(fPoints);
    ::FitToUse(fBreaks);
    ::FitToUse(fShapes);
}

void EdgeRecording::Clear()
{
    fPoints.clear();
    fBreaks.clear();
    fShapes.clear();
    fOpen = false;
    fFaithful = true;
}

void EdgeRecording::BeginShape(const QV_Graphics& g)
{
    // Smooth fills keep curves, not edges, and tracked bounds would go unwidened on replay.
    if (g.fAntialias || g.fTrackBounds || fOpen)
        fFaithful = false;
    const int32_t points = int32_t(fPoints.size()), breaks = int32_t(fBreaks.size());
    fShapes.push_back(Shape { points, points, breaks, breaks, g.fColor, g.fFillMode, g.fSmoothing, 0, 0 });
    fOpen = true;
}

void EdgeRecording::AddEdge(float x0, float y0, float x1, float y1)
{
    if (!fOpen) {
        fFaithful = false;
        return;
    }
    const Shape& shape = fShapes.back();
    const bool joins = int32_t(fPoints.size()) > shape.firstPoint && SameBits(fPoints.back().x, x0)
        && SameBits(fPoints.back().y, y0);
    if (!joins) {
        fBreaks.push_back(int32_t(fPoints.size()));
        fPoints.push_back(QV_Vector2 { x0, y0 });
    }
    fPoints.push_back(QV_Vector2 { x1, y1 });
}

void EdgeRecording::EndShape(const QV_Graphics& g)
{
    if (!fOpen || fShapes.empty()) {
        fFaithful = false;
        return;
    }
    Shape& shape = fShapes.back();
    shape.endPoint = int32_t(fPoints.size());
    shape.endBreak = int32_t(fBreaks.size());
    float top = INFINITY, bottom = -INFINITY;
    for (int32_t i = shape.firstPoint; i < shape.endPoint; i++) {
        const float y = fPoints[size_t(i)].y;
        top = y < top ? y : top;
        bottom = y > bottom ? y : bottom;
        if (!std::isfinite(y)) {
            top = -INFINITY;
            bottom = INFINITY;
            break;
        }
    }
    shape.top = top;
    shape.bottom = bottom;
    // The edges' smoothed lines are drawn in the colour and smoothing of their time, the fill in
    // those of the end: replayed, both are the shape's one state.
    const rgb_color c = g.fColor;
    if (c.r != shape.color.r || c.g != shape.color.g || c.b != shape.color.b || c.a != shape.color.a
        || g.fFillMode != shape.fillMode || g.fSmoothing != shape.smoothing)
        fFaithful = false;
    // The near plane's cut closes the outline with edges of EndShape's own.
    if (g.fShapeClipped || g.fNearPointCount > 0 || g.fAntialias || g.fTrackBounds)
        fFaithful = false;
    fOpen = false;
}

void EdgeRecording::ReplayShape(QV_Graphics& g, const Shape& shape, float low, float high) const
{
    g.BeginShape();
    for (int32_t b = shape.firstBreak; b < shape.endBreak; b++) {
        const int32_t first = fBreaks[size_t(b)];
        const int32_t end = b + 1 < shape.endBreak ? fBreaks[size_t(b) + 1] : shape.endPoint;
        for (int32_t i = first; i + 1 < end; i++) {
            const QV_Vector2 a = fPoints[size_t(i)], z = fPoints[size_t(i) + 1];
            if ((a.y < low && z.y < low) || (a.y > high && z.y > high))
                continue;
            g.AddEdge(a.x, a.y, z.x, z.y);
        }
    }
    g.EndShape();
}

void EdgeRecording::Replay(QV_Graphics& g, int32_t first, int32_t end) const
{
    const float low = float(g.fBandTop) - kEdgeReach, high = float(g.fBandBottom) + kEdgeReach;
    // Most shapes of a large layer miss a band: their state is taken only by those that reach
    // it, and by the last, which the graphics keeps.
    for (int32_t s = first; s < end; s++) {
        const Shape& shape = fShapes[size_t(s)];
        // An empty shape fills nothing and raises no flag.
        const bool misses = shape.bottom < low || shape.top > high;
        if (misses && s + 1 < end)
            continue;
        g.SetColorStruct(shape.color);
        g.SetFillMode(shape.fillMode);
        g.SetSmoothing(shape.smoothing);
        if (!misses)
            ReplayShape(g, shape, low, high);
    }
}
