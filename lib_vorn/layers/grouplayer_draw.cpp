// The group's editor drawing: its sub-layers in drawing order, with the draw mode turned to
// "current" for the current layer and to "above" after it, and the group mask previewed through
// the graphics context's mask stack.

#include "grouplayer.h"

#include "meshlayer_draw_colors.h"
#include "model_prefs.h"
#include "pushed_transform.h"
#include "swf_losses.h"
#include "view_quality.h"
#include "xgraphics.h"

// The mode is shared by reference between siblings, so this must be called in drawing order. In a
// view pass starting at DRAW_BELOW, the sub-layers before the current one get 0, the current one 1
// and those after it 3.
void GroupLayer::DrawSubLayer(VornLayer* layer, VornDoc* doc, XGraphics* graphics, QV_PixelBuffer* scratch,
    int32_t& drawMode, VornLayer* currentLayer, RenderSettings* settings, CanvasFrame* frame)
{
    const bool isCurrent = layer == currentLayer;
    // A current group-like layer keeps the mode: none of its sub-layers is the current layer.
    if (isCurrent && !KeepsModeThroughCurrent(drawMode) && !layer->IsGroupType())
        drawMode = DRAW_CURRENT;
    // The current layer is drawn even where its visibility channel is off, but not when it is
    // hidden by its flag.
    if (ShownInPass(layer, drawMode, isCurrent) && (layer->fVisibility.value || isCurrent))
        layer->Draw(doc, graphics, scratch, drawMode, currentLayer, settings, frame);
    // The turn comes even if the current layer was not drawn or is group-like, so the layers after
    // it still count as above.
    if (isCurrent && !KeepsModeThroughCurrent(drawMode))
        drawMode = DRAW_ABOVE;
}

void GroupLayer::Draw(VornDoc* doc, XGraphics* graphics, QV_PixelBuffer* scratch, int32_t& drawMode,
    VornLayer* currentLayer, RenderSettings* settings, CanvasFrame* frame)
{
    if (!graphics)
        return;
    UpdateToDocFrame(doc);
    // A group that is itself the current layer hands mode 9 down as 8, since none of its
    // sub-layers is the current one; the caller's mode is put back at the end.
    const int32_t incoming = drawMode;
    if (drawMode == DRAW_ONION_CURRENT && currentLayer == this)
        drawMode = DRAW_ONION;

    // Decided once, before the script runs, because a script may change the group mask and the pop
    // at the end has to match the push.
    const bool masked = (fQualityFlags & ViewQualityFlags() & kQualityMasking)
        && (fGroupMask == GROUP_MASK_SHOW_ALL || fGroupMask == GROUP_MASK_HIDE_ALL);
    if (masked)
        graphics->PushMask(fGroupMask == GROUP_MASK_SHOW_ALL);
    if (drawMode == DRAW_SWF)
        SaySwfLosses(*this, doc, graphics);

    RunLayerScript();
    DrawPrepared();
    PushedTransform layerTransform(graphics);
    QV_Matrix transform;
    GetLayerTransform(DocumentFrame(), transform, doc);
    graphics->ApplyMatrix(transform);

    if (drawMode == DRAW_EDIT) {
        DrawEditPass(doc, graphics, scratch, drawMode, currentLayer, settings, frame, true);
    } else {
        // Hiding everything, the bottom masked layer defines the visible area.
        VornLayer* bottom
            = fDepthLayers.fCount > 0 ? static_cast<VornLayer*>(fDepthLayers.fItems[0]) : nullptr;
        const bool bottomDefinesMask
            = fGroupMask == GROUP_MASK_HIDE_ALL && bottom && bottom->RenderMaskingMode() == MM_MASKED;
        // The change is made on the layer itself, so it must be undone after the loop, with no
        // return in between.
        if (bottomDefinesMask)
            bottom->SetMaskingMode(MM_ADD_MASK);
        for (int32_t i = 0; i < fDepthLayers.fCount; i++) {
            VornLayer* layer = static_cast<VornLayer*>(fDepthLayers.fItems[i]);
            DrawSubLayer(layer, doc, graphics, scratch, drawMode, currentLayer, settings, frame);
        }
        if (bottomDefinesMask)
            bottom->SetMaskingMode(MM_MASKED);
    }

    // The transform was pushed after the mask, so it is undone first.
    layerTransform.Restore();
    if (masked)
        graphics->PopMask();
    if (drawMode == DRAW_ONION)
        drawMode = incoming;
}

void GroupLayer::DrawPrepared() { }

void GroupLayer::DrawEditOverlays(VornDoc*, XGraphics* graphics)
{
    graphics->SetColorStruct(EditorColInac());
    graphics->SetSmoothing(true);
    // The layer's transform is already applied here, so the origin is given in the layer's own
    // coordinates.
    graphics->DrawOriginMarker(fOrigin.x, fOrigin.y);
}

void GroupLayer::DrawAfterCurrentSubLayer(VornDoc*, XGraphics*, VornLayer*) { }

void GroupLayer::DrawEditPass(VornDoc* doc, XGraphics* graphics, QV_PixelBuffer* scratch, int32_t& drawMode,
    VornLayer* currentLayer, RenderSettings* settings, CanvasFrame* frame, bool afterCurrent)
{
    if (currentLayer == this) {
        if (ShowsEditOverlays())
            DrawEditOverlays(doc, graphics);
        return;
    }
    // Group-like layers are entered even when they are not current, because the current layer may
    // lie deeper inside them. Visibility is not asked here.
    for (int32_t i = 0; i < fLayers.fCount; i++) {
        VornLayer* layer = static_cast<VornLayer*>(fLayers.fItems[i]);
        if (layer == currentLayer || layer->IsGroupType())
            layer->Draw(doc, graphics, scratch, drawMode, currentLayer, settings, frame);
        if (afterCurrent && layer == currentLayer)
            DrawAfterCurrentSubLayer(doc, graphics, layer);
    }
}
