#pragma once
#include "qv_matrix.h"
#include "qv_vector.h"

// The point of the plane z = 0 that QV_Matrix::Transform carries to v: a perspective in the
// matrix makes its map of that plane projective, and this undoes it (in double precision).
// False, with v left as it was, when the plane is seen edge on or v lies on its horizon.
bool QV_UnprojectPlane(const QV_Matrix& matrix, QV_Vector2& v);
