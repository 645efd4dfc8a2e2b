// The switch layer in the editor view and in final renders: only the shown sub-layer is drawn.
// Unlike a group it applies no group mask.

#include "composite_modes.h"
#include "layer_effects.h"
#include "meshlayer_draw_colors.h"
#include "pushed_transform.h"
#include "raster_alpha.h"
#include "render_settings.h"
#include "sublayer_render.h"
#include "swf_losses.h"
#include "switchlayer.h"
#include "vorndoc.h"
#include "xgraphics.h"

void SwitchLayer::Draw(VornDoc* doc, XGraphics* graphics, QV_PixelBuffer* scratch, int32_t& drawMode,
    VornLayer* currentLayer, RenderSettings* settings, CanvasFrame* frame)
{
    if (!graphics)
        return;
    UpdateToDocFrame(doc);
    // The mode is the caller's own variable, so the value it came with is kept to be handed back
    // after any change below.
    const int32_t incoming = drawMode;
    if (drawMode == DRAW_ONION_CURRENT && currentLayer == this)
        drawMode = DRAW_ONION;
    // The nested call passes this layer as the current one, which makes this test fail there, so
    // it goes only one level deep. ShownLayer then finds no sub-layer holding the current layer
    // and follows the switch value.
    if (drawMode == DRAW_ONION && currentLayer != this && ContainsLayer(currentLayer)) {
        // An onion skin of a sub-layer shows the whole switch as the current layer.
        Draw(doc, graphics, scratch, drawMode, this, settings, frame);
        drawMode = incoming;
        return;
    }

    ShowRestPoseForTools(doc);
    fSkeleton.UpdateBoneMatrix(-1);
    RunLayerScript();
    if (drawMode == DRAW_SWF)
        SaySwfLosses(*this, doc, graphics);
    PushedTransform layerTransform(graphics);
    QV_Matrix transform;
    GetLayerTransform(DocumentFrame(), transform, doc);
    graphics->ApplyMatrix(transform);

    VornLayer* shown = ShownLayer(currentLayer, true);
    // In edit mode, the switch draws just its own overlays when it is current. Otherwise the shown
    // sub-layer is drawn only if it is the current layer or a group type, which may hold that
    // layer further down.
    if (drawMode == DRAW_EDIT) {
        if (currentLayer == this) {
            if (ShowsEditOverlays())
                DrawEditOverlays(doc, graphics);
        } else if (shown && (shown == currentLayer || shown->IsGroupType())) {
            shown->Draw(doc, graphics, scratch, drawMode, currentLayer, settings, frame);
            if (shown == currentLayer)
                DrawAfterCurrentSubLayer(doc, graphics, shown);
        }
    } else if (shown) {
        DrawSubLayer(shown, doc, graphics, scratch, drawMode, currentLayer, settings, frame);
    }

    layerTransform.Restore();
    // Undoes the change made at the top: a caller that came with DRAW_ONION_CURRENT gets it back
    // rather than DRAW_ONION.
    if (drawMode == DRAW_ONION)
        drawMode = incoming;
}

int32_t SwitchLayer::CountRenderItems()
{
    // The shown sub-layer's items are all rendered within this single item, however many it has.
    return 1;
}

void SwitchLayer::RenderItem(VornDoc* doc, XGraphics* graphics, QV_PixelBuffer* target, QV_PixelBuffer* scratch,
    int32_t, RenderSettings* settings)
{
    UpdateToDocFrame(doc);
    // No current layer is passed, so the editor's selection has no say in which sub-layer is
    // rendered.
    VornLayer* layer = ShownLayer(nullptr, false);
    if (!target || !settings || !layer)
        return;
    // The sub-layer is brought to the frame before RenderedNow is asked about it.
    layer->UpdateToDocFrame(doc);
    if (!RenderedNow(layer))
        return;

    QV_BaseImage image;
    const bool ownImage = layer->BeginRender(doc, graphics, target, scratch, &image, settings);
    // An image can hold pixels without being the layer's own; it is still finished and composited.
    // Without pixels the items go straight into the target and both steps are skipped.
    const bool useImage = image.buffer.pixels != nullptr;
    QV_PixelBuffer* const itemTarget = useImage ? &image.buffer : target;

    QV_Matrix transform;
    GetLayerTransform(DocumentFrame(), transform, doc);
    PushedTransform pushed(graphics, transform);
    XGraphics* const preview = settings->fPreviewGraphics;
    // While a layer renders into its own image, its items find no preview graphics in the
    // settings. In the other case the preview gets the same transform as the main graphics.
    if (ownImage)
        settings->fPreviewGraphics = nullptr;
    {
        PushedTransform previewPushed(ownImage ? nullptr : preview, transform);
        RenderAllItems(layer, doc, graphics, itemTarget, scratch, settings);
        if (useImage) {
            FinishSubLayer(layer, ownImage, doc, graphics, target, image, scratch, settings);
            CompositeSubLayer(layer, image, target, settings);
        }
    }
    // Put back after the inner block has closed, so the preview's pushed transform is already gone
    // and the next layer finds the settings as they were.
    settings->fPreviewGraphics = preview;
}
