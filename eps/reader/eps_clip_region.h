#pragma once

#include <cstdint>
#include <vector>

#include "qv_vector.h"

// A clip to a shape of any kind: a star, a ring, a shape of several parts, a picture's mask of
// rows. Its rings are its closed subpaths in the file's default coordinates, filled by the
// nonzero rule or the even-odd one (eoclip) as a fill of the same path would be.
struct EPSClipRegion {
    std::vector<std::vector<QV_Vector2>> rings;
    bool evenOdd = false;

    // Whether p lies inside by the region's rule (on an edge: either way).
    bool Holds(const QV_Vector2& p) const;
    // The edges of all the rings together.
    size_t Edges() const;
};

// Whether each of the points lies inside the region, as Holds tells of one, the region's edges
// sorted by height once for them all (a picture's samples ask of tens of thousands).
std::vector<uint8_t> EPSRegionHoldsEach(const EPSClipRegion& region, const std::vector<QV_Vector2>& points);

// The ring (a closed polygon, filled alone by the rule evenOdd) cut by the region: the loops that
// outline what of it the region keeps, each turning the way the ring turns, so that rings cut one
// by one fill together as the whole path did. Nothing when the region keeps none of it.
std::vector<std::vector<QV_Vector2>> EPSCutToRegion(
    const std::vector<QV_Vector2>& ring, bool evenOdd, const EPSClipRegion& region);

// Whether every subpath (each its points) lies inside the region, none of its lines crossing the
// region's edges.
bool EPSInsideRegion(const std::vector<std::vector<QV_Vector2>>& subpaths, const EPSClipRegion& region);

// The runs of a line (each its points) cut by the region: the parts of them inside it.
std::vector<std::vector<QV_Vector2>> EPSRunsInRegion(
    const std::vector<std::vector<QV_Vector2>>& runs, const EPSClipRegion& region);
