#pragma once

#include "page_bytes.h"

class AnimChannel;

// The channels of a timeline row, in the layer's order. A vector layer's point rows hold one for
// every point, hundreds of thousands on a large mesh, listed again at every walk of the rows: in
// pages of their own past a small size, so that dropping one never leaves the C library keeping
// its megabytes.
using ChannelList = PageArray<AnimChannel*>;
