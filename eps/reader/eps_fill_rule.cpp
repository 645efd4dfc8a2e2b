// The nonzero rule as even-odd edges: the winding number the other subpaths give a subpath's
// own points says what lies on either side of it.

#include "eps_fill_rule.h"
#include "eps_plane_edges.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"

namespace {

struct Outline {
    int32_t curve;
    std::vector<QV_Vector2> points;
    int32_t turn = 0; // +1 anticlockwise, -1 clockwise, 0 no area
};

// How many times the outline winds around p, anticlockwise counting up.
int32_t Winding(const std::vector<QV_Vector2>& points, const QV_Vector2& p)
{
    int32_t winding = 0;
    const size_t n = points.size();
    for (size_t i = 0; i < n; i++) {
        const QV_Vector2& a = points[i];
        const QV_Vector2& b = points[(i + 1) % n];
        const float side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
        if (a.y <= p.y) {
            if (b.y > p.y && side > 0)
                winding++;
        } else if (b.y <= p.y && side < 0) {
            winding--;
        }
    }
    return winding;
}

int32_t Turn(const std::vector<QV_Vector2>& points)
{
    double area = 0;
    const size_t n = points.size();
    for (size_t i = 0; i < n; i++) {
        const QV_Vector2& a = points[i];
        const QV_Vector2& b = points[(i + 1) % n];
        area += double(a.x) * double(b.y) - double(b.x) * double(a.y);
    }
    return area > 0 ? 1 : area < 0 ? -1 : 0;
}

} // namespace

void KeepNonZeroEdges(M_Mesh& mesh, std::vector<int32_t>& curves)
{
    if (curves.size() < 2)
        return;
    std::vector<Outline> outlines;
    for (const int32_t index : curves) {
        M_Curve* curve = mesh.GetCurve(index);
        if (!curve || !curve->fClosed || curve->GetNumPoints() < 3)
            continue;
        Outline outline { index, {} };
        for (int32_t i = 0; i < curve->GetNumPoints(); i++)
            if (const M_Point* point = curve->GetPoint(i))
                outline.points.push_back(point->fPos);
        outline.turn = Turn(outline.points);
        outlines.push_back(std::move(outline));
    }
    std::vector<int32_t> inside;
    for (const Outline& outline : outlines) {
        if (outline.turn == 0 || outline.points.empty())
            continue;
        int32_t around = 0;
        for (const Outline& other : outlines)
            if (&other != &outline)
                around += Winding(other.points, outline.points[0]);
        // Filled just outside it (around) and just inside it (around + its own turn).
        if (around != 0 && around + outline.turn != 0)
            inside.push_back(outline.curve);
    }
    if (inside.empty())
        return;
    std::sort(inside.begin(), inside.end());
    std::vector<int32_t> kept;
    for (const int32_t index : curves) {
        if (std::binary_search(inside.begin(), inside.end(), index))
            continue;
        // Each curve deleted before it moves it down by one.
        const auto before = std::lower_bound(inside.begin(), inside.end(), index) - inside.begin();
        kept.push_back(index - int32_t(before));
    }
    for (auto index = inside.rbegin(); index != inside.rend(); ++index)
        mesh.DeleteCurve(*index);
    curves.swap(kept);
}

