/*
 * Carries one held layer from its render items to its holder's target, in steps the holder calls
 * in order. The items are drawn first, FinishSubLayer then readies the image's pixels, and
 * CompositeSubLayer reads them as it lays them on the target.
 */
#include "sublayer_render.h"

#include "composite_modes.h"
#include "layer_effects.h"
#include "raster_alpha.h"
#include "render_settings.h"
#include "vornlayer.h"

void RenderAllItems(VornLayer* layer, VornDoc* doc, XGraphics* graphics, QV_PixelBuffer* target,
    QV_PixelBuffer* scratch, RenderSettings* settings)
{
    const int32_t items = layer->CountRenderItems();
    for (int32_t i = 0; i < items; i++)
        layer->RenderItem(doc, graphics, target, scratch, i, settings);
}

void FinishSubLayer(VornLayer* layer, bool ownImage, VornDoc* doc, XGraphics* graphics,
    QV_PixelBuffer* target, QV_BaseImage& image, QV_PixelBuffer* scratch, RenderSettings* settings)
{
    if (ownImage)
        layer->FinishRender(doc, graphics, target, &image, scratch, settings);
    else
        UnpremultiplyRaster(image.buffer);
}

void CompositeSubLayer(VornLayer* layer, QV_BaseImage& image, QV_PixelBuffer* target, RenderSettings* settings)
{
    const bool sameSize = image.buffer.width == target->width && image.buffer.height == target->height;
    // A margin of 20 gives -20 on both axes, so the image's pixel (20, 20) falls on the target's
    // (0, 0).
    const int32_t offset = sameSize ? 0 : -settings->fMargin;
    CompositeRasterMode(layer->fBlendingMode, image.buffer, *target, offset, offset, true);
}
