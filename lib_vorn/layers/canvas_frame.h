#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "page_bytes.h"
#include "qv_vector.h"
#include "segment_beziers.h"
#include "shape_band_cull.h"
#include "shape_edge_records.h"

class MeshLayer;
class RenderSettings;
class VornDoc;
class XGraphics;

// What a canvas frame drawn in bands works out once for one vector layer before the bands draw
// it, from the layer's points as they stand: every band would otherwise work it out again.
struct MeshFrame {
    // Each shape's and curve's bounds in layer units (ShapeBandCull).
    PageArray<BandBox> shapeBoxes;
    PageArray<BandBox> curveBoxes;
    // Each point's position, side by side: every band looks at every point's row for the point
    // markers, and reaches far fewer of the points themselves this way.
    PageArray<QV_Vector2> pointSpots;
    // Each segment's control points, which the fill, the outline and the curve overlay of every
    // band would otherwise each work out again.
    SegmentBeziers segmentBeziers;
    // Each shape's edges, recorded by the frame's recording pass.
    ShapeEdgeRecords shapeEdges;
};

// The memory a canvas keeps from frame to frame for what its frames work out, so that a frame of
// many shapes reuses what the one before grew to. Only a CanvasFrame reaches into it.
class CanvasFrameMemory {
public:
    CanvasFrameMemory();
    ~CanvasFrameMemory();
    CanvasFrameMemory(const CanvasFrameMemory&) = delete;
    CanvasFrameMemory& operator=(const CanvasFrameMemory&) = delete;

private:
    friend class CanvasFrame;
    std::vector<std::unique_ptr<MeshFrame>> fMeshes;
};

// One frame of a canvas drawn in bands: the canvas makes it before the bands, hands it to every
// layer they draw (VornLayer::Draw) and lets it go once they are done. What it holds of the
// vector layers is reached only through it, so nothing reads it once the layers' points may have
// moved. A layer drawn without a frame, or one the frame did not measure, works everything out
// as it draws.
class CanvasFrame {
public:
    // The frame's work runs on up to `threads` threads.
    CanvasFrame(CanvasFrameMemory& memory, int32_t threads);
    ~CanvasFrame();
    CanvasFrame(const CanvasFrame&) = delete;
    CanvasFrame& operator=(const CanvasFrame&) = delete;

    // Works out what the bands read of the layer (ShapeBandCull::Measure): before the bands, on
    // the caller's thread, once the layer stands at the frame.
    void Measure(MeshLayer& layer);
    // What was worked out for the layer; null for a layer the frame did not measure.
    const MeshFrame* Of(const MeshLayer& layer) const;

    // While the recording pass runs, the vector layers drawn with the frame draw nothing: they
    // record their shapes' edges (RecordShapes) for the bands to fill.
    bool Recording() const { return fRecording; }
    void SetRecording(bool on) { fRecording = on; }
    // Records the measured layer's shapes as drawn through the graphics, on the frame's threads.
    void RecordShapes(
        MeshLayer& layer, VornDoc* doc, const XGraphics& graphics, int32_t drawMode, RenderSettings* settings);

private:
    MeshFrame* Find(const MeshLayer& layer) const;

    CanvasFrameMemory& fMemory;
    // Taken from the memory while the frame lives; the first fUsed serve the measured layers.
    std::vector<std::unique_ptr<MeshFrame>> fMeshes;
    size_t fUsed = 0;
    // The measured layers by address, each with its measures.
    std::vector<std::pair<const MeshLayer*, MeshFrame*>> fLayers;
    int32_t fThreads;
    bool fRecording = false;
};
