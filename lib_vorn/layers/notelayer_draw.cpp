// The note box: its geometry at the layer's origin, the editor drawing and the render item.

#include <algorithm>
#include <cstdint>

#include "interface_colors.h"
#include "meshlayer_draw_colors.h"
#include "notelayer.h"
#include "pushed_transform.h"
#include "qv_font.h"
#include "raster_alpha.h"
#include "raster_blit.h"
#include "raster_fill.h"
#include "render_settings.h"
#include "swf_losses.h"
#include "xgraphics.h"

namespace {

constexpr uint8_t kHalfOpacity = 128;

// Switches smoothing for one scope and puts the earlier setting back on every way out, early
// returns included. Copying is barred so that the setting is restored once.
class SmoothingOverride {
public:
    SmoothingOverride(QV_Graphics& graphics, bool on)
        : fGraphics(graphics)
        , fSaved(graphics.fSmoothing)
    {
        graphics.SetSmoothing(on);
    }
    ~SmoothingOverride() { fGraphics.SetSmoothing(fSaved); }
    SmoothingOverride(const SmoothingOverride&) = delete;
    SmoothingOverride& operator=(const SmoothingOverride&) = delete;

private:
    QV_Graphics& fGraphics;
    bool fSaved;
};

// Limits the value while it is still 64 bits wide, so the narrowing cannot wrap; both limits must
// themselves fit 32 bits, with low not above high.
int32_t ClampToInt(int64_t value, int64_t low, int64_t high)
{
    return int32_t(std::clamp(value, low, high));
}

} // namespace

// Needs the layer transform already applied to the graphics, since it projects the local origin.
// The box fields are set only when it returns true.
bool NoteLayer::FindBox(const QV_Graphics& graphics, const QV_Font& font, Box& box) const
{
    QV_Point anchor;
    if (!graphics.WorldToScreen(QV_Vector2 { 0, 0 }, anchor))
        return false;
    // The sums are done in 64 bits, so a very long text or a far anchor cannot overflow them.
    const int64_t w = font.StringWidth(fNoteText.CString());
    const int64_t h = font.LineHeight();
    const int64_t a = font.Ascent();
    const int64_t left = anchor.x;
    const int64_t top = anchor.y;
    // The anchor is the top left corner. With w 100, h 16, a 12 and an anchor at 50, 20, the right
    // edge is 167 and the bottom 44.
    const int64_t right = left + w + h + 1;
    const int64_t bottom = top + h + (h + 1) / 2;
    const int64_t width = graphics.Width();
    const int64_t height = graphics.Height();
    // Tested on the unclamped edges: after clamping, a box wholly outside would look like one
    // touching the border.
    if (right < 0 || bottom < 0 || left >= width || top >= height)
        return false;
    // Centre of the box, from which the text is placed. In the example above it is 109, 32, so the
    // pen starts at x 59 with its baseline at 32 + 6 - 1 = 37.
    const int64_t cx = (right - left + 1) / 2 + left;
    const int64_t cy = (bottom - top + 1) / 2 + top;
    // A note far off to one side keeps its edges one pixel beyond the raster, where neither the
    // fill nor the frame shows: the coordinates stay small whatever the layer's placement.
    box.rect = QV_Rect { ClampToInt(left, -1, width), ClampToInt(top, -1, height),
        ClampToInt(right, -1, width), ClampToInt(bottom, -1, height) };
    // The pen is not held to the raster's edges, as that would shift the visible part of a long
    // text. This wider limit only keeps later subtractions within 32 bits.
    const int64_t reach = int64_t(1) << 30;
    box.textX = ClampToInt(cx - w / 2, -reach, reach);
    box.textBaseline = ClampToInt(cy + a / 2 - a / 8, -reach, reach);
    return true;
}

