// Cutting to a clip of any shape: the edges of what is painted and of the clip are cut where they
// cross, the pieces that part what both keep from the rest are kept, and those are chained into
// loops. Only the clip's edges near what is painted are looked at, so a clip of some thousand
// edges costs a small area little.

#include "eps_clip_region.h"
#include "eps_plane_edges.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace {

using EPSPlaneEdges::Edge;
using EPSPlaneEdges::Point;
using EPSPlaneEdges::WindingOf;

struct Box {
    double lowX = 1e300, lowY = 1e300, highX = -1e300, highY = -1e300;
    void Add(const Point& p)
    {
        lowX = std::min(lowX, p.x), lowY = std::min(lowY, p.y);
        highX = std::max(highX, p.x), highY = std::max(highY, p.y);
    }
    bool Meets(const Edge& e) const
    {
        return std::max(e.a.x, e.b.x) >= lowX && std::min(e.a.x, e.b.x) <= highX && std::max(e.a.y, e.b.y) >= lowY
            && std::min(e.a.y, e.b.y) <= highY;
    }
};

// A point held to a grid of a hundredth of a point: rows written as x y width height meet where
// their sums agree only to a float's last digits, and would leave slivers between them.
Point Of(const QV_Vector2& p)
{
    constexpr double kGrid = 100;
    return Point { std::round(double(p.x) * kGrid) / kGrid, std::round(double(p.y) * kGrid) / kGrid };
}

// The closed polygon's edges (each from a point to the next, the last back to the first).
void AddEdges(const std::vector<QV_Vector2>& ring, std::vector<Edge>& edges)
{
    for (size_t i = 0; i < ring.size(); i++) {
        const Point a = Of(ring[i]), b = Of(ring[(i + 1) % ring.size()]);
        if (!(a == b))
            edges.push_back(Edge { a, b, {} });
    }
}

bool Filled(int32_t winding, bool evenOdd) { return evenOdd ? (winding & 1) != 0 : winding != 0; }

// Whether p lies on the edge between its ends (within a hair: the points were floats).
bool Touches(const Edge& e, const Point& p, double& t)
{
    constexpr double kHair = 1e-6;
    const double dx = e.b.x - e.a.x, dy = e.b.y - e.a.y;
    const double length2 = dx * dx + dy * dy;
    if (!(length2 > 0))
        return false;
    t = ((p.x - e.a.x) * dx + (p.y - e.a.y) * dy) / length2;
    const double off = std::fabs((p.x - e.a.x) * dy - (p.y - e.a.y) * dx) / std::sqrt(length2);
    return off <= kHair && t * std::sqrt(length2) > kHair && (1 - t) * std::sqrt(length2) > kHair;
}

// Both edges cut where they cross, and each where an end of the other lies on it (edges that run
// along one another, as the rows of a picture's mask do, are cut where the other ends).
void CutPair(Edge& e, Edge& f)
{
    double t = 0, u = 0;
    if (EPSPlaneEdges::CrossInside(e, f, 0, t, u)) {
        // Held to a fine grid: where three edges or more cross at one point (the parts of a clip
        // meeting along a line that a painted edge crosses), each pair's crossing is the same
        // point, and the pieces either side of it chain up.
        constexpr double kFine = 1e6;
        const Point at { std::round((e.a.x + t * (e.b.x - e.a.x)) * kFine) / kFine,
            std::round((e.a.y + t * (e.b.y - e.a.y)) * kFine) / kFine };
        e.cuts.push_back({ t, at });
        f.cuts.push_back({ u, at });
        return;
    }
    for (const Point& p : { f.a, f.b })
        if (Touches(e, p, t))
            e.cuts.push_back({ t, p });
    for (const Point& p : { e.a, e.b })
        if (Touches(f, p, u))
            f.cuts.push_back({ u, p });
}

// Every two of the edges cut against each other, those whose heights overlap alone (a sweep up
// the page), so that rows side by side cost little.
void CutAtCrossings(std::vector<Edge*>& edges)
{
    const auto low = [](const Edge* e) { return std::min(e->a.y, e->b.y); };
    std::sort(edges.begin(), edges.end(), [&](const Edge* l, const Edge* r) { return low(l) < low(r); });
    for (size_t i = 0; i < edges.size(); i++) {
        const double high = std::max(edges[i]->a.y, edges[i]->b.y);
        for (size_t j = i + 1; j < edges.size() && low(edges[j]) <= high; j++)
            CutPair(*edges[i], *edges[j]);
    }
}

void CutAtCrossings(std::vector<Edge>& ours, std::vector<Edge>& theirs)
{
    std::vector<Edge*> all;
    for (Edge& e : ours)
        all.push_back(&e);
    for (Edge& e : theirs)
        all.push_back(&e);
    CutAtCrossings(all);
}

