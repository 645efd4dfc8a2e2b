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
