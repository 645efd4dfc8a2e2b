// The nonzero rule as even-odd edges: the winding number the other subpaths give a subpath's
// own points says what lies on either side of it.

#include "eps_fill_rule.h"

#include <algorithm>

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
