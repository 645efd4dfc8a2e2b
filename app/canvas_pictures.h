#pragma once

#include <cstdint>

#include "canvas_layers_below.h"
#include "canvas_layers_picture.h"

class VornDoc;
class VornLayer;
class XGraphics;
struct QV_PixelBuffer;

// The canvas's two kept pictures of its layers (all of them, for a change of the selection alone;
// those a few below the current one, for a step that puts layers in or out above them), and the
// one place that decides when each is used, kept or let go. The canvas asks once before it draws
// its layers (Plan: what comes from a picture, from which depth it draws, at which depth a new
// picture is taken) and tells once after it (Drawn); in between it only draws. Interface thread;
// TakeRows alone is called from the bands' threads.
class CanvasPictures {
public:
    struct Plan {
        // The layers came whole from their picture: none is drawn.
        bool fromPicture = false;
        // The layers may be drawn in bands (CanvasBands::DrawsInBands).
        bool inBands = false;
        // The layers draw the same picture again from the document alone, so their drawing may
        // be kept; false where something else (a script, a file still opening) draws in them.
        bool drawsAlike = false;
        // The drawing is kept as the picture of the layers, and the layers below as theirs.
        bool keep = false;
        // The layers below this depth came from their picture; the drawing starts here, in this
        // mode (below or above the current layer).
        int32_t drawFrom = 0;
        int32_t drawFromMode = 0;
        // The picture of the layers below this depth is taken as the drawing reaches it (0: none).
        int32_t keepBelowAt = 0;
    };

    // Before the layers are drawn into `image`: decides the plan, puts back into the image (and
    // the graphics' state) what comes from a picture, and lets go of what will not be kept.
    // `selectionOnly`: at most the selected layer changed since the last drawing (the picture is
    // still compared by its set-up, the tool's part in it too); `keepAfter`: the
    // seconds a drawing of the layers must have taken for its picture to be kept.
    Plan Prepare(const CanvasLayersPicture::Setup& setup, VornDoc* doc, VornLayer* current, QV_PixelBuffer& image,
        XGraphics& graphics, bool selectionOnly, double keepAfter);
    // Just before the layers are drawn, the layers below brought to the frame: makes room for
    // the picture of those below, or gives the plan up (keepBelowAt 0) where it cannot be taken.
    void BeginBelow(Plan& plan, const CanvasLayersPicture::Setup& setup, VornDoc* doc, const QV_PixelBuffer& image);
    // From each band as its drawing reaches the plan's keepBelowAt.
    void TakeRows(const XGraphics& band) { fLayersBelow.TakeRows(band); }
    // After the layers were drawn (drawn false: a band failed), `seconds` after they started,
    // with the image and the graphics' state as they left them.
    void Drawn(const Plan& plan, const CanvasLayersPicture::Setup& setup, VornDoc* doc, VornLayer* current,
        bool drawn, double seconds, const QV_PixelBuffer& image, const XDrawingState& after);

private:
    CanvasLayersPicture fLayersPicture;
    // The seconds the last full drawing of the layers took; before the first, as if long, so
    // that a document opened with many layers keeps the picture of its first drawing.
    double fLayersSeconds = 1;
    CanvasLayersBelow fLayersBelow;
};
