/*
 * Holds one copy of the canvas's pixels with the drawing state that belongs to them, and decides
 * when that copy may stand in for drawing the layers again. SetupOf gathers the values that Keep
 * stores beside the pixels and that PutBack later compares field by field. DrawsAlikeWhenCurrent
 * is asked both for the layer the copy was drawn with and for the one now selected, so one copy
 * can pass from selection to selection.
 */
#include "canvas_layers_picture.h"

#include <cstring>
#include <new>

#include "app_prefs.h"
#include "layer_kinds.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "model_prefs.h"
#include "tool_drawing.h"
#include "vorndoc.h"

namespace {

// Copies the rows of one image into another of the same size, whichever way up each is stored.
void CopyRows(const uint8_t* from, int32_t fromRowBytes, uint8_t* to, int32_t toRowBytes, int32_t width, int32_t height)
{
    const size_t bytes = size_t(width) * 4;
    // The row number is widened before it is multiplied, so a negative row stride steps backwards
    // through memory and a large image does not overflow 32 bits.
    for (int32_t y = 0; y < height; y++)
        std::memcpy(to + ptrdiff_t(y) * toRowBytes, from + ptrdiff_t(y) * fromRowBytes, bytes);
}

} // namespace

CanvasLayersPicture::Setup CanvasLayersPicture::SetupOf(VornDoc* doc, const XGraphics& graphics, int32_t quality)
{
    Setup s;
    s.doc = doc;
    if (doc) {
        s.changes = doc->Changes();
        s.steps = doc->StepsKept();
        s.dirty = doc->fDirty;
        s.frame = doc->CurFrame();
        s.layers = doc->CountLayers();
        s.tool = ToolLayersDrawFor(doc);
        s.outsideView = doc->IsOutsideViewEnabled();
        QV_Vector3 centre;
        float distance = 0;
        doc->GetOutsideView(centre, s.outside[0], s.outside[1], distance);
        s.outside[2] = distance;
        s.outsideCentre = { centre.x, centre.y, centre.z };
        const QV_Vector3 track = doc->fCameraTrack.value;
        const QV_Vector2 panTilt = doc->fCameraPanTilt.value;
        s.camera = { track.x, track.y, track.z, doc->fCameraZoom.value, doc->fCameraRoll.value, panTilt.x, panTilt.y };
    }
    s.quality = quality;
    s.viewMode = graphics.fViewMode;
    s.panX = graphics.fPanX;
    s.panY = graphics.fPanY;
    s.zoom = graphics.fZoom;
    s.rotation = graphics.fRotation;
    s.back = gPrefs.colBack;
    s.matrixDepth = graphics.fMatrixDepth;
    // The top matrix of the stack is compared together with its depth; the matrices beneath it are
    // not part of the set-up.
    std::memcpy(s.matrix.data(), graphics.fMatrices[graphics.fMatrixDepth].m, sizeof(s.matrix));
    s.state = graphics.DrawingState();
    return s;
}

bool CanvasLayersPicture::DrawsAlikeWhenCurrent(const VornDoc* doc, VornLayer* layer)
{
    if (!layer)
        return true;
    // The type test must come before the cast to MeshLayer below, which checks nothing itself.
    if (layer->Parent() || layer->LayerType() != LT_VECTOR || layer->IsRenderOnly())
        return false;
    if (layer->fQualityFlags & QUALITY_EDIT_OVERLAYS)
        return false;
    // The Select Shape tool shows the handles of the selected layer's shapes' effects.
    if (doc && doc->fCurrentTool == "QV_SelectShape")
        return false;
    const M_Mesh& mesh = static_cast<MeshLayer*>(layer)->fMesh;
    for (int32_t i = 0; i < mesh.fNumShapes; i++) {
        if (mesh.fShapes[i]->fSelected)
            return false;
    }
    return true;
}

void CanvasLayersPicture::Keep(const Setup& setup, VornLayer* current, const QV_PixelBuffer& image, const XDrawingState& after)
{
    // Dropping first means each early return below leaves no picture at all rather than an
    // outdated one.
    Drop();
    if (!image.pixels || image.bytesPerPixel != 4 || image.width <= 0 || image.height <= 0)
        return;
    // What is drawn after the layers with a mask in use reads the mask the layers left in the
    // graphics of each band, which no picture holds.
    constexpr int32_t kMaskModes = QV_Graphics::kFillMasked | QV_Graphics::kFillSetMask | QV_Graphics::kFillClearMask;
    if (after.fillMode & kMaskModes)
        return;
    const size_t bytes = size_t(image.width) * 4 * size_t(image.height);
    try {
        fPixels.resize(bytes);
    } catch (const std::bad_alloc&) {
        Drop();
        return;
    }
    fWidth = image.width;
    fHeight = image.height;
    // The copy is packed without padding: an image 100 pixels wide takes 400 bytes a row here,
    // whatever its own stride is.
    fRowBytes = image.width * 4;
    CopyRows(image.pixels, image.rowBytes, fPixels.data(), fRowBytes, fWidth, fHeight);
    fSetup = setup;
    fCurrent = current;
    fCurrentAlike = DrawsAlikeWhenCurrent(setup.doc, current);
    fAfter = after;
    fKept = true;
}

void CanvasLayersPicture::Drop()
{
    // The pixel buffer keeps its memory, so the next Keep of the same size needs no new
    // allocation.
    fKept = false;
    fCurrent = nullptr;
}

void CanvasLayersPicture::Release()
{
    Drop();
    // Swapping with an empty vector hands the memory back, where clear() would keep the capacity.
    std::vector<uint8_t>().swap(fPixels);
}

bool CanvasLayersPicture::PutBack(
    const Setup& setup, VornDoc* doc, VornLayer* current, QV_PixelBuffer& image, XGraphics& graphics)
{
    if (!fKept || !(setup == fSetup) || image.width != fWidth || image.height != fHeight || image.bytesPerPixel != 4)
        return false;
    // The layer it was drawn with must have drawn then, and draw now, as it would among the others.
    if (current != fCurrent
        && (!fCurrentAlike || !DrawsAlikeWhenCurrent(doc, fCurrent) || !DrawsAlikeWhenCurrent(doc, current)))
        return false;
    CopyRows(fPixels.data(), fRowBytes, image.pixels, image.rowBytes, fWidth, fHeight);
    graphics.SetAntialiasing(fAfter.antialias);
    graphics.SetDrawingState(fAfter);
    // The test above has just passed for the new layer, so the next PutBack can start from it as
    // if the picture had been drawn with it.
    if (current != fCurrent) {
        fCurrent = current;
        fCurrentAlike = true;
    }
    return true;
}
