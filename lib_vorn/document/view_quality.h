#pragma once

#include <cstdint>

// The bits of the view quality flag word (ViewQualityFlags, the "QualityFlags" setting), which
// the layers combine with their own quality flags by a bitwise and.
enum ViewQualityBit : int32_t {
    // Construction curves, the point markers of 3D layers and the bones of a current sub-layer.
    kQualityOverlays = 0x2,
    // Fills; shaded drawing for 3D layers.
    kQualityFills = 0x4,
    kQualityOutlines = 0x8,
    kQualityPictures = 0x10,
    kQualitySmoothTextures = 0x20,
    kQualityMasking = 0x40,
    kQualityTransparency = 0x80,
    kQualitySmoothLines = 0x100,
    kQualityBrushes = 0x200,
    // The effect handles of every shape, not only of the selected ones.
    kQualityEffectHandles = 0x400,
};
