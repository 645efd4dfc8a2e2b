#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "edge_recording.h"
#include "page_bytes.h"
#include "qv_matrix.h"
#include "qv_rect.h"
#include "xgraphics.h"

class MeshLayer;
struct MeshFrame;
class RenderSettings;
class VornDoc;

// Each shape of a vector layer as the screen edges its fill and outline strokes are filled
// with, worked out once for all the bands of a canvas frame. Every band reaching a shape would
// otherwise project and flatten its curves and build its strokes' outlines again, to keep only
// its own rows of them; a band now fills the recorded edges (EdgeRecording), which gives the
// same pixels.
//
// Record runs before the bands, from the context the layer's shapes are drawn through, on
// threads of its own; the bands only read the records, and only while the context they draw
// the layer through is the one recorded from (Serves). Forget lets them go once the frame is
// drawn, keeping the memory this frame used for the next one. A shape whose drawing a replay would not repeat
// exactly (EdgeRecording::Faithful), or that drew more than shapes, has no record: the band
// draws it itself.
class ShapeEdgeRecords {
public:
    ShapeEdgeRecords();
    ~ShapeEdgeRecords();
    ShapeEdgeRecords(const ShapeEdgeRecords&) = delete;
    ShapeEdgeRecords& operator=(const ShapeEdgeRecords&) = delete;

    // Records every shape of the layer as MeshLayer::DrawShape would draw it through the
    // graphics, as it stands, with what the canvas frame measured of it, on up to `threads`
    // threads.
    void Record(MeshLayer& layer, const MeshFrame& measures, VornDoc* doc, const XGraphics& graphics,
        int32_t drawMode, RenderSettings* settings, int32_t threads);
    // Whether Record takes a layer of that many shapes: the bands work a smaller one's shapes
    // out themselves.
    static bool RecordsAlone(int32_t shapes);
    // Whether the records hold what drawing the layer's `shapes` shapes through the graphics
    // would draw.
    bool Serves(
        const XGraphics& graphics, int32_t drawMode, const RenderSettings* settings, int32_t shapes) const;
    // Fills the shape's recorded edges into the graphics, leaving it in the state drawing the
    // shape would; false, having drawn nothing, where the shape has no record.
    bool Replay(int32_t index, XGraphics& graphics) const;
    void Forget();

    // What the shapes' edges and looks depend on in the context they are drawn through, compared
    // whole: its view, target, clip and mask, the drawing state the layer's shapes find there
    // (less what each shape sets before it draws with it) and the layer's own pass.
    struct Key {
        std::array<float, 16> matrix;
        int32_t viewMode;
        float panX, panY, zoom, rotation;
        bool axisAligned;
        int32_t width, height, bytesPerPixel;
        QV_Rect clip;
        int32_t maskDepth;
        bool trackBounds;
        XDrawingState state;
        int32_t drawMode, quality;
        const RenderSettings* settings;
        int32_t shapes;

        bool operator==(const Key&) const = default;
    };
    // The key of drawing a layer of that many shapes through the graphics as it stands.
    static Key KeyOf(const XGraphics& graphics, int32_t drawMode, const RenderSettings* settings, int32_t shapes);

private:
    // A shape's recorded fills and the drawing state its drawing leaves behind.
    struct Slot {
        int32_t run, first, end;
        bool faithful;
        XDrawingState after;
    };

    bool fValid = false;
    Key fKey {};
    PageArray<Slot> fSlots;
    // One recording and one recording context per thread, kept from frame to frame.
    std::vector<EdgeRecording> fRuns;
    std::vector<std::unique_ptr<XGraphics>> fRecorders;
};