// Our edges alone cut where the others cross them or end on them.
void CutOurs(std::vector<Edge>& ours, const std::vector<Edge>& theirs)
{
    for (Edge& e : ours)
        for (Edge f : theirs)
            CutPair(e, f);
}

using Piece = std::pair<Point, Point>;

// The pieces of the edges between their cuts that have kept area on one side only, turned to
// have it on their left.
template <typename Keeps>
void KeptPieces(std::vector<Edge>& edges, const Keeps& keeps, std::vector<Piece>& pieces)
{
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
            if (!(length > 0))
                continue;
            const double step = std::min(length * 1e-3, 1e-4);
            const Point middle { (p.x + q.x) / 2, (p.y + q.y) / 2 };
            const bool left = keeps(Point { middle.x - dy / length * step, middle.y + dx / length * step });
            const bool right = keeps(Point { middle.x + dy / length * step, middle.y - dx / length * step });
            if (left != right)
                pieces.push_back(left ? Piece { p, q } : Piece { q, p });
        }
    }
}

// The loop without the points it passes straight through (where an edge was cut at the end of
// another lying along it).
void Straighten(std::vector<QV_Vector2>& loop)
{
    for (size_t i = 0; loop.size() > 3 && i < loop.size();) {
        const QV_Vector2& a = loop[(i + loop.size() - 1) % loop.size()];
        const QV_Vector2& b = loop[i];
        const QV_Vector2& c = loop[(i + 1) % loop.size()];
        const double cross = (double(b.x) - a.x) * (double(c.y) - b.y) - (double(b.y) - a.y) * (double(c.x) - b.x);
        const double along = (double(b.x) - a.x) * (double(c.x) - b.x) + (double(b.y) - a.y) * (double(c.y) - b.y);
        const double ab = std::hypot(double(b.x) - a.x, double(b.y) - a.y), bc = std::hypot(double(c.x) - b.x, double(c.y) - b.y);
        if (std::fabs(cross) <= 1e-6 * ab * bc && along > 0)
            loop.erase(loop.begin() + std::ptrdiff_t(i));
        else
            i++;
    }
}

// The pieces chained end to start into loops (a piece the same as one before it, as where the
// painted edge lies along the clip's, is taken once).
std::vector<std::vector<QV_Vector2>> Chain(std::vector<Piece> pieces)
{
    std::sort(pieces.begin(), pieces.end());
    pieces.erase(std::unique(pieces.begin(), pieces.end()), pieces.end());
    std::multimap<Point, size_t> from;
    for (size_t i = 0; i < pieces.size(); i++)
        from.insert({ pieces[i].first, i });
    std::vector<bool> used(pieces.size(), false);
    std::vector<std::vector<QV_Vector2>> loops;
    for (size_t start = 0; start < pieces.size(); start++) {
        if (used[start])
            continue;
        std::vector<QV_Vector2> loop;
        for (size_t at = start; at < pieces.size();) {
            used[at] = true;
            loop.push_back(QV_Vector2 { float(pieces[at].first.x), float(pieces[at].first.y) });
            if (pieces[at].second == pieces[start].first)
                break;
            auto [low, high] = from.equal_range(pieces[at].second);
            at = pieces.size();
            for (auto it = low; it != high && at == pieces.size(); ++it)
                if (!used[it->second])
                    at = it->second;
        }
        Straighten(loop);
        if (loop.size() >= 3)
            loops.push_back(std::move(loop));
    }
    return loops;
}

double TwiceArea(const std::vector<QV_Vector2>& ring)
{
    double twice = 0;
    for (size_t i = 0; i < ring.size(); i++) {
        const QV_Vector2& a = ring[i];
        const QV_Vector2& b = ring[(i + 1) % ring.size()];
        twice += double(a.x) * b.y - double(b.x) * a.y;
    }
    return twice;
}

} // namespace

bool EPSClipRegion::Holds(const QV_Vector2& p) const
{
    std::vector<Edge> edges;
    for (const std::vector<QV_Vector2>& ring : rings)
        AddEdges(ring, edges);
    return Filled(WindingOf(edges, Of(p)), evenOdd);
}

