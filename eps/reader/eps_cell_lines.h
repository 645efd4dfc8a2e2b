#pragma once

#include <vector>

#include "eps_clip.h"

// Lines drawn inside a pattern's cells. A cell is cut to its box and to the area the pattern
// fills, and nothing of it shows outside that area. The layer draws a stroke's runs with flat
// ends and round joins, so a run whose ends meet the area's edge along its length still reaches
// half its width past it, unless the edge crosses it square: such a run is cut across its width
// instead. Runs cut at a cell's box need no more, as the next tile's cell goes on where they end.

// The area a pattern fills, as the clip keeps it: a rectangle along the page's axes, and the
// convex shapes within it (each anticlockwise, as EPSConvexOutline gives them).
struct EPSCellArea {
    EPSClipBox box;
    std::vector<std::vector<QV_Vector2>> shapes;
};

// Whether all that the layer draws of a run of a line (its points in the page's default
// coordinates) lies inside the area: each segment halfWidth to either side, ended flat, and a
// disc of halfWidth at each point it turns at.
bool EPSRunInsideArea(const std::vector<QV_Vector2>& run, float halfWidth, const EPSCellArea& area);

// Whether all the points of the path stand at least margin inside the area.
bool EPSPathInsideArea(const std::vector<EPSSubpath>& path, float margin, const EPSCellArea& area);

// The clip's rectangle moved out by by on the sides where it is the area's own edge: there a
// line's centre may lie outside it while its width reaches in. Its other sides are a cell's box
// or clip, which the next tile's cell goes on from.
EPSClipBox EPSGrownAtArea(const EPSClipBox& clip, const EPSClipBox& area, float by);

// The convex outline (anticlockwise) moved out by by on every side: where a line's centre must
// lie for its width to reach into it.
std::vector<QV_Vector2> EPSGrownConvex(const std::vector<QV_Vector2>& convex, float by);

// Whether the run is long enough to draw: a run the clip left no length of (where a line only
// touches the area, at a corner or along an edge) draws nothing, as PostScript's cut line does
// there, where the layer would draw a dot of the line's width.
bool EPSRunHasLength(const std::vector<QV_Vector2>& run);