namespace {

// Edges beyond this many are not cut against one another: the work grows with their square.
constexpr size_t kMostCrossingEdges = 4000;

using EPSPlaneEdges::Edge;
using EPSPlaneEdges::Point;
using EPSPlaneEdges::WindingOf;

// Where two edges cross inside both (their ends apart), as the shares along each.
bool Cross(const Edge& e, const Edge& f, double& t, double& u)
{
    constexpr double kApart = 1e-9;
    return EPSPlaneEdges::CrossInside(e, f, kApart, t, u);
}

// The edges of the closed curves, each from one point to the next (none of no length).
std::vector<Edge> CurveEdges(M_Mesh& mesh, const std::vector<int32_t>& curves)
{
    std::vector<Edge> edges;
    for (const int32_t index : curves) {
        M_Curve* curve = mesh.GetCurve(index);
        if (!curve || !curve->fClosed || curve->GetNumPoints() < 3)
            continue;
        std::vector<Point> points;
        for (int32_t i = 0; i < curve->GetNumPoints(); i++)
            if (const M_Point* point = curve->GetPoint(i))
                points.push_back(Point { point->fPos.x, point->fPos.y });
        for (size_t i = 0; i < points.size(); i++)
            if (!(points[i] == points[(i + 1) % points.size()]))
                edges.push_back(Edge { points[i], points[(i + 1) % points.size()], {} });
    }
    return edges;
}

// Notes on each edge where the others cross it; false when none crosses another.
bool CutAtCrossings(std::vector<Edge>& edges)
{
    bool crossed = false;
    for (size_t i = 0; i < edges.size(); i++)
        for (size_t j = i + 1; j < edges.size(); j++) {
            double t = 0, u = 0;
            if (!Cross(edges[i], edges[j], t, u))
                continue;
            const Point at { edges[i].a.x + t * (edges[i].b.x - edges[i].a.x), edges[i].a.y + t * (edges[i].b.y - edges[i].a.y) };
            edges[i].cuts.push_back({ t, at });
            edges[j].cuts.push_back({ u, at });
            crossed = true;
        }
    return crossed;
}

// The pieces between the cuts that part filled from unfilled area, turned to have the filled
// side on their left.
std::vector<std::pair<Point, Point>> BoundaryPieces(std::vector<Edge>& edges)
{
    std::vector<std::pair<Point, Point>> pieces;
    for (Edge& e : edges) {
        std::sort(e.cuts.begin(), e.cuts.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
        std::vector<Point> along { e.a };
        for (const auto& cut : e.cuts)
            along.push_back(cut.second);
        along.push_back(e.b);
        for (size_t k = 0; k + 1 < along.size(); k++) {
            const Point& p = along[k];
            const Point& q = along[k + 1];
            const double dx = q.x - p.x, dy = q.y - p.y;
            const double length = std::sqrt(dx * dx + dy * dy);
            if (length <= 0)
                continue;
            const double step = std::min(length * 1e-3, 1e-7);
            const Point middle { (p.x + q.x) / 2, (p.y + q.y) / 2 };
            const bool left = WindingOf(edges, Point { middle.x - dy / length * step, middle.y + dx / length * step }) != 0;
            const bool right = WindingOf(edges, Point { middle.x + dy / length * step, middle.y - dx / length * step }) != 0;
            if (left != right)
                pieces.push_back(left ? std::make_pair(p, q) : std::make_pair(q, p));
        }
    }
    return pieces;
}

// The pieces chained end to start into loops (of three points or more).
std::vector<std::vector<QV_Vector2>> ChainedLoops(const std::vector<std::pair<Point, Point>>& pieces)
{
    std::vector<std::vector<QV_Vector2>> loops;
    std::multimap<Point, size_t> from;
    for (size_t i = 0; i < pieces.size(); i++)
        from.insert({ pieces[i].first, i });
    std::vector<bool> used(pieces.size(), false);
    for (size_t start = 0; start < pieces.size(); start++) {
        if (used[start])
            continue;
        std::vector<QV_Vector2> loop;
        size_t at = start;
        while (true) {
            used[at] = true;
            loop.push_back(QV_Vector2 { float(pieces[at].first.x), float(pieces[at].first.y) });
            if (pieces[at].second == pieces[start].first)
                break;
            auto [low, high] = from.equal_range(pieces[at].second);
            size_t next = pieces.size();
            for (auto it = low; it != high; ++it)
                if (!used[it->second]) {
                    next = it->second;
                    break;
                }
            if (next == pieces.size())
                break;
            at = next;
        }
        if (loop.size() >= 3)
            loops.push_back(std::move(loop));
    }
    return loops;
}

} // namespace

bool NonZeroOutline(M_Mesh& mesh, const std::vector<int32_t>& curves, std::vector<std::vector<QV_Vector2>>& loops)
{
    loops.clear();
    std::vector<Edge> edges = CurveEdges(mesh, curves);
    if (edges.size() < 3 || edges.size() > kMostCrossingEdges)
        return false;
    if (!CutAtCrossings(edges))
        return false;
    loops = ChainedLoops(BoundaryPieces(edges));
    return true;
}
