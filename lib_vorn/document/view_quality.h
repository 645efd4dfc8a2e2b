#pragma once

#include <cstdint>

// The bits of the view quality flag word (ViewQualityFlags, the "QualityFlags" setting), which
// the layers combine with their own quality flags by a bitwise and.
enum ViewQualityBit : int32_t {
    // Read by no drawing; cleared whenever the settings are read.
    kQualityUnused = 0x1,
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

constexpr int32_t kAllQualityBits = (kQualityEffectHandles << 1) - 1;

// The drawing options of a quick preview and of the pictures drawn like one: the content with
// transparency, masks and smoothing, without the editing overlays and the brushes.
constexpr int32_t kQuickPreviewQualityFlags = kQualityFills | kQualityOutlines | kQualitySmoothTextures
    | kQualityMasking | kQualityTransparency | kQualitySmoothLines | kQualityEffectHandles;

// The "QualityFlags" setting before any was saved.
constexpr int32_t kStoredQualityFlags = kQualityOverlays | kQualityFills | kQualityOutlines
    | kQualitySmoothTextures | kQualityMasking | kQualityBrushes | kQualityEffectHandles;
// Reading the setting clears these bits and sets the next ones: smooth lines are never kept
// across runs, and the overlays, fills, outlines, pictures and brushes always start shown.
constexpr int32_t kQualityClearedOnRead = kQualityUnused | kQualitySmoothLines;
constexpr int32_t kQualitySetOnRead
    = kQualityOverlays | kQualityFills | kQualityOutlines | kQualityPictures | kQualityBrushes;
