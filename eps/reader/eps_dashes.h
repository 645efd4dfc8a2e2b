#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "eps_clip.h"

// A dash pattern as setdash (or d) gives it: the lengths of dashes and gaps in turn, in user
// space, repeated along each subpath from the phase on. No lengths: solid lines.
struct EPSDashPattern {
    std::vector<float> lengths;
    float phase = 0;
};

// The pattern written before the operator ("[12 6] 0 setdash"); false when its array or phase
// is no plain numbers, or its lengths are negative or all nothing (which PostScript refuses).
bool EPSReadDashPattern(const std::string& token, EPSDashPattern& pattern);

// The dashes a line along the subpath (closed: its last point joined to its first) draws, each
// as its points, the lengths taken scale times (the transform's size); each subpath starts the
// pattern anew. A dash of no length is kept as a very short one, for its round or square ends to
// draw a dot. False, with no runs, when there would be more than maxDashes.
bool EPSDashRuns(const EPSSubpath& subpath, bool closed, const EPSDashPattern& pattern, float scale,
    size_t maxDashes, std::vector<std::vector<QV_Vector2>>& runs);
