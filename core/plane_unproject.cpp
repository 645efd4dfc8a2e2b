#include "plane_unproject.h"

#include <cmath>

bool QV_UnprojectPlane(const QV_Matrix& matrix, QV_Vector2& v)
{
    // A plane point (u, v, 0, 1) reaches (x w, y w, w) as (u v 1) H, H being the rows 0, 1 and 3
    // and the columns 0, 1 and 3 of the matrix; H's inverse, the adjugate over the determinant,
    // takes (x y 1) back, and the determinant cancels in the divide.
    const float* m = matrix.m;
    const double h[3][3] = { { m[0], m[1], m[3] }, { m[4], m[5], m[7] }, { m[12], m[13], m[15] } };
    const double c00 = h[1][1] * h[2][2] - h[1][2] * h[2][1];
    const double c01 = h[1][2] * h[2][0] - h[1][0] * h[2][2];
    const double c02 = h[1][0] * h[2][1] - h[1][1] * h[2][0];
    const double det = h[0][0] * c00 + h[0][1] * c01 + h[0][2] * c02;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12)
        return false;
    const double adj[3][3] = { { c00, h[0][2] * h[2][1] - h[0][1] * h[2][2], h[0][1] * h[1][2] - h[0][2] * h[1][1] },
        { c01, h[0][0] * h[2][2] - h[0][2] * h[2][0], h[0][2] * h[1][0] - h[0][0] * h[1][2] },
        { c02, h[0][1] * h[2][0] - h[0][0] * h[2][1], h[0][0] * h[1][1] - h[0][1] * h[1][0] } };
    const double x = v.x, y = v.y;
    const double u = x * adj[0][0] + y * adj[1][0] + adj[2][0];
    const double w = x * adj[0][2] + y * adj[1][2] + adj[2][2];
    const double t = x * adj[0][1] + y * adj[1][1] + adj[2][1];
    if (std::fabs(w) < 1e-12 || !std::isfinite(u / w) || !std::isfinite(t / w))
        return false;
    v.x = float(u / w);
    v.y = float(t / w);
    return true;
}
