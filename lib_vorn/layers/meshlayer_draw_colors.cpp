/*
 * Fetches the overlay colours through ModelPrefColor, giving each key its fallback, and draws an
 * origin marker with one of them.
 */
#include "meshlayer_draw_colors.h"

#include "model_prefs.h"
#include "xgraphics.h"

rgb_color EditorColObj()
{
    return ModelPrefColor("VornColObj", rgb_color { 51, 102, 102, 255 });
}

rgb_color EditorColSel()
{
    return ModelPrefColor("VornColSel", rgb_color { 255, 0, 0, 255 });
}

rgb_color EditorColInac()
{
    return ModelPrefColor("VornColInac", rgb_color { 203, 152, 152, 255 });
}

void DrawSmoothOriginMarker(XGraphics* graphics, float x, float y)
{
    // Kept to be put back after drawing; graphics must not be null.
    const bool smoothing = graphics->fSmoothing;
    graphics->SetSmoothing(true);
    graphics->SetColorStruct(EditorColInac());
    graphics->DrawOriginMarker(x, y);
    graphics->SetSmoothing(smoothing);
}
