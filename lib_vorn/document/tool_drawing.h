#pragma once

#include <cstdint>

class VornDoc;

// Whether the document's current tool is one that shows the bones' pose at frame 0, and the
// layers they carry posed with them (false without a document).
bool BoneToolCurrent(const VornDoc* doc);

// Of the tools the layers draw otherwise for (the bone tools; Bind Layer, showing what binds;
// Select Shape, showing the current layer's effect handles), the current one's place in that
// list plus one; 0 for any other tool or none, all of which the layers draw alike for.
int32_t ToolLayersDrawFor(const VornDoc* doc);
