#pragma once

// What the vector layer's SWF export needs of a shape's gradient effect, and the names of the
// effects it cannot carry. The effect classes live with the shape styles, which plug their
// reader and namer in here at start-up; without a reader a gradient shape is exported with its
// solid fill colour.

#include <cstdint>

#include "qv_color.h"

class M_ShapeStyle;

constexpr int32_t kSwfMaxGradientStops = 64;

struct SwfGradientStop {
    float fPosition;
    rgb_color fColor;
};

struct SwfGradientEffect {
    int32_t fType;  // 0 linear, 1 radial, anything else is not exported as a gradient
    int32_t fCount;
    SwfGradientStop fStops[kSwfMaxGradientStops];
};

// Fills the effect from the style's channels at the frame; false when the style is not the kind
// that exports as a gradient.
using SwfGradientReader = bool (*)(M_ShapeStyle* style, int32_t frame, SwfGradientEffect& out);

void SetSwfGradientReader(SwfGradientReader reader);
SwfGradientReader GetSwfGradientReader();

// The name the style panel gives the effect's kind ("Halo"), for saying what a movie lost; null
// when the kind has none.
using SwfEffectNamer = const char* (*)(M_ShapeStyle* style);

void SetSwfEffectNamer(SwfEffectNamer namer);
SwfEffectNamer GetSwfEffectNamer();
