/*
 * Runs the modal editing of an effect: layout, live preview, widget messages and commit. A widget
 * change reaches HandleMessage, which validates, has the kind store its fields in the working copy
 * and redraws; the preview view then renders that copy through RenderStylePreview. CommitStyle is
 * called when the dialog closes with OK, and RunStyleDialog tells the document. The menu builders,
 * RoundPixels and CopyStyleRecord are helpers that need no open dialog.
 */
#include "style_dialog.h"

#include <cmath>
#include <string>

#include "animchannel.h"
#include "interface_colors.h"
#include "m_shapestyle.h"
#include "qv_app.h"
#include "qv_button.h"
#include "qv_graphics.h"
#include "qv_memstream.h"
#include "qv_menu.h"
#include "qv_message.h"
#include "qv_static_text.h"
#include "qv_text_control.h"
#include "raster_alpha.h"
#include "raster_blit.h"
#include "raster_fill.h"
#include "raster_rows.h"
#include "shape_style_factory.h"
#include "style_document.h"
#include "xgraphics.h"

namespace {

// The copies a dialog takes and commits are written at the newest record version.
constexpr int32_t kCopyVersion = 19;
// In the 180-pixel preview, where w and h are 179, the sample shape spans 32 to 147 on both axes.
constexpr int32_t kSampleInset = 32;
// Control points of a quarter ellipse lie this fraction of the box's side from its ends.
constexpr float kQuarterHandle = 9.0f / 32.0f;

// "<plain>", a separator, then every kind the menu offers, in style index order.
QV_Menu* BuildStyleMenu(const char* title, const char* keyFolder, uint32_t offeredIn)
{
    auto* menu = new QV_Menu(Localize(title));
    menu->AddItem(Localize((std::string(keyFolder) + "Plain=<plain>").c_str()), 0, kNoShapeStyleId, 0);
    menu->AddItem(nullptr, 0, 0, 0);
    for (int32_t index = 0; index < kStyleKindCount; ++index) {
        const EffectMenuItem item = ShapeStyleMenuItem(index);
        if ((item.menus & offeredIn) == 0)
            continue;
        const std::string key = std::string(keyFolder) + item.name + "=" + item.label;
        // The message comes from the kind's index, not its place in the menu, so a kind skipped
        // above leaves a gap in the ids and the later ones keep theirs.
        menu->AddItem(Localize(key.c_str()), 0, kFirstShapeStyleId + index, 0);
    }
    menu->SetChecked(kNoShapeStyleId, true);
    return menu;
}

void DrawSampleShape(XGraphics& graphics, int32_t w, int32_t h, float lineWidth)
{
    const float left = kSampleInset;
    const float top = kSampleInset;
    const float right = float(w - kSampleInset);
    const float bottom = float(h - kSampleInset);
    // Without a line width the sample is a solid ellipse; zero and negative widths both come here.
    if (lineWidth < 0.000001f) {
        graphics.FillEllipse(kSampleInset, kSampleInset, w - kSampleInset, h - kSampleInset);
        return;
    }
    const float cx = (left + right) / 2;
    const float cy = (top + bottom) / 2;
    // A box 115 wide gives handles of 115 x 9 / 32 = 32.3 pixels, close to the 31.8 of the usual
    // circle approximation (0.5523 of the radius).
    const float dx = (right - left) * kQuarterHandle;
    const float dy = (bottom - top) * kQuarterHandle;
    const QV_Vector2 quarters[4][4] = {
        { { left, cy }, { left, cy - dy }, { cx - dx, top }, { cx, top } },
        { { cx, top }, { cx + dx, top }, { right, cy - dy }, { right, cy } },
        { { right, cy }, { right, cy + dy }, { cx + dx, bottom }, { cx, bottom } },
        { { cx, bottom }, { cx - dx, bottom }, { left, cy + dy }, { left, cy } },
    };
    for (const auto& quarter : quarters)
        graphics.DrawWideCurve(quarter, lineWidth, lineWidth);
}

} // namespace

QV_Menu* BuildFillStyleMenu()
{
    return BuildStyleMenu("Fill Style", "/Menus/FillStyle/", kOfferedForFill);
}

QV_Menu* BuildLineStyleMenu()
{
    return BuildStyleMenu("Line Style", "/Menus/LineStyle/", kOfferedForLine);
}

