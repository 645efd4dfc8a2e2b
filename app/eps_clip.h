#pragma once

#include <vector>

#include "qv_vector.h"

// The rectangle of the page a drawing's clip keeps (most writers clip to a plot's frame or a
// pattern's box, never to another shape), and the paths it cuts. Points are in the file's
// default coordinates.
struct EPSClipBox {
    QV_Vector2 low;
    QV_Vector2 high;

    bool Holds(const QV_Vector2& p) const;
    // What both rectangles keep (empty when they do not meet: then nothing is drawn).
    EPSClipBox Within(const EPSClipBox& other) const;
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

// The closed polygon cut to the box: what remains of its area, or nothing.
std::vector<QV_Vector2> EPSClipPolygon(const std::vector<QV_Vector2>& polygon, const EPSClipBox& box);
// The lines of the subpath (closed: its last point joined to its first) cut to the box: the
// runs of it inside, each as its points.
std::vector<std::vector<QV_Vector2>> EPSClipLines(const EPSSubpath& subpath, bool closed, const EPSClipBox& box);
