// The clip the reader keeps: rectangles along the page's axes, convex shapes and shapes of any
// other kind, which what is painted under them is cut to; a clip of more edges than can be cut by
// is said, what it would have cut drawn whole.

#include "eps_clip_rows.h"
#include "eps_reader.h"

namespace eps_reading {

bool Reader::ClipsNothing(const float* v) const
{
    // Without operands, the path: a rectangle drawn alone by re.
    if (!v) {
        if (fClosed.size() != 1 || fClosed[0] != fRectCurve || Drawing())
            return false;
        v = fRect;
    }
    if (!fHaveBox)
        return false;
    float low[2] = { 1e30f, 1e30f }, high[2] = { -1e30f, -1e30f };
    const float xs[2] = { v[0], v[0] + v[2] }, ys[2] = { v[1], v[1] + v[3] };
    for (const float x : xs)
        for (const float y : ys) {
            const QV_Vector2 p = fG.ctm.Apply(x, y);
            low[0] = std::min(low[0], p.x);
            low[1] = std::min(low[1], p.y);
            high[0] = std::max(high[0], p.x);
            high[1] = std::max(high[1], p.y);
        }
    // The box is whole points: a clip on the fractions inside it still clips nothing drawn.
    return low[0] <= fBox[0] + 1 && low[1] <= fBox[1] + 1 && high[0] >= fBox[2] - 1 && high[1] >= fBox[3] - 1;
}

bool Reader::ClipToRectangle(const float* v)
{
    EPSClipBox box;
    if (v) {
        // A rectangle stays one along the page's axes only under a transform that keeps them.
        const Affine& m = fG.ctm;
        if (!((m.b == 0 && m.c == 0) || (m.a == 0 && m.d == 0)))
            return false;
        const QV_Vector2 a = m.Apply(v[0], v[1]), b = m.Apply(v[0] + v[2], v[1] + v[3]);
        box = EPSClipBox { QV_Vector2 { std::min(a.x, b.x), std::min(a.y, b.y) },
            QV_Vector2 { std::max(a.x, b.x), std::max(a.y, b.y) } };
    } else if (!fLog.Rectangle(box)) {
        return false;
    }
    fG.clip = fG.clipped ? fG.clip.Within(box) : box;
    fG.clipped = true;
    return true;
}

// A clip to a convex shape (a triangle, a circle, a rectangle turned on the page) is kept beside
// the rectangle the clips keep, which its bounds narrow: what is painted is cut to all of them.
bool Reader::ClipToConvex(const float* v)
{
    EPSSubpath outline;
    if (v) {
        const Affine& m = fG.ctm;
        outline.points = { m.Apply(v[0], v[1]), m.Apply(v[0] + v[2], v[1]), m.Apply(v[0] + v[2], v[1] + v[3]),
            m.Apply(v[0], v[1] + v[3]) };
    } else {
        for (const EPSSubpath& subpath : fLog.Subpaths()) {
            if (subpath.points.size() < 2)
                continue;
            if (!outline.points.empty())
                return false;
            outline = subpath;
        }
    }
    std::vector<QV_Vector2> convex;
    if (!EPSConvexOutline(outline, convex))
        return false;
    KeepConvexClip(std::move(convex));
    return true;
}

bool Reader::ClipToRows()
{
    std::vector<QV_Vector2> convex;
    if (!EPSRowsOutline(fLog.Subpaths(), convex))
        return false;
    KeepConvexClip(std::move(convex));
    return true;
}

void Reader::KeepConvexClip(std::vector<QV_Vector2> convex)
{
    EPSClipBox bounds { convex[0], convex[0] };
    for (const QV_Vector2& p : convex) {
        bounds.low = QV_Vector2 { std::min(bounds.low.x, p.x), std::min(bounds.low.y, p.y) };
        bounds.high = QV_Vector2 { std::max(bounds.high.x, p.x), std::max(bounds.high.y, p.y) };
    }
    fG.clip = fG.clipped ? fG.clip.Within(bounds) : bounds;
    fG.clipped = true;
    fG.shapes.push_back(std::move(convex));
}

// The most edges a clip of any other shape may have: each area painted under it is cut by those
// near it, and each point of it looked at against all of them.
constexpr size_t kMostRegionEdges = 20000;

bool Reader::ClipToRegion(bool evenOdd)
{
    auto region = std::make_shared<EPSClipRegion>();
    region->evenOdd = evenOdd;
    EPSClipBox bounds { QV_Vector2 { 1e30f, 1e30f }, QV_Vector2 { -1e30f, -1e30f } };
    for (const EPSSubpath& subpath : fLog.Subpaths()) {
        if (subpath.points.size() < 3)
            continue;
        region->rings.push_back(subpath.points);
        for (const QV_Vector2& p : subpath.points) {
            bounds.low = QV_Vector2 { std::min(bounds.low.x, p.x), std::min(bounds.low.y, p.y) };
            bounds.high = QV_Vector2 { std::max(bounds.high.x, p.x), std::max(bounds.high.y, p.y) };
        }
    }
    if (region->Edges() > kMostRegionEdges)
        return false;
    // A clip to a path of no area (as a picture's mask that keeps none of it) keeps nothing.
    if (region->rings.empty())
        bounds = EPSClipBox::None();
    fG.clip = fG.clipped ? fG.clip.Within(bounds) : bounds;
    fG.clipped = true;
    fG.regions.push_back(std::move(region));
    return true;
}

std::vector<std::vector<QV_Vector2>> Reader::ClipArea(const std::vector<QV_Vector2>& polygon) const
{
    std::vector<QV_Vector2> kept = EPSClipPolygon(polygon, fG.clip);
    for (const std::vector<QV_Vector2>& shape : fG.shapes)
        if (!kept.empty())
            kept = EPSClipToConvex(kept, shape);
    std::vector<std::vector<QV_Vector2>> areas;
    if (!kept.empty())
        areas.push_back(std::move(kept));
    for (const std::shared_ptr<const EPSClipRegion>& region : fG.regions) {
        std::vector<std::vector<QV_Vector2>> cut;
        for (const std::vector<QV_Vector2>& area : areas)
            for (std::vector<QV_Vector2>& loop : EPSCutToRegion(area, !fNonZero, *region))
                cut.push_back(std::move(loop));
        areas.swap(cut);
    }
    return areas;
}

std::vector<uint8_t> Reader::SeenSamples(int32_t width, int32_t height) const
{
    std::vector<QV_Vector2> middles;
    middles.reserve(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; y++)
        for (int32_t x = 0; x < width; x++)
            middles.push_back(
                fG.ctm.Apply((float(x) + 0.5f) / float(width), 1 - (float(y) + 0.5f) / float(height)));
    std::vector<uint8_t> seen(middles.size(), 0);
    std::vector<EPSSubpath> one { EPSSubpath { { QV_Vector2 {} }, false } };
    for (size_t i = 0; i < middles.size(); i++) {
        bool kept = fG.clip.Holds(middles[i]);
        one[0].points[0] = middles[i];
        for (size_t k = 0; k < fG.shapes.size() && kept; k++)
            kept = EPSInsideConvex(one, fG.shapes[k], 0.0f);
        seen[i] = kept ? 1 : 0;
    }
    for (const std::shared_ptr<const EPSClipRegion>& region : fG.regions) {
        const std::vector<uint8_t> held = EPSRegionHoldsEach(*region, middles);
        for (size_t i = 0; i < seen.size(); i++)
            seen[i] = seen[i] && held[i];
    }
    return seen;
}

bool Reader::PathInsideClip(float half) const
{
    bool inside = fLog.Inside(half > 0 ? fG.clip.Inset(half) : fG.clip);
    for (const std::vector<QV_Vector2>& shape : fG.shapes)
        inside = inside && EPSInsideConvex(fLog.Subpaths(), shape, half);
    if (!inside || fG.regions.empty())
        return inside;
    // A line's width reaches past its path: only its path is looked at, and a wide one is cut.
    if (half > 0)
        return false;
    std::vector<std::vector<QV_Vector2>> subpaths;
    for (const EPSSubpath& subpath : fLog.Subpaths())
        subpaths.push_back(subpath.points);
    for (const std::shared_ptr<const EPSClipRegion>& region : fG.regions)
        inside = inside && EPSInsideRegion(subpaths, *region);
    return inside;
}

void Reader::AddClippedArea(const std::vector<QV_Vector2>& polygon)
{
    for (const std::vector<QV_Vector2>& kept : ClipArea(polygon)) {
        // What is left of an area of no width (a line filled, as pattern cells do) is a sliver at
        // the clip's edge that would show as a speck.
        double twice = 0;
        for (size_t k = 0; k < kept.size(); k++) {
            const QV_Vector2& a = kept[k];
            const QV_Vector2& b = kept[(k + 1) % kept.size()];
            twice += double(a.x) * b.y - double(b.x) * a.y;
        }
        if (kept.size() < 3 || !(std::fabs(twice) > 1e-6))
            continue;
        const int32_t curve = ClosedArea(kept);
        if (curve >= 0)
            fClosed.push_back(curve);
    }
}

void Reader::AddClippedRuns(const EPSSubpath& subpath, bool closed)
{
    std::vector<std::vector<QV_Vector2>> runs = EPSClipLines(subpath, closed, fG.clip);
    for (const std::vector<QV_Vector2>& shape : fG.shapes)
        runs = EPSClipRunsToConvex(runs, shape);
    for (const std::shared_ptr<const EPSClipRegion>& region : fG.regions)
        runs = EPSRunsInRegion(runs, *region);
    for (const std::vector<QV_Vector2>& run : runs)
        AddRun(run);
}

void Reader::CutToClip(char& op)
{
    if (!fG.clipped)
        return;
    const bool fills = op != 'S' && op != 's' && op != 'P';
    // A line is cut across its width where the clip's edge crosses it, as its area; one thinner
    // than a point is cut along its length alone, which differs from that by less than half a
    // point.
    const float half = fills ? 0.0f : PenWidth() / 2;
    const bool wide = half >= kWideLine / 2;
    if (PathInsideClip(wide ? half : 0.0f))
        return;
    const std::vector<EPSSubpath> path = fLog.Subpaths();
    DropPath();
    // The line's area is cut as the nonzero rule fills it, as PostScript strokes: where the line
    // crosses itself, or runs over another of its subpaths, both cover the page.
    if (wide)
        fNonZero = true;
    for (size_t i = 0; i < path.size(); i++) {
        const EPSSubpath& subpath = path[i];
        // closepath before the stroke closes the last subpath only.
        const bool closed = subpath.closed || (op == 's' && i + 1 == path.size());
        if (fills)
            AddClippedArea(subpath.points);
        else if (wide)
            for (const std::vector<QV_Vector2>& ring : EPSStrokeOutline(subpath, closed, half))
                AddClippedArea(ring);
        else
            AddClippedRuns(subpath, closed);
    }
    if (wide) {
        // The line's area, filled in its colour.
        op = 'f';
        fOutlined = true;
    }
}

namespace {

// Whether p lies inside the path by the rule given: the nonzero winding number, or an odd one.
bool InsidePath(const std::vector<EPSSubpath>& path, const QV_Vector2& p, bool evenOdd)
{
    int32_t winding = 0;
    for (const EPSSubpath& subpath : path) {
        const size_t n = subpath.points.size();
        for (size_t i = 0; i < n; i++) {
            const QV_Vector2& a = subpath.points[i];
            const QV_Vector2& b = subpath.points[(i + 1) % n];
            const double side = (double(b.x) - a.x) * (double(p.y) - a.y) - (double(p.x) - a.x) * (double(b.y) - a.y);
            if (a.y <= p.y && b.y > p.y && side > 0)
                winding++;
            else if (a.y > p.y && b.y <= p.y && side < 0)
                winding--;
        }
    }
    return evenOdd ? (winding & 1) != 0 : winding != 0;
}

} // namespace

bool Reader::ClipHoldsTheClip(bool evenOdd) const
{
    // Paths of more points than this are looked at no further: each look costs the points times
    // the grid's, and a file may clip thousands of times.
    constexpr size_t kMostPoints = 1024;
    constexpr int32_t kAcross = 32;
    const std::vector<EPSSubpath>& path = fLog.Subpaths();
    size_t points = 0;
    for (const EPSSubpath& subpath : path)
        points += subpath.points.size();
    if (path.size() < 2 || points > kMostPoints)
        return false;
    EPSClipBox box;
    if (fG.clipped)
        box = fG.clip;
    else if (fHaveBox)
        box = EPSClipBox { QV_Vector2 { fBox[0], fBox[1] }, QV_Vector2 { fBox[2], fBox[3] } };
    else
        return false;
    if (!(box.low.x < box.high.x && box.low.y < box.high.y))
        return false;
    // The clip in force, seen at the middles of a grid across it: each one the new clip holds
    // as well.
    for (int32_t j = 0; j < kAcross; j++)
        for (int32_t i = 0; i < kAcross; i++) {
            const QV_Vector2 p { box.low.x + (box.high.x - box.low.x) * (float(i) + 0.5f) / kAcross,
                box.low.y + (box.high.y - box.low.y) * (float(j) + 0.5f) / kAcross };
            bool kept = true;
            for (const std::vector<QV_Vector2>& shape : fG.shapes)
                kept = kept && EPSInsideConvex({ EPSSubpath { { p }, false } }, shape, 0.0f);
            for (const std::shared_ptr<const EPSClipRegion>& region : fG.regions)
                kept = kept && region->Holds(p);
            if (kept && !InsidePath(path, p, evenOdd))
                return false;
        }
    return true;
}

} // namespace eps_reading
