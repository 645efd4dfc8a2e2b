#pragma once

#include <cstdint>

class VornLayer;

// Draw modes that Draw receives (by reference: group-like layers change it for their
// sub-layers and the caller sees the change). The editor's view draws the layers below the
// current one, the current one, those above it and then the edit pass of overlays; the render
// job draws quick previews and SWF movies; onion skins draw other frames over the view.
constexpr int32_t DRAW_BELOW = 0;
constexpr int32_t DRAW_CURRENT = 1;
constexpr int32_t DRAW_EDIT = 2;
constexpr int32_t DRAW_ABOVE = 3;
constexpr int32_t DRAW_QUICK_PREVIEW = 4;
constexpr int32_t DRAW_SWF = 5;
constexpr int32_t DRAW_ONION = 8;
// Only the current layer is onion-skinned.
constexpr int32_t DRAW_ONION_CURRENT = 9;

// What a mode means, asked by every layer kind instead of comparing modes.

// A pass whose drawing is the output (an SWF movie or a quick preview), not the editor's view.
constexpr bool IsOutputPass(int32_t mode)
{
    return mode == DRAW_QUICK_PREVIEW || mode == DRAW_SWF;
}

// An onion-skin pass: another frame drawn over the view.
constexpr bool IsOnionPass(int32_t mode)
{
    return mode == DRAW_ONION || mode == DRAW_ONION_CURRENT;
}

// Whether the current layer and the layers after it are drawn in the pass's own mode. The
// editor's view passes turn to DRAW_CURRENT at the current layer and DRAW_ABOVE after it; an
// output pass must not, or the current layer and those after it would leave the output.
constexpr bool KeepsModeThroughCurrent(int32_t mode)
{
    return IsOutputPass(mode) || IsOnionPass(mode);
}

// Whether no output shows the layer: the user's "Don't render" (edit-only), or a kind whose row
// of the layer-kind table says it is never rendered.
bool LeftOutOfOutput(VornLayer* layer);

// Whether the layer's flags let a pass draw it: a hidden layer never; a render-only one in output
// passes and as the current layer; one left out of output in every pass but the output passes.
// The visibility channel is the caller's to ask, at the frame it draws the layer at.
bool ShownInPass(VornLayer* layer, int32_t mode, bool isCurrent);

// Whether the raster pass of a final render draws the layer at the frame it stands at: render-only
// layers are rendered, hidden ones and those left out of output are not.
bool RenderedNow(VornLayer* layer);
