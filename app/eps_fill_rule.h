#pragma once

#include <cstdint>
#include <vector>

class M_Mesh;

// A shape fills by the even-odd rule, PostScript's fill by the nonzero one: a subpath inside
// another that turns the same way is a hole by the first and filled by the second. Of the
// closed curves of a path filled by the nonzero rule, those with the filled area on both sides
// of them are taken out of the list and deleted from the mesh (the indices left are adjusted),
// so that the even-odd filling of what stays covers what PostScript fills. Subpaths that cross
// each other are taken as they are.
void KeepNonZeroEdges(M_Mesh& mesh, std::vector<int32_t>& curves);
