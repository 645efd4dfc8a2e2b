#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "canvas_layers_picture.h"
#include "qv_pixelbuffer.h"
#include "qv_string.h"
#include "xgraphics.h"

class VornDoc;
class VornLayer;

// The canvas as the layers below the current one left it, a few layers under it, kept so that a
// step that only puts layers into the tree or takes them out above those (a layer duplicated,
// deleted, or such a step undone or redone) draws none of them again: in a document of thousands
// of top-level layers the step would otherwise cost drawing every one of them.
//
// The picture stands for the layers below its depth only while they are the same layers, in the
// same order, shown or hidden and posed as they were, under the same view and frame: either
// nothing was marked changed since it was taken, or the one change since is a restack the
// document noted (VornDoc::Restack) that touched none of them. None of them may draw otherwise
// for being the current one (CanvasLayersPicture::DrawsAlikeWhenCurrent), and none may leave a
// mask for the layers above to read, which no picture holds.
//
// The bands that draw the layers each copy their own rows as they reach the depth (TakeRows), so
// keeping it costs a copy of the canvas and no drawing.
class CanvasLayersBelow {
public:
    // The layers the picture is kept under: this many below the current layer's top-level one,
    // so that the steps about it (the layer below it selected after a deletion) stay above.
    static constexpr int32_t kMargin = 8;

    // The depth the picture of a drawing with that current layer is kept at; 0 for none.
    static int32_t DepthFor(VornDoc* doc, VornLayer* current);

    // Before a drawing of the layers that keeps the picture at `depth` (the layers below it
    // brought to the frame): makes room for it, notes the layers. False, nothing kept, where a
    // layer below the depth masks or memory runs out.
    bool Begin(const CanvasLayersPicture::Setup& setup, VornDoc* doc, int32_t depth, const QV_PixelBuffer& image);
    // From each band (on its own thread) as it reaches the depth: its rows of the canvas, and the
    // first band's drawing state.
    void TakeRows(const XGraphics& band);
    // After that drawing: keeps the picture where every row came and nothing masks.
    void End(bool drawn);
    // Lets the picture go; Release gives back its memory too.
    void Drop();
    void Release();

    // The depth the layers must be drawn from when the picture stands for those below it now
    // with `current` the current layer; 0 when it does not.
    int32_t Usable(const CanvasLayersPicture::Setup& setup, VornDoc* doc, VornLayer* current, const QV_PixelBuffer& image) const;
    // Puts the picture into the image and the state the layers below left into the graphics.
    void PutBack(QV_PixelBuffer& image, XGraphics& graphics) const;
    // After a drawing from the picture that kept none anew: it stands for the document as it is.
    void Renew(const VornDoc* doc);

    int32_t Depth() const { return fKept ? fDepth : 0; }
    // The set-up the picture is compared by: that of the layers' picture but for the marks.
    static CanvasLayersPicture::Setup BelowSetup(CanvasLayersPicture::Setup setup);

private:
    // What a layer below showed as.
    struct Below {
        const VornLayer* layer = nullptr;
        bool visible = false;
        QV_String pose;
    };

    bool fKept = false;
    bool fTaking = false;
    CanvasLayersPicture::Setup fSetup;
    uint64_t fChanges = 0;
    int32_t fDepth = 0;
    std::vector<Below> fBelow;
    int32_t fWidth = 0;
    int32_t fHeight = 0;
    std::vector<uint8_t> fPixels;
    std::atomic<int64_t> fRowsTaken { 0 };
    XDrawingState fAfter;
};
