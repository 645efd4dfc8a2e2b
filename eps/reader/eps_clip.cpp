// Clipping to a rectangle, as drawings clip: a plot to its frame, a hatching to the box it fills.
// A path inside the rectangle passes as it is; only one that crosses its edge is cut, its curves
// as the short lines that follow them.

#include "eps_clip.h"

#include <algorithm>
#include <cmath>

namespace {

// Points this close to an edge are on it: coordinates are points of the page.
constexpr float kOnEdge = 0.01f;

// Lines along a cubic that is cut: close enough to the curve at the sizes drawings are drawn.
constexpr int32_t kCubicSteps = 16;

bool Same(const QV_Vector2& a, const QV_Vector2& b)
{
    return std::fabs(a.x - b.x) <= kOnEdge && std::fabs(a.y - b.y) <= kOnEdge;
}

// One side of the box, for the polygon's cut: the axis (0 x, 1 y), the edge's value and which
// side of it is kept.
struct Side {
    int32_t axis;
    float at;
    bool keepAbove;

    float Of(const QV_Vector2& p) const { return axis == 0 ? p.x : p.y; }
    bool Keeps(const QV_Vector2& p) const { return keepAbove ? Of(p) >= at : Of(p) <= at; }
    QV_Vector2 Crossing(const QV_Vector2& a, const QV_Vector2& b) const
    {
        const float t = (at - Of(a)) / (Of(b) - Of(a));
        return a + (b - a) * t;
    }
};

std::vector<QV_Vector2> CutBy(const std::vector<QV_Vector2>& polygon, const Side& side)
{
    std::vector<QV_Vector2> kept;
    for (size_t i = 0; i < polygon.size(); i++) {
        const QV_Vector2& a = polygon[i];
        const QV_Vector2& b = polygon[(i + 1) % polygon.size()];
        const bool inA = side.Keeps(a), inB = side.Keeps(b);
        if (inA)
            kept.push_back(a);
        if (inA != inB)
            kept.push_back(side.Crossing(a, b));
    }
    return kept;
}

// The part of the line a to b inside the box, by its parameters along it; false when none is.
bool CutLine(QV_Vector2& a, QV_Vector2& b, const EPSClipBox& box)
{
    float t0 = 0, t1 = 1;
    const QV_Vector2 d = b - a;
    const float p[4] = { -d.x, d.x, -d.y, d.y };
    const float q[4] = { a.x - box.low.x, box.high.x - a.x, a.y - box.low.y, box.high.y - a.y };
    for (int32_t i = 0; i < 4; i++) {
        if (p[i] == 0) {
            if (q[i] < -kOnEdge)
                return false;
            continue;
        }
        const float t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    if (t0 > t1)
        return false;
    const QV_Vector2 from = a;
    a = from + d * t0;
    b = from + d * t1;
    return true;
}

} // namespace

bool EPSClipBox::Holds(const QV_Vector2& p) const
{
    return !Empty() && p.x >= low.x - kOnEdge && p.x <= high.x + kOnEdge && p.y >= low.y - kOnEdge
        && p.y <= high.y + kOnEdge;
}

EPSClipBox EPSClipBox::Within(const EPSClipBox& other) const
{
    const EPSClipBox both { QV_Vector2 { std::max(low.x, other.low.x), std::max(low.y, other.low.y) },
        QV_Vector2 { std::min(high.x, other.high.x), std::min(high.y, other.high.y) } };
    return both.Empty() ? None() : both;
}

EPSClipBox EPSClipBox::Inset(float by) const
{
    return EPSClipBox { QV_Vector2 { low.x + by, low.y + by }, QV_Vector2 { high.x - by, high.y - by } };
}

void EPSPathLog::Move(const QV_Vector2& p) { fSubpaths.push_back(EPSSubpath { { p }, false }); }

void EPSPathLog::Line(const QV_Vector2& from, const QV_Vector2& p)
{
    if (fSubpaths.empty() || fSubpaths.back().closed)
        Move(from);
    fSubpaths.back().points.push_back(p);
}

void EPSPathLog::Cubic(const QV_Vector2& from, const QV_Vector2* q)
{
    for (int32_t i = 1; i <= kCubicSteps; i++) {
        const float t = float(i) / float(kCubicSteps), u = 1 - t;
        Line(from, from * (u * u * u) + q[0] * (3 * u * u * t) + q[1] * (3 * u * t * t) + q[2] * (t * t * t));
    }
}

void EPSPathLog::Close()
{
    if (!fSubpaths.empty())
        fSubpaths.back().closed = true;
}

bool EPSPathLog::Inside(const EPSClipBox& box) const
{
    for (const EPSSubpath& subpath : fSubpaths)
        for (const QV_Vector2& p : subpath.points)
            if (!box.Holds(p))
                return false;
    return true;
}

bool EPSPathLog::Rectangle(EPSClipBox& box) const
{
    const EPSSubpath* only = nullptr;
    for (const EPSSubpath& subpath : fSubpaths) {
        if (subpath.points.size() < 2)
            continue;
        if (only)
            return false;
        only = &subpath;
    }
    if (!only)
        return false;
    std::vector<QV_Vector2> corners = only->points;
    if (corners.size() > 1 && Same(corners.front(), corners.back()))
        corners.pop_back();
    if (corners.size() != 4)
        return false;
    box = EPSClipBox { corners[0], corners[0] };
    for (size_t i = 0; i < 4; i++) {
        const QV_Vector2& a = corners[i];
        const QV_Vector2& b = corners[(i + 1) % 4];
        if (std::fabs(a.x - b.x) > kOnEdge && std::fabs(a.y - b.y) > kOnEdge)
            return false;
        box.low = QV_Vector2 { std::min(box.low.x, a.x), std::min(box.low.y, a.y) };
        box.high = QV_Vector2 { std::max(box.high.x, a.x), std::max(box.high.y, a.y) };
    }
    return true;
}

std::vector<QV_Vector2> EPSClipPolygon(const std::vector<QV_Vector2>& polygon, const EPSClipBox& box)
{
    std::vector<QV_Vector2> kept = polygon;
    const Side sides[4] = { { 0, box.low.x, true }, { 0, box.high.x, false }, { 1, box.low.y, true },
        { 1, box.high.y, false } };
    for (const Side& side : sides) {
        if (kept.empty())
            break;
        kept = CutBy(kept, side);
    }
    return kept.size() >= 3 ? kept : std::vector<QV_Vector2> {};
}

namespace {

QV_Vector2 LeftOf(const QV_Vector2& a, const QV_Vector2& b)
{
    const QV_Vector2 d = (b - a).Norm();
    return QV_Vector2 { -d.y, d.x };
}

// The subpath's points without repeats (a closed one's last not again its first); closed stays
// true only for a subpath of three points or more.
std::vector<QV_Vector2> Corners(const EPSSubpath& subpath, bool& closed)
{
    std::vector<QV_Vector2> points;
    for (const QV_Vector2& p : subpath.points)
        if (points.empty() || !Same(points.back(), p))
            points.push_back(p);
    if (closed && points.size() > 2 && Same(points.front(), points.back()))
        points.pop_back();
    closed = closed && points.size() > 2;
    return points;
}

// One side of the line (h: the half width, negative for the right side), point by point.
std::vector<QV_Vector2> OffsetSide(const std::vector<QV_Vector2>& p, bool closed, float h)
{
    const size_t n = p.size();
    std::vector<QV_Vector2> side;
    for (size_t i = 0; i < n; i++) {
        const bool hasIn = closed || i > 0, hasOut = closed || i + 1 < n;
        const QV_Vector2 in = hasIn ? LeftOf(p[(i + n - 1) % n], p[i]) : LeftOf(p[i], p[i + 1]);
        const QV_Vector2 out = hasOut ? LeftOf(p[i], p[(i + 1) % n]) : in;
        const QV_Vector2 mid = in + out;
        const float along = mid.Mag() > 1e-6f ? (mid.Norm()).Dot(in) : 0.0f;
        if (along >= 0.25f) {
            side.push_back(p[i] + mid.Norm() * (h / along));
        } else {
            side.push_back(p[i] + in * h);
            side.push_back(p[i] + out * h);
        }
    }
    return side;
}

} // namespace

std::vector<std::vector<QV_Vector2>> EPSStrokeOutline(const EPSSubpath& subpath, bool closed, float halfWidth)
{
    const std::vector<QV_Vector2> points = Corners(subpath, closed);
    if (points.size() < 2 || !(halfWidth > 0))
        return {};
    std::vector<QV_Vector2> left = OffsetSide(points, closed, halfWidth);
    std::vector<QV_Vector2> right = OffsetSide(points, closed, -halfWidth);
    // A closed line's two edges turn opposite ways, so that the nonzero rule as well as the
    // even-odd one leaves the inside a hole.
    if (closed)
        return { left, std::vector<QV_Vector2>(right.rbegin(), right.rend()) };
    left.insert(left.end(), right.rbegin(), right.rend());
    return { left };
}

namespace {

// A corner the line turns at: its point, the unit directions in and out, and the sine of half the
// angle between the two lines there (1 for no turn).
struct Turn {
    QV_Vector2 at, in, out;
    float halfSine;
};

// The corners of the subpath the line turns at (an open one's ends are none); a turn straight
// back on itself is left out unless asked for (its half sine 0), as it has no outer side.
std::vector<Turn> Turns(const EPSSubpath& subpath, bool closed, bool reversals = false)
{
    std::vector<Turn> turns;
    const std::vector<QV_Vector2> p = Corners(subpath, closed);
    const size_t n = p.size();
    for (size_t i = closed ? 0 : 1; i < (closed ? n : n - 1) && n >= 3; i++) {
        const QV_Vector2 in = (p[i] - p[(i + n - 1) % n]).Norm();
        const QV_Vector2 out = (p[(i + 1) % n] - p[i]).Norm();
        const float halfSine = std::sqrt(std::max(0.0f, (1 + in.Dot(out)) / 2));
        if (halfSine > 1e-6f)
            turns.push_back(Turn { p[i], in, out, halfSine });
        else if (reversals)
            turns.push_back(Turn { p[i], in, out, 0.0f });
    }
    return turns;
}

} // namespace

EPSCornerReach EPSCornersReach(const EPSSubpath& subpath, bool closed, float halfWidth, int32_t join, float miterLimit)
{
    EPSCornerReach reach;
    if (join == 1 || !(halfWidth > 0))
        return reach;
    // A line that turns straight back is cut off flat there, past any mitre limit, where the
    // layer rounds it by half its width.
    for (const Turn& t : Turns(subpath, closed, true)) {
        if (join == 0 && t.halfSine > 0 && 1 / t.halfSine <= miterLimit)
            reach.mitres = std::max(reach.mitres, halfWidth / t.halfSine - halfWidth);
        else
            reach.bevels = std::max(reach.bevels, halfWidth * (1 - t.halfSine));
    }
    return reach;
}

std::vector<std::vector<QV_Vector2>> EPSLineMitres(
    const EPSSubpath& subpath, bool closed, float halfWidth, int32_t join, float miterLimit, float reach)
{
    std::vector<std::vector<QV_Vector2>> wedges;
    if (join != 0 || !(halfWidth > 0))
        return wedges;
    for (const Turn& t : Turns(subpath, closed)) {
        if (1 / t.halfSine > miterLimit || halfWidth / t.halfSine - halfWidth < reach)
            continue;
        // The outer side is the one the line turns away from.
        const float turn = t.in.x * t.out.y - t.in.y * t.out.x;
        const float side = turn > 0 ? -halfWidth : halfWidth;
        const QV_Vector2 inEdge = t.at + QV_Vector2 { -t.in.y, t.in.x } * side;
        const QV_Vector2 outEdge = t.at + QV_Vector2 { -t.out.y, t.out.x } * side;
        const QV_Vector2 middle = (inEdge + outEdge) / 2 - t.at;
        if (!(middle.Mag() > 1e-6f))
            continue;
        const QV_Vector2 tip = t.at + middle.Norm() * (halfWidth / t.halfSine);
        wedges.push_back({ t.at, inEdge, tip, outEdge });
    }
    return wedges;
}

std::vector<std::vector<QV_Vector2>> EPSClipLines(const EPSSubpath& subpath, bool closed, const EPSClipBox& box)
{
    std::vector<QV_Vector2> points = subpath.points;
    if (closed && points.size() > 2 && !Same(points.front(), points.back()))
        points.push_back(points.front());
    std::vector<std::vector<QV_Vector2>> runs;
    for (size_t i = 1; i < points.size(); i++) {
        QV_Vector2 a = points[i - 1], b = points[i];
        if (!CutLine(a, b, box))
            continue;
        if (runs.empty() || !Same(runs.back().back(), a))
            runs.push_back({ a });
        runs.back().push_back(b);
    }
    return runs;
}

std::vector<std::vector<QV_Vector2>> EPSLineCaps(const EPSSubpath& subpath, float halfWidth, int32_t cap)
{
    std::vector<std::vector<QV_Vector2>> caps;
    const std::vector<QV_Vector2>& p = subpath.points;
    if ((cap != 1 && cap != 2) || p.size() < 2 || !(halfWidth > 0))
        return caps;
    // Each end, with the direction out of the line there (from its nearest distinct point).
    for (const bool first : { true, false }) {
        const QV_Vector2 end = first ? p.front() : p.back();
        QV_Vector2 out { 0, 0 };
        for (size_t i = 1; i < p.size(); i++) {
            const QV_Vector2 other = first ? p[i] : p[p.size() - 1 - i];
            const float dx = end.x - other.x, dy = end.y - other.y;
            const float length = std::sqrt(dx * dx + dy * dy);
            if (length > kOnEdge) {
                out = QV_Vector2 { dx / length, dy / length };
                break;
            }
        }
        if (out.x == 0 && out.y == 0)
            return {};
        const QV_Vector2 side { -out.y * halfWidth, out.x * halfWidth };
        const QV_Vector2 ahead { out.x * halfWidth, out.y * halfWidth };
        std::vector<QV_Vector2> area;
        if (cap == 2) {
            area = { end + side, end + side + ahead, end - side + ahead, end - side };
        } else {
            // The half disc beyond the end, from one side round to the other.
            constexpr int32_t kSteps = 16;
            for (int32_t k = 0; k <= kSteps; k++) {
                const float turn = 3.14159265f * float(k) / float(kSteps);
                const float c = std::cos(turn), s = std::sin(turn);
                area.push_back(end + QV_Vector2 { side.x * c + ahead.x * s, side.y * c + ahead.y * s });
            }
        }
        caps.push_back(area);
    }
    return caps;
}

namespace {

// How far p stands left of the edge a to b (inside an anticlockwise outline), in points.
float LeftDistance(const QV_Vector2& a, const QV_Vector2& b, const QV_Vector2& p)
{
    const QV_Vector2 d = b - a;
    const float length = d.Mag();
    return length > 0 ? (d.x * (p.y - a.y) - d.y * (p.x - a.x)) / length : 0.0f;
}

} // namespace

bool EPSConvexOutline(const EPSSubpath& subpath, std::vector<QV_Vector2>& outline)
{
    bool closed = true;
    std::vector<QV_Vector2> p = Corners(subpath, closed);
    if (!closed || p.size() < 3)
        return false;
    double area = 0;
    for (size_t i = 0; i < p.size(); i++) {
        const QV_Vector2& a = p[i];
        const QV_Vector2& b = p[(i + 1) % p.size()];
        area += double(a.x) * double(b.y) - double(b.x) * double(a.y);
    }
    if (area == 0)
        return false;
    if (area < 0)
        std::reverse(p.begin(), p.end());
    // Every corner turns left (or goes straight on, within what a curve's steps bend).
    const size_t n = p.size();
    for (size_t i = 0; i < n; i++)
        if (LeftDistance(p[i], p[(i + 1) % n], p[(i + 2) % n]) < -kOnEdge)
            return false;
    outline = p;
    return true;
}

bool EPSInsideConvex(const std::vector<EPSSubpath>& path, const std::vector<QV_Vector2>& convex, float margin)
{
    const size_t n = convex.size();
    for (const EPSSubpath& subpath : path)
        for (const QV_Vector2& p : subpath.points)
            for (size_t i = 0; i < n; i++)
                if (LeftDistance(convex[i], convex[(i + 1) % n], p) < margin - kOnEdge)
                    return false;
    return true;
}

std::vector<QV_Vector2> EPSClipToConvex(const std::vector<QV_Vector2>& polygon, const std::vector<QV_Vector2>& convex)
{
    std::vector<QV_Vector2> kept = polygon;
    const size_t n = convex.size();
    for (size_t e = 0; e < n && !kept.empty(); e++) {
        const QV_Vector2& a = convex[e];
        const QV_Vector2& b = convex[(e + 1) % n];
        std::vector<QV_Vector2> next;
        for (size_t i = 0; i < kept.size(); i++) {
            const QV_Vector2& p = kept[i];
            const QV_Vector2& q = kept[(i + 1) % kept.size()];
            const float dp = LeftDistance(a, b, p), dq = LeftDistance(a, b, q);
            if (dp >= 0)
                next.push_back(p);
            if ((dp >= 0) != (dq >= 0))
                next.push_back(p + (q - p) * (dp / (dp - dq)));
        }
        kept.swap(next);
    }
    return kept.size() >= 3 ? kept : std::vector<QV_Vector2> {};
}

std::vector<std::vector<QV_Vector2>> EPSClipRunsToConvex(
    const std::vector<std::vector<QV_Vector2>>& runs, const std::vector<QV_Vector2>& convex)
{
    std::vector<std::vector<QV_Vector2>> out;
    const size_t n = convex.size();
    for (const std::vector<QV_Vector2>& run : runs)
        for (size_t i = 1; i < run.size(); i++) {
            // The part of the segment left of every edge, by its parameters along it.
            float t0 = 0, t1 = 1;
            for (size_t e = 0; e < n && t0 <= t1; e++) {
                const float d0 = LeftDistance(convex[e], convex[(e + 1) % n], run[i - 1]);
                const float d1 = LeftDistance(convex[e], convex[(e + 1) % n], run[i]);
                if (d0 < 0 && d1 < 0)
                    t1 = -1;
                else if (d0 < 0)
                    t0 = std::max(t0, d0 / (d0 - d1));
                else if (d1 < 0)
                    t1 = std::min(t1, d0 / (d0 - d1));
            }
            if (t0 > t1)
                continue;
            const QV_Vector2 d = run[i] - run[i - 1];
            const QV_Vector2 a = run[i - 1] + d * t0, b = run[i - 1] + d * t1;
            if (out.empty() || !Same(out.back().back(), a))
                out.push_back({ a });
            out.back().push_back(b);
        }
    return out;
}
