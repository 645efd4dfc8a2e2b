#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "xgraphics.h"

class CanvasFrame;
class VornDoc;

// Draws the layers of a canvas frame in horizontal bands of its image, each band on a thread of
// its own through a graphics context of its own, all reading the one document. Every context
// skips the shapes whose bounds miss its rows (ShapeBandCull), works out the others for the
// whole image and writes only its band's rows (QV_Graphics::SetBand), so the image comes out
// exactly as one context drawing it alone would leave it.
//
// The layers' drawing must then only read the document: a frame draws in bands when
// DrawsInBands says so, after BringToFrame has done on the caller's thread what drawing a layer
// would otherwise write (each layer's frame). A document whose drawing writes more (layer
// scripts, bones, particles) or whose pixels depend on their neighbours' (group masks,
// effects, brushes) draws on one thread. What the bands share of the vector layers is worked
// out once into the canvas frame the caller makes for them and hands to every layer drawn
// (CanvasFrame), and goes with it.
class CanvasBands {
public:
    CanvasBands() = default;
    ~CanvasBands();
    CanvasBands(const CanvasBands&) = delete;
    CanvasBands& operator=(const CanvasBands&) = delete;

    // Whether the document's layers, as they stand, may be drawn in bands.
    static bool DrawsInBands(VornDoc* doc);
    // Brings every layer to the document's frame, as drawing it would, and measures the vector
    // layers' shapes for the bands into the canvas frame (CanvasFrame::Measure); from a depth, only
    // the top-level layers drawn from it (those below come from a picture).
    static void BringToFrame(VornDoc* doc, CanvasFrame& frame, int32_t fromDepth = 0);
    // Whether preparing the document's frame for bands can pay for itself: every band goes through
    // every vector layer again, and the caller prepares each before they start, so a great many
    // layers of a few shapes each are drawn sooner, and for a fraction of the processor time, on
    // one thread.
    static bool WorthPreparing(VornDoc* doc);
    // The threads a frame of that many rows is drawn on when `asked` is 0: the usable processors,
    // at most one per 16 rows; else `asked`.
    static int32_t Threads(int32_t asked, int32_t rows);

    // Splits the model's rows for the next frame's bands by how much of the document's drawing
    // lies in them (BalancedBandRows), from the bounds BringToFrame measured into the frame;
    // without them, or when the threads or the rows differ, the bands are of equal height.
    // With `chosen`, first cuts the threads to those worth drawing (BandsWorthDrawing) and
    // answers them; else answers `threads`.
    int32_t Balance(VornDoc* doc, const CanvasFrame& frame, const XGraphics& model, int32_t threads, bool chosen);

    // Draws on `threads` bands of the model's target (the caller's thread draws the first):
    // each band's context takes the model's target, view, matrix and drawing state, then `draw`
    // runs with it on its thread; the model then takes the drawing state the bands end with. The layers that
    // draw in bands need no scratch image: only the effects' previews, which draw alone, use one.
    // False when a band's drawing failed (memory ran out): its rows are part drawn.
    bool Draw(XGraphics& model, int32_t threads, const std::function<void(XGraphics&)>& draw);

    // Runs `draw` once through a context like the model's that draws nothing, the frame
    // recording: the vector layers it reaches with the frame record their shapes' edges into it,
    // on the frame's threads, for the bands' next Draw of the same layers to fill
    // (ShapeEdgeRecords) instead of each working them out.
    void Record(CanvasFrame& frame, const XGraphics& model, const std::function<void(XGraphics&)>& draw);

private:
    // The band's context made ready for drawing rows top to bottom like the model.
    static void PrepareBand(XGraphics& band, const XGraphics& model, int32_t top, int32_t bottom);

    std::vector<std::unique_ptr<XGraphics>> fBands;
    std::unique_ptr<XGraphics> fRecorder;
    // The first row of each band and then the image's height, or empty.
    std::vector<int32_t> fRows;
};
