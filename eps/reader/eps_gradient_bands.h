#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A gradient as Ghostscript writes a shading it has drawn: a picture of smooth samples, here
// as 8-bit RGB, rows from the top.
struct EPSGradient {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb;
};

// Samples of a gradient step by at most this much from each to the next (a sample may stand for
// twice as much of the page one way as the other: Ghostscript writes a radial one so); and it
// changes by at least the spread over the whole, or it is one flat colour.
constexpr int32_t kEPSSmoothStep = 16;
constexpr int32_t kEPSGradientSpread = 24;

// A rectangle of the gradient's samples (columns x0 to x1, rows y0 to y1, ends excluded) of one
// colour.
struct EPSBand {
    int32_t x0, y0, x1, y1;
    uint8_t r, g, b;
};

// The gradient as at most `most` rectangles of flat colour that tile it, each within a few steps
// of every sample it covers: a gradient along the rows or columns as bands across it, any other
// (radial, diagonal) as blocks, the samples taken together in larger squares where the blocks
// would be too many (down to 16 across). Empty when it cannot be done within `most`.
std::vector<EPSBand> EPSGradientBands(const EPSGradient& gradient, size_t most);
