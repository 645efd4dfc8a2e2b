#pragma once

#include <vector>

#include "eps_clip.h"
#include "m_point.h"

// A clip made of rows, a thin rectangle (or a line) across the shape at each small step up its
// height, as LibreOffice clips to a circle or any curved shape: the shape the rows outline,
// anticlockwise, its corners thinned to what can be seen, when it is convex. False for any
// other path.
bool EPSRowsOutline(const std::vector<EPSSubpath>& path, std::vector<QV_Vector2>& outline);
