#pragma once

#include <map>
#include <string>

// A tiling pattern as Ghostscript writes a flattened drawing's: its cell is plain drawing (a
// content stream of the page's own operators), repeated every step across and up in the
// pattern's space, which its matrix carries onto the page's default coordinates.
struct EPSPattern {
    // PaintType 2: the cell has no colours of its own and is drawn in the one given with the
    // pattern where it is used.
    bool uncoloured = false;
    double matrix[6] = { 1, 0, 0, 1, 0, 0 };
    double box[4] = {}; // the cell's bounding box: llx lly urx ury
    double xStep = 0;
    double yStep = 0;
    std::string cell;
};

// The tiles of a pattern that an area needs: the tile (i, j) stands at i XStep, j YStep in the
// pattern's space, for i from firstX to lastX and j from firstY to lastY.
struct EPSTileSpan {
    double firstX = 0;
    double lastX = -1;
    double firstY = 0;
    double lastY = -1;

    double Count() const { return (lastX - firstX + 1) * (lastY - firstY + 1); }
};

// The tiles whose cells (their boxes) reach into the area that lies between low and high in the
// pattern's space. Steps may be negative: a tile's place is its index times its step, whichever
// way that runs.
EPSTileSpan EPSPatternTiles(const EPSPattern& pattern, const double low[2], const double high[2]);

// The tiling patterns of a drawing's objects (N 0 obj << /Type/Pattern ... >> stream ...
// endstream), by the names its resources give them (/R6 6 0 R). A pattern whose cell is in a
// filter not read here, or has no steps, is not among them.
std::map<std::string, EPSPattern> ReadEPSPatterns(const std::string& file);
