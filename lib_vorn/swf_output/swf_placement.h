#pragma once

#include "qv_matrix.h"
#include "qv_vector.h"

// What the layers' SWF writers share to place an item: the angle constant their rotations are
// turned to degrees with, and a point through a transform.

// Single precision, as the angles are turned to degrees.
constexpr float kSwfPi = 3.14159265f;

inline QV_Vector2 SwfTransformed(const QV_Matrix& m, const QV_Vector2& p)
{
    QV_Vector2 v = p;
    m.Transform(v);
    return v;
}
