#include "eps_cell_lines.h"

#include <cmath>

namespace {

// The same reach past an edge that the clip forgives (eps_clip.cpp): points of the page.
constexpr float kOnEdge = 0.01f;

// Whether p stands at least margin inside the area's rectangle and each of its shapes.
bool InsideArea(const QV_Vector2& p, float margin, const EPSCellArea& area)
{
    if (!area.box.Inset(margin).Holds(p))
        return false;
    const std::vector<EPSSubpath> point { EPSSubpath { { p }, false } };
    for (const std::vector<QV_Vector2>& shape : area.shapes)
        if (!EPSInsideConvex(point, shape, margin))
            return false;
    return true;
}

} // namespace

bool EPSRunInsideArea(const std::vector<QV_Vector2>& run, float halfWidth, const EPSCellArea& area)
{
    const float half = halfWidth > 0 ? halfWidth : 0.0f;
    for (size_t i = 1; i < run.size(); i++) {
        const QV_Vector2 d = run[i] - run[i - 1];
        const float length = d.Mag();
        if (!(length > kOnEdge))
            continue;
        // The segment's rectangle is inside a convex area when its four corners are.
        const QV_Vector2 side { -d.y / length * half, d.x / length * half };
        for (const QV_Vector2& corner : { run[i - 1] + side, run[i - 1] - side, run[i] + side, run[i] - side })
            if (!InsideArea(corner, 0, area))
                return false;
    }
    for (size_t i = 1; i + 1 < run.size(); i++)
        if (!InsideArea(run[i], half, area))
            return false;
    return true;
}

bool EPSPathInsideArea(const std::vector<EPSSubpath>& path, float margin, const EPSCellArea& area)
{
    for (const EPSSubpath& subpath : path)
        for (const QV_Vector2& p : subpath.points)
            if (!InsideArea(p, margin, area))
                return false;
    return true;
}

bool EPSRunHasLength(const std::vector<QV_Vector2>& run)
{
    for (size_t i = 1; i < run.size(); i++)
        if ((run[i] - run[0]).Mag() > kOnEdge)
            return true;
    return false;
}

std::vector<QV_Vector2> EPSGrownConvex(const std::vector<QV_Vector2>& convex, float by)
{
    const size_t n = convex.size();
    auto outward = [&convex, n](size_t i) {
        const QV_Vector2 d = (convex[(i + 1) % n] - convex[i]).Norm();
        return QV_Vector2 { d.y, -d.x };
    };
    std::vector<QV_Vector2> grown;
    for (size_t i = 0; i < n; i++) {
        // The corner where the two sides meet once each has moved out along its own normal: along
        // their normals' mean, further the sharper the corner.
        const QV_Vector2 before = outward((i + n - 1) % n), after = outward(i);
        const QV_Vector2 mean = before + after;
        const float along = mean.Mag() > 1e-6f ? mean.Norm().Dot(after) : 0.0f;
        grown.push_back(along > 0.25f ? convex[i] + mean.Norm() * (by / along) : convex[i] + after * by);
    }
    return grown;
}

EPSClipBox EPSGrownAtArea(const EPSClipBox& clip, const EPSClipBox& area, float by)
{
    auto at = [](float side, float areaSide) { return std::fabs(side - areaSide) <= kOnEdge; };
    EPSClipBox grown = clip;
    grown.low.x -= at(clip.low.x, area.low.x) ? by : 0.0f;
    grown.low.y -= at(clip.low.y, area.low.y) ? by : 0.0f;
    grown.high.x += at(clip.high.x, area.high.x) ? by : 0.0f;
    grown.high.y += at(clip.high.y, area.high.y) ? by : 0.0f;
    return grown;
}
