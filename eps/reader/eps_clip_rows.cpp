#include "eps_clip_rows.h"

#include <algorithm>
#include <cmath>

namespace {

struct Row {
    float low, high, left, right;
};

// The subpath as a rectangle along the page's axes (of no height, for a line); false when it is
// not one.
bool AsRow(const EPSSubpath& subpath, Row& row)
{
    if (subpath.points.size() < 2)
        return false;
    row = Row { subpath.points[0].y, subpath.points[0].y, subpath.points[0].x, subpath.points[0].x };
    for (const QV_Vector2& p : subpath.points) {
        row.low = std::min(row.low, p.y);
        row.high = std::max(row.high, p.y);
        row.left = std::min(row.left, p.x);
        row.right = std::max(row.right, p.x);
    }
    const float near = 1e-3f * std::max(1.0f, row.right - row.left);
    for (const QV_Vector2& p : subpath.points) {
        const bool side = std::fabs(p.x - row.left) <= near || std::fabs(p.x - row.right) <= near;
        const bool end = std::fabs(p.y - row.low) <= near || std::fabs(p.y - row.high) <= near;
        if (!side || !end)
            return false;
    }
    return std::isfinite(row.left) && std::isfinite(row.right) && std::isfinite(row.low) && std::isfinite(row.high);
}

double Cross(const QV_Vector2& o, const QV_Vector2& a, const QV_Vector2& b)
{
    return (double(a.x) - o.x) * (double(b.y) - o.y) - (double(a.y) - o.y) * (double(b.x) - o.x);
}

// The convex hull, anticlockwise (Andrew's monotone chain).
std::vector<QV_Vector2> Hull(std::vector<QV_Vector2> p)
{
    std::sort(p.begin(), p.end(), [](const QV_Vector2& a, const QV_Vector2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<QV_Vector2> hull(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); i++) {
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], p[i]) <= 0)
            k--;
        hull[k++] = p[i];
    }
    for (size_t i = p.size() - 1, t = k + 1; i > 0; i--) {
        while (k >= t && Cross(hull[k - 2], hull[k - 1], p[i - 1]) <= 0)
            k--;
        hull[k++] = p[i - 1];
    }
    hull.resize(k > 0 ? k - 1 : 0);
    return hull;
}

double Area(const std::vector<QV_Vector2>& polygon)
{
    double twice = 0;
    for (size_t i = 0; i < polygon.size(); i++)
        twice += Cross(QV_Vector2 { 0, 0 }, polygon[i], polygon[(i + 1) % polygon.size()]);
    return twice / 2;
}

// The path's subpaths as rows, lowest first; false when one is no row, or there are too few of
// them to be the steps of one shape.
bool ReadRows(const std::vector<EPSSubpath>& path, std::vector<Row>& rows)
{
    // Fewer rows than this are shapes of their own, not the steps of one.
    constexpr size_t kFewestRows = 16;
    for (const EPSSubpath& subpath : path) {
        Row row;
        if (subpath.points.size() < 2)
            continue;
        if (!AsRow(subpath, row))
            return false;
        rows.push_back(row);
    }
    if (rows.size() < kFewestRows)
        return false;
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.low < b.low; });
    return true;
}

// The area the rows cover with the gaps between them, where the shape runs straight from one row
// to the next; false when a gap is wider than step (the rows are no steps of one shape). Each row
// follows the last within a small step (rows that overlap, or abut, or leave a small gap); where
// the shape keeps its width a row may be taller.
bool StepsArea(const std::vector<Row>& rows, float step, double& area)
{
    area = 0;
    for (size_t i = 0; i < rows.size(); i++) {
        area += double(rows[i].right - rows[i].left) * double(rows[i].high - rows[i].low);
        if (i == 0)
            continue;
        const Row& a = rows[i - 1];
        const Row& b = rows[i];
        if (b.low - a.high > step)
            return false;
        area += 0.5 * (double(a.right - a.left) + double(b.right - b.left)) * std::max(0.0f, b.low - a.high);
    }
    return true;
}

std::vector<QV_Vector2> RowsHull(const std::vector<Row>& rows)
{
    std::vector<QV_Vector2> corners;
    for (const Row& row : rows)
        corners.insert(corners.end(), { QV_Vector2 { row.left, row.low }, QV_Vector2 { row.left, row.high },
                                          QV_Vector2 { row.right, row.low }, QV_Vector2 { row.right, row.high } });
    return Hull(corners);
}

// The hull without the corners that stand less than thin from the line past them, which no one
// sees: each kept corner is joined to the farthest one after it that leaves those between within
// thin. The hull as it is when fewer than three would be left.
std::vector<QV_Vector2> VisibleCorners(const std::vector<QV_Vector2>& hull, float thin)
{
    const auto within = [&](size_t from, size_t to) {
        const QV_Vector2 a = hull[from], d = hull[to % hull.size()] - a;
        const float length = std::sqrt(d.Dot(d));
        for (size_t k = from + 1; k < to; k++)
            if (length > 0 && std::fabs(float(Cross(a, hull[to % hull.size()], hull[k]))) / length >= thin)
                return false;
        return true;
    };
    std::vector<QV_Vector2> kept;
    for (size_t at = 0; at < hull.size();) {
        kept.push_back(hull[at]);
        size_t to = at + 1;
        while (to + 1 <= hull.size() && within(at, to + 1))
            to++;
        at = to;
    }
    return kept.size() >= 3 ? kept : hull;
}

} // namespace

bool EPSRowsOutline(const std::vector<EPSSubpath>& path, std::vector<QV_Vector2>& outline)
{
    std::vector<Row> rows;
    if (!ReadRows(path, rows))
        return false;
    const float height = rows.back().high - rows.front().low;
    float width = 0;
    for (const Row& row : rows)
        width = std::max(width, row.right - row.left);
    if (!(height > 0) || !(width > 0))
        return false;
    // Rows may leave gaps of no more than a hundredth of the height.
    const float step = height / 100;
    double area = 0;
    if (!StepsArea(rows, step, area))
        return false;
    const std::vector<QV_Vector2> hull = RowsHull(rows);
    // The rows fill their hull but for the steps of their ends: the shape is convex.
    const double hullArea = Area(hull);
    if (hull.size() < 3 || !(hullArea > 0) || hullArea > area * 1.03 + double(step) * width)
        return false;
    outline = VisibleCorners(hull, std::max(height, width) / 2000);
    return true;
}
