#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "qv_pixelbuffer.h"
#include "xgraphics.h"

class VornDoc;
class VornLayer;

// The canvas as its layers left it, before the tracing, the grid and the current layer's edit
// pass went over them, kept so that a redraw after which only the selected layer differs draws
// none of the layers again: in a document of thousands of layers a click on a row of the Layers
// panel would otherwise cost drawing every one of them.
//
// The layers' part of the canvas is the same before and after such a change only when neither
// layer draws differently for being the current one (DrawsAlikeWhenCurrent) and nothing else
// changed: the picture is taken back only under the same view, the same drawing state, the same
// document marks and frame, and only where the caller says that the selection alone changed.
// Every full drawing of the canvas either keeps a new picture or lets the old one go, so a
// picture is never older than the canvas's last drawing of its layers.
class CanvasLayersPicture {
public:
    // What the layers' drawing depends on besides the layers themselves.
    struct Setup {
        const VornDoc* doc = nullptr;
        uint64_t changes = 0;
        uint64_t steps = 0;
        bool dirty = false;
        int32_t frame = 0;
        int32_t layers = 0;
        // The current tool, where the layers draw otherwise for it (ToolLayersDrawFor).
        int32_t tool = 0;
        int32_t quality = 0;
        int32_t viewMode = 0;
        float panX = 0, panY = 0, zoom = 0, rotation = 0;
        bool outsideView = false;
        std::array<float, 4> outside {};
        std::array<float, 3> outsideCentre {};
        // The document's camera as it stands at the frame: track, zoom, roll, pan and tilt.
        std::array<float, 7> camera {};
        rgb_color back {};
        int32_t matrixDepth = 0;
        std::array<float, 16> matrix {};
        XDrawingState state;

        bool operator==(const Setup&) const = default;
    };
    // The set-up of a canvas about to draw the document's layers through `graphics`.
    static Setup SetupOf(VornDoc* doc, const XGraphics& graphics, int32_t quality);

    // Whether the layer (or no layer) draws among the others exactly as it draws as the current
    // one: a top-level vector layer, not render-only, with no shape selected, no construction
    // lines of its own and no shape's effect handles shown for it. No other layer of such a
    // document draws differently for its being current.
    static bool DrawsAlikeWhenCurrent(const VornDoc* doc, VornLayer* layer);

    // Keeps the image as the layers left it, drawn with `current`, and the state they left.
    void Keep(const Setup& setup, VornLayer* current, const QV_PixelBuffer& image, const XDrawingState& after);
    // Lets the picture go; Release gives back its memory too.
    void Drop();
    void Release();

    // Puts the picture back into the image, and the state the layers left into the graphics,
    // when it was drawn under the same set-up and the layers' part of the canvas is the same with
    // `current` as with the layer it was drawn with; it then stands for `current`. False, and
    // nothing touched, otherwise.
    bool PutBack(const Setup& setup, VornDoc* doc, VornLayer* current, QV_PixelBuffer& image, XGraphics& graphics);

private:
    bool fKept = false;
    Setup fSetup;
    VornLayer* fCurrent = nullptr;
    bool fCurrentAlike = false;
    int32_t fWidth = 0;
    int32_t fHeight = 0;
    int32_t fRowBytes = 0;
    std::vector<uint8_t> fPixels;
    XDrawingState fAfter;
};
