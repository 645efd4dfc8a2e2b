#pragma once

#include <cstdint>
#include <vector>

#include "qv_vector.h"

class M_Mesh;

// A shape fills by the even-odd rule, PostScript's fill by the nonzero one: a subpath inside
// another that turns the same way is a hole by the first and filled by the second. Of the
// closed curves of a path filled by the nonzero rule, those with the filled area on both sides
// of them are taken out of the list and deleted from the mesh (the indices left are adjusted),
// so that the even-odd filling of what stays covers what PostScript fills. Subpaths that cross
// each other are taken as they are (NonZeroOutline is for them).
void KeepNonZeroEdges(M_Mesh& mesh, std::vector<int32_t>& curves);
// Where the closed curves of a path filled by the nonzero rule cross one another or themselves
// (a star drawn in one stroke), the outline of what that rule fills: the pieces of their edges
// with filled area on one side only, chained into loops that the even-odd filling of a shape
// fills alike. False (and no loops) when nothing crosses, or the path has too many edges to
// look at.
bool NonZeroOutline(M_Mesh& mesh, const std::vector<int32_t>& curves, std::vector<std::vector<QV_Vector2>>& loops);
