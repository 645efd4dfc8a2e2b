// Which way a mesh's faces wind compared with the winding it is drawn with.

#include <algorithm>
#include <cmath>

#include "m_mesh3d.h"

namespace {

QV_Vector3 Minus(const QV_Vector3& a, const QV_Vector3& b)
{
    return { a.x - b.x, a.y - b.y, a.z - b.z };
}

QV_Vector3 Cross(const QV_Vector3& a, const QV_Vector3& b)
{
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}

} // namespace

bool M_Mesh3D::WindsInward() const
{
    if (fPoints.empty())
        return false;
    // About the centre of the points, so that a model far from the origin loses no precision.
    QV_Vector3 lo = fPoints[0], hi = fPoints[0];
    for (const QV_Vector3& p : fPoints) {
        lo = { std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z) };
        hi = { std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z) };
    }
    const QV_Vector3 centre { (lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f };
    const double size = double(std::max({ hi.x - lo.x, hi.y - lo.y, hi.z - lo.z }));
    if (!(size > 0) || !std::isfinite(size))
        return false;
    // Six times the enclosed volume and twice the area facing +z (towards the viewer), counting a
    // face counter-clockwise seen from outside as positive; quads as two triangles.
    double volume = 0, facing = 0;
    const int32_t points = CountPoints();
    for (const auto& face : fFaces) {
        if (face->numP != 3 && face->numP != 4)
            continue;
        const int32_t p[4] = { face->p1, face->p2, face->p3, face->p4 };
        bool usable = true;
        for (int32_t i = 0; i < face->numP; i++)
            usable = usable && p[i] >= 0 && p[i] < points;
        if (!usable)
            continue;
        const QV_Vector3 a = Minus(fPoints[size_t(p[0])], centre);
        for (int32_t i = 1; i + 1 < face->numP; i++) {
            const QV_Vector3 b = Minus(fPoints[size_t(p[i])], centre);
            const QV_Vector3 c = Minus(fPoints[size_t(p[i + 1])], centre);
            const QV_Vector3 n = Cross(Minus(b, a), Minus(c, a));
            volume += double(a.x) * n.x + double(a.y) * n.y + double(a.z) * n.z;
            facing += n.z;
        }
    }
    // Below a thousandth of the bounding cube the model is open or flat and the volume says nothing.
    const double cube = 6 * size * size * size;
    const double outward = std::fabs(volume) > 1e-3 * cube ? volume : facing;
    if (std::fabs(outward) < 1e-9 * size * size)
        return false;
    return fClockwise ? outward > 0 : outward < 0;
}
