#pragma once

#include "qv_graphics.h"

// The start of a view's or layer's Draw: its graphics, begun first when asked, with its bounds
// filled in the colour; null, and nothing drawn, when it has no graphics.
template <class Drawn>
QV_Graphics* FillViewBounds(Drawn* drawn, const rgb_color& color, bool beginDraw = false)
{
    QV_Graphics* graphics = drawn->GetGraphics();
    if (!graphics)
        return nullptr;
    if (beginDraw)
        graphics->BeginDraw();
    const QV_Rect bounds = drawn->Bounds();
    graphics->SetColorStruct(color);
    graphics->FillRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
    return graphics;
}
