#pragma once

class VornLayer;

// How opaque a layer shows in an SWF movie: its own opacity times that of every group it sits
// in, each within 0..1, as the renderer composites a group's image with the group's opacity.
// The values are those of the channels' current frame, which the groups' Draw has just set.
float SwfOpacity(const VornLayer& layer);
