/*
 * Saves the canvas pixels left by a document's lowest layers and copies them back later, so that a
 * redraw can start above them. Begin must run before the bands draw, TakeRows once in each band,
 * and End after all of them; only then can Usable answer a depth other than 0. PutBack relies on
 * that answer, and Renew moves the picture's change mark forward. Drop ends a picture at any
 * stage.
 */
#include "canvas_layers_below.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "grouplayer.h"
#include "layer_kinds.h"
#include "meshlayer.h"
#include "qv_graphics.h"
#include "vorndoc.h"

namespace {

// Reading the mask is no matter: nothing below the picture writes it, so the layers below read
// and leave it alike whether drawn or taken from the picture.
constexpr int32_t kMaskWrites = QV_Graphics::kFillSetMask | QV_Graphics::kFillClearMask;

// Whether drawing the layer may write the mask of the graphics it draws through.
bool WritesMask(VornLayer* layer)
{
    if (layer->LayerType() == LT_VECTOR && (static_cast<MeshLayer*>(layer)->EditorFillMode() & kMaskWrites))
        return true;
    if (layer->IsGroupType()) {
        auto* group = static_cast<GroupLayer*>(layer);
        for (int32_t i = 0; i < group->CountLayers(); i++) {
            if (WritesMask(group->Layer(i)))
                return true;
        }
    }
    return false;
}

const VornLayer* TopLevelOf(const VornLayer* layer)
{
    while (layer && layer->Parent())
        layer = layer->Parent();
    return layer;
}

} // namespace

int32_t CanvasLayersBelow::DepthFor(VornDoc* doc, VornLayer* current)
{
    const VornLayer* top = TopLevelOf(current);
    if (!doc || !top)
        return 0;
    for (int32_t i = 0; i < doc->CountLayers(); i++) {
        // A top-level layer at depth 20 gives 12; one at depth 8 or less gives 0, which Begin
        // refuses.
        if (doc->LayerByDepth(i) == top)
            return std::max(0, i - kMargin);
    }
    return 0;
}

// Clears the fields that may differ while the picture still holds, so the comparison in Usable
// ignores them; fChanges and fBelow are checked there instead.
CanvasLayersPicture::Setup CanvasLayersBelow::BelowSetup(CanvasLayersPicture::Setup setup)
{
    setup.changes = 0;
    setup.steps = 0;
    setup.dirty = false;
    setup.layers = 0;
    return setup;
}

bool CanvasLayersBelow::Begin(
    const CanvasLayersPicture::Setup& setup, VornDoc* doc, int32_t depth, const QV_PixelBuffer& image)
{
    // Dropped first, so that a refused Begin can't leave an older picture usable.
    Drop();
    if (!doc || depth <= 0 || depth > doc->CountLayers() || !image.pixels || image.bytesPerPixel != 4
        || image.width <= 0 || image.height <= 0)
        return false;
    try {
        fBelow.resize(size_t(depth));
        for (int32_t i = 0; i < depth; i++) {
            VornLayer* layer = doc->LayerByDepth(i);
            if (!layer || WritesMask(layer)) {
                Drop();
                return false;
            }
            // The pointer is only ever compared, never followed.
            fBelow[size_t(i)] = Below { layer, layer->fVisible, layer->CurrentPose() };
        }
        // Rows are packed without the image's row padding: 100 by 50 pixels take 20000 bytes.
        fPixels.resize(size_t(image.width) * 4 * size_t(image.height));
    } catch (const std::bad_alloc&) {
        Release();
        return false;
    }
    fSetup = BelowSetup(setup);
    fChanges = doc->Changes();
    fDepth = depth;
    fWidth = image.width;
    fHeight = image.height;
    fRowsTaken = 0;
    fTaking = true;
    return true;
}

