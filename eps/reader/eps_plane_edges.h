#pragma once
// Straight edges of outlines in page points, as the clip cutter and the fill-rule rewriter take
// them apart where they cross and ask which side of them is filled.

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace EPSPlaneEdges {

struct Point {
    double x, y;
    bool operator<(const Point& o) const { return x < o.x || (x == o.x && y < o.y); }
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};

struct Edge {
    Point a, b;
    // Where other edges cross it, as the share of the way from a to b, with the point there.
    std::vector<std::pair<double, Point>> cuts;
};

// Winding number of all the outlines around p (each edge from a to b, anticlockwise counting up).
inline int32_t WindingOf(const std::vector<Edge>& edges, const Point& p)
{
    int32_t winding = 0;
    for (const Edge& e : edges) {
        const double side = (e.b.x - e.a.x) * (p.y - e.a.y) - (p.x - e.a.x) * (e.b.y - e.a.y);
        if (e.a.y <= p.y) {
            if (e.b.y > p.y && side > 0)
                winding++;
        } else if (e.b.y <= p.y && side < 0) {
            winding--;
        }
    }
    return winding;
}

// Where two edges cross, as the shares along each, more than `apart` from either's ends.
inline bool CrossInside(const Edge& e, const Edge& f, double apart, double& t, double& u)
{
    const double rx = e.b.x - e.a.x, ry = e.b.y - e.a.y, sx = f.b.x - f.a.x, sy = f.b.y - f.a.y;
    const double denominator = rx * sy - ry * sx;
    if (std::fabs(denominator) < 1e-30)
        return false;
    const double qx = f.a.x - e.a.x, qy = f.a.y - e.a.y;
    t = (qx * sy - qy * sx) / denominator;
    u = (qx * ry - qy * rx) / denominator;
    return t > apart && t < 1 - apart && u > apart && u < 1 - apart;
}

} // namespace EPSPlaneEdges
