#pragma once

#include <cstdint>

#include "qv_vector.h"

struct FT_Outline_;

// Point tags of CurveTo runs: bit 0 an on-curve point, bit 1 a cubic control point (an
// off-curve point without it is a quadratic control point).
constexpr uint8_t kPathTagOn = 1;
constexpr uint8_t kPathTagCubic = 2;

// What receives an outline's move, line and curve commands.
class GlyphOutlineSink {
public:
    virtual void MoveTo(float x, float y) = 0;
    virtual void LineTo(float x, float y) = 0;
    // n points with their tags; steps is the number of points set along a cubic run of three.
    virtual void CurveTo(const QV_Vector2* points, int32_t count, const uint8_t* tags, int32_t steps) = 0;
    // Closes the open subpath; what the result means is the sink's.
    virtual int32_t ClosePath() = 0;
    virtual ~GlyphOutlineSink() = default;
};

// One glyph's outline, in font units, into the sink: a closed subpath per contour of three or
// more points. Long runs of control points go to the sink in pieces of at most 64.
void AddGlyphOutline(GlyphOutlineSink& sink, const FT_Outline_& outline);
