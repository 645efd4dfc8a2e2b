#pragma once

#include <cstdint>
#include <vector>

#include "page_bytes.h"
#include "qv_color.h"
#include "qv_graphics.h"

// The shapes a context filled while it recorded them (QV_Graphics::fEdgeRecording): each shape's
// screen edges in the order AddEdge took them, with the colour, fill mode and smoothing it was
// filled in. Replayed into a context over a target of the same size and clip, they fill exactly
// what that context would have filled working them out itself: an edge's crossings and smoothed
// lines depend on nothing else, and a band keeps only its rows of them. Contexts drawing bands of
// one canvas then share the path work instead of each flattening and stroking every shape again.
//
// A shape the replay could not repeat exactly (cut by the near plane, smooth-filled, tracking
// its bounds, its state changed between its edges) turns Faithful false.
//
// Threads recording side by side each fill one of an array of them: each holds cache lines of
// its own, or every edge one adds would take the line from its neighbour's thread.
class alignas(64) EdgeRecording {
public:
    // A shape's edges run as polylines, each edge from a point to the next: an edge that
    // starts where the one before ended adds only its end.
    struct Shape {
        int32_t firstPoint;
        int32_t endPoint;
        int32_t firstBreak;
        int32_t endBreak;
        rgb_color color;
        int32_t fillMode;
        bool smoothing;
        // The rows the edges span, or all of them where an end is not finite.
        float top, bottom;
    };

    // Drops what was recorded, keeping the memory for the next recording.
    void Clear();
    // What is recorded in no more room than that where it uses less than a quarter (FitToUse of
    // page_bytes.h).
    void FitToUse();
    int32_t ShapeCount() const { return int32_t(fShapes.size()); }
    // False once a shape recorded since the last Trust could not be replayed exactly.
    bool Faithful() const { return fFaithful; }
    void Trust() { fFaithful = true; }

    // What the recording context does in place of BeginShape, AddEdge and EndShape.
    void BeginShape(const QV_Graphics& graphics);
    void AddEdge(float x0, float y0, float x1, float y1);
    void EndShape(const QV_Graphics& graphics);

    // Fills the recorded shapes first..end-1 into the graphics, each in its own colour, fill mode
    // and smoothing, which the graphics keeps afterwards. Edges and shapes too far from the
    // graphics' band to leave a crossing or a smoothed pixel in it are passed over.
    void Replay(QV_Graphics& graphics, int32_t first, int32_t end) const;

private:
    void ReplayShape(QV_Graphics& graphics, const Shape& shape, float low, float high) const;

    // Megabytes for a large layer, made again at every frame: in pages of their own.
    PageArray<QV_Vector2> fPoints;
    // The first point of each polyline.
    PageArray<int32_t> fBreaks;
    PageArray<Shape> fShapes;
    bool fOpen = false;
    bool fFaithful = true;
};
