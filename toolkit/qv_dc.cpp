/*
 * Copies layer images to a window through a clip region, and answers questions about the screen. A
 * QV_DC is created for one window and layer, given its clip with SetClipRect and then used for
 * BlitImage, which presents the pixels within that region. QV_HeldPresents brackets several such
 * copies so that they appear together.
 */
#include "qv_dc.h"

#include "plat_video.h"
#include "plat_window.h"
#include "qv_layer.h"
#include "qv_pixelbuffer.h"
#include "qv_platform_image.h"
#include "qv_wnd.h"
#include "system_palette.h"

QV_DC* QV_DC::Create(QV_Wnd* window, QV_Layer* layer)
{
    if (!window || !window->fHwnd)
        return nullptr;
    QV_DC* dc = new QV_DC;
    dc->fWindow = window;
    dc->fHwnd = window->fHwnd;
    // fLayer is not set yet, so this first clip covers the whole client area;
    // callers set the real clip afterwards.
    const QV_Rect bounds = window->Bounds();
    dc->SetClipRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
    EnsureSystemPalette();
    dc->fLayer = layer;
    return dc;
}

QV_DC::~QV_DC() = default;

void QV_DC::SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // Replaces the old region, so earlier ExcludeRect calls are lost and must be repeated after a
    // new clip.
    fClipRegion.SetRect({ left, top, right, bottom });
    fHasClipRegion = true;
    if (!fLayer || !fWindow)
        return;
    int32_t index = -1;
    for (int32_t i = 0; i < fWindow->fLayerCount; ++i) {
        if (fWindow->fLayers[i] == fLayer)
            index = i;
    }
    // A layer that is not in the window's list has no known place in the stack, so the plain
    // rectangle stands.
    if (index < 0)
        return;
    // Later entries lie higher: for layer 1 of 4, the frames of layers 2 and 3 are cut out.
    for (int32_t i = index + 1; i < fWindow->fLayerCount; ++i) {
        const QV_Rect frame = fWindow->fLayers[i]->Frame();
        ExcludeRect(frame.left, frame.top, frame.right, frame.bottom);
    }
}

void QV_DC::ExcludeRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (fHasClipRegion)
        fClipRegion.SubtractRect({ left, top, right, bottom });
}

void QV_DC::BlitImage(const QV_PlatformImage* image, int32_t x, int32_t y)
{
    if (!image || !image->buffer.pixels)
        return;
    PlatPixels pixels;
    pixels.pixels = image->buffer.pixels;
    pixels.width = image->buffer.width;
    pixels.height = image->buffer.height;
    pixels.depth = image->buffer.depth;
    pixels.rowBytes = image->buffer.rowBytes;
    if (fHasClipRegion) {
        PlatWindowPresent(fHwnd, pixels, x, y, fClipRegion);
    } else {
        const QV_Rect bounds = fWindow->Bounds();
        PlatWindowPresent(
            fHwnd, pixels, x, y, PlatRegion({ bounds.left, bounds.top, bounds.right, bounds.bottom }));
    }
}

QV_HeldPresents::QV_HeldPresents(QV_Wnd* window)
{
    if (!window || !window->fHwnd)
        return;
    // The id is kept instead of the pointer, since the window may be destroyed before the
    // destructor looks it up again.
    fWindowId = PlatWindowId(window->fHwnd);
    PlatWindowHoldPresents(window->fHwnd);
}

QV_HeldPresents::~QV_HeldPresents()
{
    PlatWindowReleasePresents(PlatWindowFromId(fWindowId));
}

int32_t ScreenBytesPerPixel()
{
    // A depth the rasters do not know is taken for 32 bits.
    const int32_t bytes = BytesPerPixelOf(PlatScreenBitsPerPixel());
    return bytes > 0 ? bytes : 4;
}

QV_Rect UsableScreenRect()
{
    PlatRect area;
    // The whole screen is the second choice, when the usable part cannot be had.
    if (PlatUsableScreenRect(area) || PlatScreenRect(area))
        return { area.left, area.top, area.right, area.bottom };
    // Edges are inclusive, so 0 to 1023 is 1024 pixels.
    return { 0, 0, 1023, 767 };
}