void RenderStylePreview(M_ShapeStyle* style, StyleDocument* doc, rgb_color sampleColor, rgb_color backgroundColor,
    float lineWidth, QV_BaseImage& sampleImage, QV_BaseImage& workImage, const QV_PixelBuffer& target)
{
    constexpr int32_t size = StyleDlog::kPreviewSize;
    if (!target.pixels || target.width < size || target.height < size)
        return;
    if (!sampleImage.buffer.pixels && sampleImage.Allocate(size, size, 32) != 0)
        return;
    if (!workImage.buffer.pixels && workImage.Allocate(size, size, 32) != 0)
        return;
    // A 180 x 180 window on the target's own pixels, so that the fill and the final blit stay
    // inside it when the target is larger.
    QV_PixelBuffer preview;
    preview = target;
    preview.width = size;
    preview.height = size;
    backgroundColor.a = 0;
    FillRaster(preview, backgroundColor);

    const int32_t w = size - 1;
    const int32_t h = size - 1;
    XGraphics graphics;
    if (graphics.SetRaster(&sampleImage.buffer) != 0)
        return;
    graphics.SetAntialiasing(true);
    // White drawn on opaque black leaves the antialiased coverage in the colour channels, to be
    // read from red below.
    FillRaster(sampleImage.buffer, rgb_color { 0, 0, 0, 255 });
    graphics.SetBezierTolerance(2.0f);
    graphics.SetSmoothing(true);
    graphics.SetColor(255, 255, 255, 255);
    graphics.fViewMode = QV_Graphics::kViewPlain;
    graphics.BeginDraw();
    DrawSampleShape(graphics, w, h, lineWidth);
    graphics.EndDraw();

    // Coverage becomes the sample colour's alpha.
    ForEachPixel32Of(sampleImage.buffer, [&sampleColor](uint8_t* p) {
        // Red is read before it is overwritten; in the other order the coverage would be lost.
        p[kAlpha] = p[kRed];
        p[kRed] = sampleColor.r;
        p[kGreen] = sampleColor.g;
        p[kBlue] = sampleColor.b;
    });

    if (style) {
        graphics.fViewMode = QV_Graphics::kViewCentered;
        graphics.BeginDraw();
        // Half extents in the centred view's units. For a fill, (179 - 63 + 0) / 180 = 0.644: the
        // ellipse's 116 pixels (32 to 147 inclusive) over the raster's 180. A line width of 9
        // makes it 125 / 180 = 0.694, counting half the width on either side.
        const float extent = (float(w) - 63.0f + lineWidth) / float(w + 1);
        QV_BBox bounds;
        bounds.min = QV_Vector3 { -extent, -extent, 0 };
        bounds.max = QV_Vector3 { extent, extent, 0 };
        style->ApplyEffect(EffectPass { &graphics, &sampleImage.buffer, QV_Rect { 0, 0, w, h }, bounds,
            &workImage.buffer, doc, nullptr, 1.0f });
        graphics.EndDraw();
        graphics.fViewMode = QV_Graphics::kViewPlain;
    }
    // The sample colour's own alpha is applied after the effect, so the effect gets the shape at
    // full coverage.
    if (sampleColor.a < 255)
        RemapAlphaRange(sampleImage.buffer, 0, 255, sampleColor.a);
    BlitRasterAlpha(sampleImage.buffer, preview, 0, 0, false);
}

int32_t ChannelKeyFrame(AnimChannel& channel)
{
    return channel.fActiveAction ? channel.fActiveAction->GetCurFrame() : channel.GetCurFrame();
}

int32_t RoundPixels(float value)
{
    // NaN and infinities end here as 0, since converting them to int32_t is undefined.
    if (!std::isfinite(value))
        return 0;
    const float rounded = std::round(value);
    // 2147483520 is the largest float below 2^31; the next one, 2147483648, no longer fits
    // int32_t.
    if (rounded > 2147483520.0f)
        return 2147483520;
    if (rounded < -2147483520.0f)
        return -2147483520;
    return int32_t(rounded);
}

// Writes from into memory, turns the stream to reading and reads it back into to, so just what the
// record holds is carried over. Returns false if the stream can't be opened, with to untouched, or
// if ReadRecord fails.
bool CopyStyleRecord(M_ShapeStyle& from, M_ShapeStyle& to)
{
    QV_MemStream stream;
    if (stream.Open(256) != 0)
        return false;
    // Set before writing, so that the write and the read that follows use one version.
    stream.fVersion = kCopyVersion;
    from.WriteRecord(&stream);
    stream.fReading = true;
    stream.Rewind();
    return to.ReadRecord(&stream);
}

StylePreviewView::StylePreviewView(StyleDlog* dialog)
    : QV_PadView(StyleDlog::kPreviewSize, StyleDlog::kPreviewSize)
    , fDialog(dialog)
{
}

void StylePreviewView::Draw()
{
    QV_PixelBuffer* raster = LayerRaster();
    if (!raster)
        return;
    // The whole view must be visible: the preview is never drawn in part.
    if (raster->width < StyleDlog::kPreviewSize || raster->height < StyleDlog::kPreviewSize)
        return;
    // Counted after the checks, so a view without a large enough raster adds nothing.
    fDialog->fPreviewRenders++;
    RenderStylePreview(fDialog->fEditedStyle, fDialog->fDoc, fDialog->fSampleColor, fDialog->fBackgroundColor,
        fDialog->fLineWidth, fDialog->fSampleImage, fDialog->fEffectImage, *raster);
}

void (*StyleDlog::sOpenedHook)(StyleDlog* dialog) = nullptr;

