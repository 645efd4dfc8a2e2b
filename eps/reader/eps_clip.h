#pragma once

#include <vector>

#include "qv_vector.h"

// The rectangle of the page a drawing's clip keeps (most writers clip to a plot's frame or a
// pattern's box, never to another shape), and the paths it cuts. Points are in the file's
// default coordinates.
struct EPSClipBox {
    QV_Vector2 low;
    QV_Vector2 high;

    // A clip that keeps nothing (low above high), as one of two rectangles that do not meet.
    static EPSClipBox None() { return EPSClipBox { QV_Vector2 { 1, 1 }, QV_Vector2 { 0, 0 } }; }
    bool Empty() const { return low.x > high.x || low.y > high.y; }
    // Whether p lies inside (at an edge included); never for an empty box.
    bool Holds(const QV_Vector2& p) const;
    // What both rectangles keep: empty when they do not meet (then nothing is drawn), the line
    // along which they meet when they only touch.
    EPSClipBox Within(const EPSClipBox& other) const;
    // The rectangle moved in by by on every side (out for a negative by); empty (low above
    // high) when it is narrower than that.
    EPSClipBox Inset(float by) const;
};

// A subpath as its points, curves followed by short lines.
struct EPSSubpath {
    std::vector<QV_Vector2> points;
    bool closed = false;
};

// The path under construction as the page sees it, kept beside the mesh's curves so that a
// paint under a clip can be cut to it.
class EPSPathLog {
public:
    void Move(const QV_Vector2& p);
    // A line from the pen (from) to p; from starts a subpath when none is open.
    void Line(const QV_Vector2& from, const QV_Vector2& p);
    // A cubic from the pen through the control points q[0], q[1] to q[2].
    void Cubic(const QV_Vector2& from, const QV_Vector2* q);
    void Close();
    void Clear() { fSubpaths.clear(); }
    const std::vector<EPSSubpath>& Subpaths() const { return fSubpaths; }
    // Whether every point lies inside the box (at its edge included).
    bool Inside(const EPSClipBox& box) const;
    // The box of a path that is one rectangle along the page's axes; false for any other path.
    bool Rectangle(EPSClipBox& box) const;

private:
    std::vector<EPSSubpath> fSubpaths;
};

// Clips to other shapes than rectangles: the convex ones (a triangle, a circle, a rectangle
// turned on the page) are followed, each as its corners turning anticlockwise. The outline of
// the path when it is one convex subpath; false for any other.
bool EPSConvexOutline(const EPSSubpath& subpath, std::vector<QV_Vector2>& outline);
// Whether every point of the path stands inside the convex outline, at least margin in from
// its edges.
bool EPSInsideConvex(const std::vector<EPSSubpath>& path, const std::vector<QV_Vector2>& convex, float margin);
// The closed polygon cut to the convex outline, or nothing.
std::vector<QV_Vector2> EPSClipToConvex(const std::vector<QV_Vector2>& polygon, const std::vector<QV_Vector2>& convex);
// The runs of a line cut to the convex outline: the parts of each inside, each as its points.
std::vector<std::vector<QV_Vector2>> EPSClipRunsToConvex(
    const std::vector<std::vector<QV_Vector2>>& runs, const std::vector<QV_Vector2>& convex);

// The closed polygon cut to the box: what remains of its area, or nothing.
std::vector<QV_Vector2> EPSClipPolygon(const std::vector<QV_Vector2>& polygon, const EPSClipBox& box);
// The area a line of the given half width along the subpath covers, as rings filled by the
// nonzero rule (the even-odd one fills them alike but where the line crosses itself): an open
// line's two sides joined across its ends (cut square there), a closed line's outer and inner
// edges, turning opposite ways. Corners are mitred, and bevelled where a mitre would reach
// further than four half widths. Nothing for a subpath of less than two distinct points.
std::vector<std::vector<QV_Vector2>> EPSStrokeOutline(const EPSSubpath& subpath, bool closed, float halfWidth);
// The areas PostScript's round (cap 1) or square (cap 2) ends add beyond an open line's ends,
// which the layer ends flat: a disc of the half width around each end, or a half-width square
// out past it. Nothing for butt ends, or a subpath of less than two distinct points.
std::vector<std::vector<QV_Vector2>> EPSLineCaps(const EPSSubpath& subpath, float halfWidth, int32_t cap);
// How far (in points) the corners of a line of the given half width along the subpath stand
// out from round ones at the furthest, its mitres' tips beyond the round and its bevels' cuts
// short of it (join: PostScript's 0 mitre, 1 round, 2 bevel; a mitre longer than the limit is
// bevelled).
struct EPSCornerReach {
    float mitres = 0;
    float bevels = 0;
};
EPSCornerReach EPSCornersReach(const EPSSubpath& subpath, bool closed, float halfWidth, int32_t join, float miterLimit);
// The areas PostScript's mitred corners (join 0, within the limit) add beyond the round ones the
// layer joins with: at each corner whose tip stands at least reach points past the round join,
// the wedge between the two lines' outer edges and the tip. Nothing for other joins.
std::vector<std::vector<QV_Vector2>> EPSLineMitres(
    const EPSSubpath& subpath, bool closed, float halfWidth, int32_t join, float miterLimit, float reach);
// The lines of the subpath (closed: its last point joined to its first) cut to the box: the
// runs of it inside, each as its points.
std::vector<std::vector<QV_Vector2>> EPSClipLines(const EPSSubpath& subpath, bool closed, const EPSClipBox& box);
