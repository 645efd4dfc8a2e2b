#include "canvas_pictures.h"

#include "canvas_bands.h"
#include "draw_modes.h"
#include "vorndoc.h"

CanvasPictures::Plan CanvasPictures::Prepare(const CanvasLayersPicture::Setup& setup, VornDoc* doc,
    VornLayer* current, QV_PixelBuffer& image, XGraphics& graphics, bool selectionOnly, double keepAfter)
{
    Plan plan;
    plan.drawFromMode = DRAW_BELOW;
    // After a change of the selected layer alone the layers may come from their picture.
    plan.fromPicture = selectionOnly && fLayersPicture.PutBack(setup, doc, current, image, graphics);
    if (plan.fromPicture)
        return plan;
    plan.inBands = CanvasBands::DrawsInBands(doc);
    // The kinds the layer-kind table lets draw in bands promise to draw the same pixels again
    // from the document alone (they read it and their own values, never a clock, a script or a
    // file still opening), and a layer script keeps its layer out of bands: the layers that may
    // draw in bands are those that draw alike, and the one walk over them answers both.
    plan.drawsAlike = plan.inBands;
    // A picture is kept where drawing the layers took long enough to be worth the copy.
    plan.keep = plan.drawsAlike && fLayersSeconds >= keepAfter;
    if (!plan.keep) {
        fLayersPicture.Release();
        fLayersBelow.Release();
        return plan;
    }
    fLayersPicture.Drop();
    // After a step that put layers in or out above those a few below the current one, the
    // layers below come from their picture.
    plan.drawFrom = fLayersBelow.Usable(setup, doc, current, image);
    if (plan.drawFrom > 0) {
        fLayersBelow.PutBack(image, graphics);
        for (int32_t i = 0; i < plan.drawFrom; i++) {
            if (doc->LayerByDepth(i) == current)
                plan.drawFromMode = DRAW_ABOVE;
        }
    }
    const int32_t below = CanvasLayersBelow::DepthFor(doc, current);
    if (below > plan.drawFrom)
        plan.keepBelowAt = below;
    if (plan.drawFrom == 0 && plan.keepBelowAt == 0)
        fLayersBelow.Drop();
    return plan;
}

void CanvasPictures::BeginBelow(
    Plan& plan, const CanvasLayersPicture::Setup& setup, VornDoc* doc, const QV_PixelBuffer& image)
{
    // The layers below the new depth were brought to the frame before their picture is taken:
    // the masks they draw with are known then.
    if (plan.keepBelowAt > 0 && !fLayersBelow.Begin(setup, doc, plan.keepBelowAt, image))
        plan.keepBelowAt = 0;
}

void CanvasPictures::Drawn(const Plan& plan, const CanvasLayersPicture::Setup& setup, VornDoc* doc,
    VornLayer* current, bool drawn, double seconds, const QV_PixelBuffer& image, const XDrawingState& after)
{
    if (plan.fromPicture)
        return;
    // Drawn from the picture of those below, the layers took a part of what drawing all of them
    // takes.
    if (plan.drawFrom == 0)
        fLayersSeconds = seconds;
    if (plan.keepBelowAt > 0)
        fLayersBelow.End(drawn);
    else if (plan.drawFrom > 0)
        fLayersBelow.Renew(doc);
    if (plan.keep && drawn)
        fLayersPicture.Keep(setup, current, image, after);
}
