#pragma once

#include <cstdint>

class M_Curve;
class M_Mesh;
class M_Shape;
struct MeshFrame;
struct QV_Matrix;
struct QV_Vector2;
class XGraphics;

// Bounds in layer units of what a shape or curve draws (control points included) and the widest
// of its points' own line widths (a shape's, of its line's width too); `known` false where they
// could not be worked out.
struct BandBox {
    float left, top, right, bottom, widest;
    bool known;
};

// Whether a shape leaves anything in the rows a band of the canvas draws. A frame drawn in bands
// (each band a graphics of its own over the same shapes) would otherwise work out every shape's
// path, styles and strokes once per band; this bound costs a few multiplications per edge.
//
// The bound is conservative: each segment lies within its control points' hull, and a control
// point lies no farther from its end point than the chord times the point's curvature. The
// editor's outlines and point markers over the shapes are skipped the same way. Outside
// a band, through a projecting matrix or in a graphics that tracks what it draws, nothing is
// skipped.
class ShapeBandCull {
public:
    explicit ShapeBandCull(const XGraphics& graphics);

    // True when the shape misses the band, its outline as wide as the widest of `lineWidth` and
    // its points' own widths, in `pixelsPerWidth` screen pixels a unit, and `extraPixels` more
    // (the noise's reach).
    bool Misses(M_Mesh& mesh, const M_Shape& shape, float lineWidth, float pixelsPerWidth, float extraPixels) const;
    // Works out the mesh's shape and curve boxes, its points' spots and its segments' control
    // points once for the bands about to draw it (CanvasFrame), from its points as they stand, on
    // up to `threads` threads.
    static void Measure(M_Mesh& mesh, MeshFrame& measures, int32_t threads = 1);
    // True when what lies in the box, stroked as Misses says, misses the band.
    bool MissesBox(const BandBox& box, float lineWidth, float pixelsPerWidth, float extraPixels) const;
    // True when everything in the box, drawn up to `reachPixels` beyond it, lies near enough the
    // band that no part of it misses: MissesSegment is false for each of its segments.
    bool HoldsBox(const BandBox& box, float reachPixels) const;
    // True when a segment of the curve, drawn up to `reachPixels` beyond its path, misses the band.
    bool MissesSegment(M_Curve& curve, int32_t s, float reachPixels) const;
    // The same for a segment given by its control points in layer units, which hold it.
    bool MissesBezier(const QV_Vector2* controls, float reachPixels) const;
    // True when a mark `reachPixels` around a layer point misses the band.
    bool MissesPoint(float x, float y, float reachPixels) const;
    // True when rows top..bottom (screen pixels, as drawn) miss the band by more than `reach`.
    bool MissesRows(float top, float bottom, float reach) const;
    // The screen row of a layer point through the matrix is a * x + b * y + c; false where the
    // matrix projects, so that rows follow no such plane's function.
    static bool RowFunction(const QV_Matrix& matrix, float& a, float& b, float& c);
    // The screen row of a layer point, valid only when Active.
    float Row(float x, float y) const { return fA * x + fB * y + fC; }
    bool Active() const { return fActive; }

private:
    // Widens top..bottom by the rows of segment s of the curve (two points or more, s one of
    // its), and widest by its ends' own line widths; false when they cannot be bounded.
    bool SegmentRows(M_Curve& curve, int32_t s, float& top, float& bottom, float& widest) const;
    // The rows the box's corners land on; false where one is not finite.
    bool BoxRows(const BandBox& box, float& top, float& bottom) const;

    bool fActive = false;
    // Screen row = fA * x + fB * y + fC; fStretch is the most a layer unit spans in rows.
    float fA = 0, fB = 0, fC = 0, fStretch = 0;
    float fTop = 0, fBottom = 0;
};
