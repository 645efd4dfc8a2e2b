#pragma once

#include <cstdint>
#include <vector>

class CanvasFrame;
class VornDoc;
class XGraphics;

// Where a canvas frame drawn in bands splits its rows. Rows of equal height leave the bands
// over the document's middle with most of the shapes and the ones over the empty margins idle,
// and the frame waits on the busiest band; these rows give every band about as much of the
// shapes and outlines as the others. Where a band's rows lie changes no pixel: each band works
// out every shape for the whole image and writes only its rows.
//
// Reads the bounds the canvas frame measured of the vector layers (CanvasBands::BringToFrame):
// answers threads + 1 rows, the first row of each band and then the image's height, or nothing
// where no shape is bounded, which leaves the rows in equal bands.
std::vector<int32_t> BalancedBandRows(VornDoc* doc, const CanvasFrame& frame, const XGraphics& model, int32_t threads);

// The bands a canvas frame is drawn on and the first row of each (as BalancedBandRows, or none
// for bands of equal height).
struct BandRows {
    int32_t threads = 1;
    std::vector<int32_t> tops;
};

// How many of `threads` bands are worth drawing, and where they split. A band reaching a shape
// works it out again (unless its layer's edges are recorded for all of them) and goes through
// every vector layer again: a frame whose work lies in the same shapes across the rows, many
// small layers stacked in one spot say, costs several times the processor time in bands for
// little or no time saved. Answers the most bands, halving from `threads`, that draw the frame
// at least half as much faster as they are many (two bands: one and a half times), else one.
BandRows BandsWorthDrawing(VornDoc* doc, const CanvasFrame& frame, const XGraphics& model, int32_t threads);