std::vector<uint8_t> EPSRegionHoldsEach(const EPSClipRegion& region, const std::vector<QV_Vector2>& points)
{
    std::vector<Edge> all;
    for (const std::vector<QV_Vector2>& ring : region.rings)
        AddEdges(ring, all);
    Box box;
    for (const Edge& e : all) {
        box.Add(e.a);
        box.Add(e.b);
    }
    // The edges in bands across the region's height, each edge in every band its height meets.
    constexpr int32_t kBands = 256;
    const double band = std::max((box.highY - box.lowY) / kBands, 1e-9);
    const auto bandOf = [&](double y) { return std::clamp(int32_t((y - box.lowY) / band), 0, kBands - 1); };
    std::vector<std::vector<Edge>> bands(all.empty() ? 0 : size_t(kBands));
    for (const Edge& e : all)
        for (int32_t b = bandOf(std::min(e.a.y, e.b.y)); b <= bandOf(std::max(e.a.y, e.b.y)); b++)
            bands[size_t(b)].push_back(e);
    std::vector<uint8_t> held(points.size(), 0);
    for (size_t i = 0; i < points.size() && !all.empty(); i++) {
        const Point p = Of(points[i]);
        if (p.y < box.lowY || p.y > box.highY)
            continue;
        held[i] = Filled(WindingOf(bands[size_t(bandOf(p.y))], p), region.evenOdd) ? 1 : 0;
    }
    return held;
}

size_t EPSClipRegion::Edges() const
{
    size_t edges = 0;
    for (const std::vector<QV_Vector2>& ring : rings)
        edges += ring.size();
    return edges;
}

std::vector<std::vector<QV_Vector2>> EPSCutToRegion(
    const std::vector<QV_Vector2>& ring, bool evenOdd, const EPSClipRegion& region)
{
    std::vector<Edge> ours, all;
    AddEdges(ring, ours);
    for (const std::vector<QV_Vector2>& r : region.rings)
        AddEdges(r, all);
    if (ours.size() < 3)
        return {};
    Box box;
    for (const Edge& e : ours)
        box.Add(e.a);
    // The clip's edges that reach the ring's box: no other can bound what both keep.
    std::vector<Edge> near;
    for (const Edge& e : all)
        if (box.Meets(e))
            near.push_back(e);
    CutAtCrossings(ours, near);
    const std::vector<Edge> ring0 = ours;
    const auto keeps = [&](const Point& p) {
        return Filled(WindingOf(ring0, p), evenOdd) && Filled(WindingOf(all, p), region.evenOdd);
    };
    std::vector<Piece> pieces;
    KeptPieces(ours, keeps, pieces);
    KeptPieces(near, keeps, pieces);
    std::vector<std::vector<QV_Vector2>> loops = Chain(std::move(pieces));
    if (TwiceArea(ring) < 0)
        for (std::vector<QV_Vector2>& loop : loops)
            std::reverse(loop.begin(), loop.end());
    return loops;
}

bool EPSInsideRegion(const std::vector<std::vector<QV_Vector2>>& subpaths, const EPSClipRegion& region)
{
    std::vector<Edge> all;
    for (const std::vector<QV_Vector2>& r : region.rings)
        AddEdges(r, all);
    for (const std::vector<QV_Vector2>& points : subpaths) {
        for (const QV_Vector2& p : points)
            if (!Filled(WindingOf(all, Of(p)), region.evenOdd))
                return false;
        std::vector<Edge> lines;
        // Closed as a fill closes it: a line that is not may stand inside all the same.
        for (size_t i = 0; i < points.size() && points.size() > 1; i++)
            lines.push_back(Edge { Of(points[i]), Of(points[(i + 1) % points.size()]), {} });
        CutOurs(lines, all);
        for (const Edge& e : lines)
            if (!e.cuts.empty())
                return false;
    }
    return true;
}

std::vector<std::vector<QV_Vector2>> EPSRunsInRegion(
    const std::vector<std::vector<QV_Vector2>>& runs, const EPSClipRegion& region)
{
    std::vector<Edge> all;
    for (const std::vector<QV_Vector2>& r : region.rings)
        AddEdges(r, all);
    std::vector<std::vector<QV_Vector2>> kept;
    for (const std::vector<QV_Vector2>& run : runs)
        for (size_t i = 1; i < run.size(); i++) {
            std::vector<Edge> segment { Edge { Of(run[i - 1]), Of(run[i]), {} } };
            CutOurs(segment, all);
            std::vector<Point> along { segment[0].a };
            std::sort(segment[0].cuts.begin(), segment[0].cuts.end(),
                [](const auto& l, const auto& r) { return l.first < r.first; });
            for (const auto& cut : segment[0].cuts)
                along.push_back(cut.second);
            along.push_back(segment[0].b);
            for (size_t k = 0; k + 1 < along.size(); k++) {
                const Point middle { (along[k].x + along[k + 1].x) / 2, (along[k].y + along[k + 1].y) / 2 };
                if (!Filled(WindingOf(all, middle), region.evenOdd))
                    continue;
                const QV_Vector2 a { float(along[k].x), float(along[k].y) }, b { float(along[k + 1].x), float(along[k + 1].y) };
                if (kept.empty() || !(kept.back().back().x == a.x && kept.back().back().y == a.y))
                    kept.push_back({ a });
                kept.back().push_back(b);
            }
        }
    return kept;
}