// workingCopy points to a member of the derived dialog, which is not constructed yet: it is only
// stored here and must not be read before the derived constructor has set it up.
StyleDlog::StyleDlog(QV_Wnd* window, const char* titleKey, StyleDocument* doc, rgb_color sampleColor,
    rgb_color backgroundColor, float lineWidth, M_ShapeStyle* workingCopy)
    : QV_Dialog(Localize(titleKey), window)
    , fDoc(doc)
    , fSampleColor(sampleColor)
    , fBackgroundColor(backgroundColor)
    , fLineWidth(lineWidth)
    , fEditedStyle(workingCopy)
    , fPreview(nullptr)
    , fOK(nullptr)
    , fCancel(nullptr)
    , fOpened(false)
    , fPreviewRenders(0)
{
    fBackgroundColor.a = 0;
}

StyleDlog::~StyleDlog() = default;

// Size fields divide by this, so a missing document or a height of 0 gives 1 instead of a division
// by zero.
float StyleDlog::DocHeight() const
{
    const int32_t height = fDoc ? fDoc->HeightPixels() : 0;
    return height > 0 ? float(height) : 1.0f;
}

// The field starts empty; the kind's ExchangeData(false) fills it in.
QV_TextControl* StyleDlog::AddSizeField(QV_LayoutView* column, const char* labelKey)
{
    column->AddChild(new QV_StaticText(Localize(labelKey)));
    auto* field = new QV_TextControl(48, "", kStyleChanged, FIELD_UINT);
    column->AddChild(field);
    return field;
}

// Pushes and pops must balance: the row holds the preview column, a spacer and the kind's column,
// and the last Pop closes the row before the buttons are added below it.
void StyleDlog::PrepareLayout()
{
    auto* content = new QV_LayoutView(true, 8, 12, 12);
    content->PushH(ALIGN_CENTER, 8);
    content->PushV(ALIGN_LEFT, 0);
    fPreview = new StylePreviewView(this);
    content->AddChild(fPreview);
    content->Pop();
    content->AddChild(new QV_PadView(24, 8));
    content->PushV(ALIGN_LEFT, 2);
    BuildWidgets(content);
    content->Pop();
    content->Pop();
    AddOkCancelRow(content, &fOK, &fCancel);
    AddView(content);
    // Allocated ahead of the first draw; an image that is still empty by then is allocated by
    // RenderStylePreview.
    fSampleImage.Allocate(kPreviewSize, kPreviewSize, 32);
    fEffectImage.Allocate(kPreviewSize, kPreviewSize, 32);
}

void StyleDlog::ExchangeData(bool apply)
{
    // Storing never runs the hook. fOpened is set before the call, so a load started from inside
    // the hook does not run it again.
    if (apply || fOpened)
        return;
    fOpened = true;
    if (sOpenedHook)
        sOpenedHook(this);
}

void StyleDlog::HandleMessage(QV_Message* message)
{
    // A null message counts as 0 and goes on to the base class.
    const int32_t what = message ? message->fWhat : 0;
    if (what == kStyleChanged || what == kStyleChangedToo) {
        // Validation comes first, so ExchangeData stores the fields as put right, and the redraw
        // then shows the copy as just stored.
        OnValidate();
        ExchangeData(true);
        RedrawPreview();
        return;
    }
    QV_Dialog::HandleMessage(message);
}

// Draw renders into the view's raster and Refresh then shows it. Before PrepareLayout there is no
// view, and the call does nothing.
void StyleDlog::RedrawPreview()
{
    if (!fPreview)
        return;
    fPreview->Draw();
    fPreview->Refresh();
}

void StyleDlog::Draw()
{
    QV_Dialog::Draw();
    if (!fPreview)
        return;
    QV_Graphics* graphics = GetGraphics();
    if (!graphics)
        return;
    const QV_Rect r = fPreview->FrameInLayer();
    // A sunken frame around the preview: shadow above and left and highlight below and right, one
    // pixel out, then the outline two pixels out. For a preview at 20..199 the bevel lies at 19
    // and 200, the outline at 18 and 201.
    graphics->BeginDraw();
    graphics->SetColorStruct(WidgetShadow);
    graphics->DrawHLine(r.left - 1, r.right + 1, r.top - 1);
    graphics->DrawVLine(r.top - 1, r.bottom + 1, r.left - 1);
    graphics->SetColorStruct(WidgetHighlight);
    graphics->DrawHLine(r.left - 1, r.right + 1, r.bottom + 1);
    graphics->DrawVLine(r.top - 1, r.bottom + 1, r.right + 1);
    graphics->SetColorStruct(WidgetOutline);
    graphics->FrameRect(r.left - 2, r.top - 2, r.right + 2, r.bottom + 2);
    graphics->EndDraw();
}

// Closing with any other id commits nothing, so the edits stay in the working copy.
void StyleDlog::DialogClosed(int32_t id)
{
    if (id == MSG_OK)
        CommitStyle();
}

// The document hears of an edit only on OK; the result goes back to the caller in either case.
int32_t RunStyleDialog(StyleDlog* dialog, StyleDocument* doc)
{
    const int32_t result = dialog->DoModal();
    if (result == MSG_OK && doc)
        doc->StyleEdited();
    return result;
}