void NoteLayer::Draw(VornDoc* doc, XGraphics* graphics, QV_PixelBuffer*, int32_t& drawMode,
    VornLayer* currentLayer, RenderSettings*, CanvasFrame*)
{
    // Comes before the early returns, so the layer is brought to the document's frame in skipped
    // passes too.
    UpdateToDocFrame(doc);
    if (IsOnionPass(drawMode) || !graphics)
        return;
    RunLayerScript();
    if (drawMode == DRAW_SWF) {
        SaySwfLosses(*this, doc, graphics);
        return;
    }
    PushedTransform layerTransform(graphics);
    QV_Matrix matrix;
    GetLayerTransform(DocFrameOf(fCurFrame), matrix, doc);
    graphics->ApplyMatrix(matrix);

    if (drawMode == DRAW_EDIT) {
        if (currentLayer == this && ShowsEditOverlays())
            DrawSmoothOriginMarker(graphics, fOrigin.x, fOrigin.y);
        return;
    }

    QV_Font* font = NoteFont();
    Box box;
    if (!font || !FindBox(*graphics, *font, box))
        return;
    // FindBox has already turned the origin into screen pixels, so the layer transform must not be
    // applied to the rectangles again.
    PushedTransform pixels(graphics);
    pixels.MakeIdentity();
    // A copy, so that lowering the opacity leaves the shared interface colour alone.
    rgb_color fill = ToolTipBackground;
    fill.a = kHalfOpacity;
    graphics->SetColorStruct(fill);
    graphics->FillRect(box.rect.left, box.rect.top, box.rect.right, box.rect.bottom);
    graphics->SetColorStruct(Text);
    graphics->FrameRect(box.rect.left, box.rect.top, box.rect.right, box.rect.bottom);
    // The clip view starts at the corner of the clip rectangle, so the pen is made relative to it:
    // x 59 with a clip left of 40 becomes 19.
    font->DrawString(Text, &graphics->fClipView, fNoteText.CString(), box.textX - graphics->fClipRect.left,
        box.textBaseline - graphics->fClipRect.top);
}

int32_t NoteLayer::CountRenderItems()
{
    // The whole note is a single item, which is why RenderItem ignores the item number.
    return 1;
}

// Uses part of the graphics raster as a work area: the fill is drawn there and composited, then
// the frame and text in a second round.
void NoteLayer::RenderItem(VornDoc* doc, XGraphics* graphics, QV_PixelBuffer* target, QV_PixelBuffer*,
    int32_t, RenderSettings* settings)
{
    UpdateToDocFrame(doc);
    if (!graphics || !target || !target->pixels)
        return;
    SmoothingOverride sharp(*graphics, false);
    PushedTransform layerTransform(graphics);
    QV_Matrix matrix;
    GetLayerTransform(DocFrameOf(fCurFrame), matrix, doc);
    graphics->ApplyMatrix(matrix);

    QV_Font* font = NoteFont();
    Box box;
    if (!font || !FindBox(*graphics, *font, box))
        return;
    // The box alone is drawn and composited: the rest of the graphics raster is left as it was.
    QV_Rect shown = box.rect;
    // Edges are inclusive, hence the minus one. The clamped box may still reach one pixel outside,
    // which must be cut off before a sub-raster is taken.
    if (!shown.Intersect(QV_Rect { 0, 0, graphics->Width() - 1, graphics->Height() - 1 }))
        return;
    QV_PixelBuffer view;
    if (graphics->SubRaster(shown, view) != QV_RESULT_OK || view.depth != 32)
        return;
    // Where the view's corner lands on the target. With a margin of 20, a view starting at x 30
    // goes to x 10.
    int32_t x = shown.left;
    int32_t y = shown.top;
    // The graphics raster carries the render margin on every side; a layer image shares it.
    if (graphics->Width() != target->width || graphics->Height() != target->height) {
        const int32_t margin = settings ? settings->fMargin : 0;
        x -= margin;
        y -= margin;
    }

    PushedTransform pixels(graphics);
    pixels.MakeIdentity();
    const rgb_color clear { 0, 0, 0, 0 };

    // The view is a window on the graphics raster, so whatever was there must go first or it would
    // be composited with the note.
    FillRaster(view, clear);
    graphics->SetColorStruct(ToolTipBackground);
    graphics->FillRect(box.rect.left, box.rect.top, box.rect.right, box.rect.bottom);
    // Lowers the opacity of the fill alone; the frame and text are drawn later and stay opaque.
    RemapAlphaRange(view, 0, 255, kHalfOpacity);
    BlitRasterAlpha(view, *target, x, y, true);

    // The fill is already on the target; left in the view, it would be blended in a second time.
    FillRaster(view, clear);
    graphics->SetColorStruct(Text);
    graphics->FrameRect(box.rect.left, box.rect.top, box.rect.right, box.rect.bottom);
    // Drawn straight into the view, so the pen is relative to the view's corner and not to the
    // raster's.
    font->DrawString(Text, &view, fNoteText.CString(), box.textX - shown.left, box.textBaseline - shown.top);
    BlitRasterAlpha(view, *target, x, y, true);
}