// Runs on several threads without a lock: the bands' rows don't overlap, and the row count they
// share is atomic. A band that returns early leaves the count short, so End drops the picture.
void CanvasLayersBelow::TakeRows(const XGraphics& band)
{
    if (!fTaking)
        return;
    const QV_PixelBuffer& image = band.fTarget;
    if (image.width != fWidth || image.height != fHeight || !image.pixels)
        return;
    const size_t bytes = size_t(fWidth) * 4;
    int64_t rows = 0;
    for (int32_t y = 0; y < fHeight; y++) {
        if (!band.InBand(y))
            continue;
        std::memcpy(fPixels.data() + size_t(y) * bytes, image.pixels + ptrdiff_t(y) * image.rowBytes, bytes);
        rows++;
    }
    // Row 0 lies in one band, so a single thread writes fAfter.
    if (band.InBand(0))
        fAfter = band.DrawingState();
    fRowsTaken += rows;
}

void CanvasLayersBelow::End(bool drawn)
{
    if (!fTaking)
        return;
    fTaking = false;
    if (drawn && fRowsTaken == fHeight)
        fKept = true;
    else
        Drop();
}

void CanvasLayersBelow::Drop()
{
    // The pixel buffer stays allocated for the next Begin to reuse.
    fKept = false;
    fTaking = false;
    fBelow.clear();
}

void CanvasLayersBelow::Release()
{
    Drop();
    // Swapping with an empty vector frees the storage, which clear would keep.
    std::vector<uint8_t>().swap(fPixels);
    std::vector<Below>().swap(fBelow);
}

int32_t CanvasLayersBelow::Usable(
    const CanvasLayersPicture::Setup& setup, VornDoc* doc, VornLayer* current, const QV_PixelBuffer& image) const
{
    if (!fKept || !doc || !(BelowSetup(setup) == fSetup) || image.width != fWidth || image.height != fHeight
        || image.bytesPerPixel != 4 || doc->CountLayers() < fDepth)
        return 0;
    // For a picture taken at change 40, a restack from 40 to 41 passes while the document stands
    // at 41; one more change to 42 fails it.
    const VornDoc::Restack& restack = doc->LastRestack();
    const bool unchanged = doc->Changes() == fChanges;
    if (!unchanged && !(restack.before == fChanges && restack.after == doc->Changes()))
        return 0;
    for (int32_t i = 0; i < fDepth; i++) {
        const VornLayer* layer = doc->LayerByDepth(i);
        const Below& below = fBelow[size_t(i)];
        if (layer != below.layer || layer->fVisible != below.visible || !(layer->CurrentPose() == below.pose))
            return 0;
    }
    const auto isBelow = [this](const VornLayer* layer) {
        return layer && std::any_of(fBelow.begin(), fBelow.end(), [layer](const Below& b) { return b.layer == layer; });
    };
    // The loop above sees only top-level layers, so a restack inside a group is caught here
    // through the group's top-level layer.
    if (!unchanged) {
        for (const VornLayer* touched : restack.touched) {
            if (isBelow(TopLevelOf(touched)))
                return 0;
        }
    }
    // None of them was current when it was taken; one that is now must draw as it did then.
    const VornLayer* top = TopLevelOf(current);
    // A current layer nested in a group below the depth also rules the picture out.
    if (isBelow(top) && (top != current || !CanvasLayersPicture::DrawsAlikeWhenCurrent(doc, current)))
        return 0;
    return fDepth;
}

// Checks nothing itself: the image must be one Usable has just accepted.
void CanvasLayersBelow::PutBack(QV_PixelBuffer& image, XGraphics& graphics) const
{
    const size_t bytes = size_t(fWidth) * 4;
    for (int32_t y = 0; y < fHeight; y++)
        std::memcpy(image.pixels + ptrdiff_t(y) * image.rowBytes, fPixels.data() + size_t(y) * bytes, bytes);
    graphics.SetAntialiasing(fAfter.antialias);
    graphics.SetDrawingState(fAfter);
}

// Without this a second restack, from 41 to 42, would not start at the picture's mark of 40 and
// would be refused.
void CanvasLayersBelow::Renew(const VornDoc* doc)
{
    if (fKept && doc)
        fChanges = doc->Changes();
}
