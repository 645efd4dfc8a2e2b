/*
 * Runs a colour dialog in which a saturation and lightness field, a hue strip, an optional alpha
 * strip, number fields and a hex field edit one colour. That colour is kept twice, as fColor and
 * as the HSL bytes in fHSLA, and each input path updates both before repainting. Typed values are
 * converted from RGB to HSL, while drags change the HSL bytes and convert the other way. The
 * colour areas are painted straight into the dialog's image, at rectangles the constructor reads
 * after Layout. The swatch is told at the end, or at each change with fLiveUpdate.
 */
#include "qv_color_picker.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "interface_colors.h"
#include "qv_app.h"
#include "qv_button.h"
#include "qv_color_swatch.h"
#include "qv_graphics.h"
#include "qv_layout_view.h"
#include "qv_message.h"
#include "qv_static_text.h"
#include "qv_text_control.h"
#include "raster_fill.h"

namespace {

int32_t RoundClamp(float value, int32_t low, int32_t high)
{
    // A pick area without width or height makes the caller divide by zero. Converting the
    // resulting NaN or infinity to an integer would be undefined.
    if (!std::isfinite(value))
        return low;
    const float rounded = std::round(value);
    // The limits are compared as floats, so a value too large for int32_t is replaced before the
    // cast.
    return rounded < float(low) ? low : (rounded > float(high) ? high : int32_t(rounded));
}

uint8_t ScanPair(const std::string& pair)
{
    unsigned int value = 0;
    // Reading stops at the first character that is no hex digit: "1G" gives 1, and "GG" gives 0
    // because nothing was read.
    if (pair.empty() || std::sscanf(pair.c_str(), "%x", &value) != 1)
        return 0;
    return uint8_t(value & 0xFF);
}

uint32_t* PixelAt(const QV_PixelBuffer& raster, int32_t row)
{
    // Rows are rowBytes apart, which need not equal the width times 4. The 64-bit product keeps
    // large offsets from overflowing.
    return reinterpret_cast<uint32_t*>(raster.pixels + int64_t(row) * raster.rowBytes);
}

uint32_t PixelOf(uint8_t r, uint8_t g, uint8_t b)
{
    // An opaque pixel with red in bits 16 to 23. TintRaster below takes red in the low byte
    // instead, so the two forms must not be mixed.
    return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

bool Inside(const QV_Rect& r, int32_t x, int32_t y)
{
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

QV_TextControl* NumberField()
{
    // All number fields post the same message, so its handler reads every field again instead of
    // asking which one changed.
    auto* field = new QV_TextControl(40, "", MSG_PICKER_NUMBER, FIELD_UINT);
    field->SetConstantMessages(true);
    field->SetWheelInc(5.0f);
    return field;
}

} // namespace

void ParseHexColor(const char* text, uint8_t& red, uint8_t& green, uint8_t& blue)
{
    std::string rest = text ? text : "";
    // Pairs are taken from the end, blue first. "#FF8000" gives 00, 80 and FF and leaves the "#"
    // unread, while the short "F80" gives blue 80, green 0F and red 0.
    uint8_t* targets[3] = { &blue, &green, &red };
    for (uint8_t* target : targets) {
        const size_t take = rest.size() < 2 ? rest.size() : 2;
        *target = ScanPair(rest.substr(rest.size() - take));
        rest.resize(rest.size() - take);
    }
}

QV_ColorPicker::QV_ColorPicker(
    rgb_color color, bool withAlpha, QV_ColorSwatch* swatch, int32_t swatchMessage, QV_Wnd* ownerWindow)
    : QV_Dialog(Localize("/Dialogs/ColorPicker/Title=Color Picker"), ownerWindow)
    , fWithAlpha(withAlpha)
    , fLiveUpdate(false)
    , fSwatch(swatch)
    , fSwatchMessage(swatchMessage)
    , fAlphaField(nullptr)
    , fDragField(false)
    , fDragHue(false)
    , fDragAlpha(false)
{
    // Done before the colour is stored, so without an alpha strip both the current and the initial
    // colour are opaque.
    if (!withAlpha)
        color.a = 255;
    fColor = fInitialColor = color;
    RGBToHSL(color.r, color.g, color.b, fHSLA[0], fHSLA[1], fHSLA[2]);
    fHSLA[3] = color.a;
    // Keeping the bytes lets a reset put the markers back exactly, without another conversion from
    // RGB.
    std::memcpy(fInitialHSLA, fHSLA, 4);
    fSettingsName = "QV_ColorPicker";

    auto* root = new QV_LayoutView(true, 14, 14, 14);
    auto* row1 = new QV_LayoutView(false, 14, 0, 0);
    // The pads only reserve space in the layout. Their frames become the rectangles that this
    // class paints and tests for clicks itself.
    auto* fieldPad = new QV_PadView(250, 250);
    auto* huePad = new QV_PadView(20, 250);
    // Stays null without alpha, as fAlphaField does; later code tests for that or for fWithAlpha.
    QV_PadView* alphaPad = withAlpha ? new QV_PadView(20, 250) : nullptr;
    row1->AddChild(fieldPad);
    row1->AddChild(huePad);
    if (alphaPad)
        row1->AddChild(alphaPad);
    auto* column2 = new QV_LayoutView(true, 8, 0, 0);
    auto* previewPad = new QV_PadView(80, 48);
    column2->AddChild(previewPad, ALIGN_FILL);
    auto* row3 = new QV_LayoutView(false, 8, 0, 0);
    auto* labels = new QV_LayoutView(true, 8, 0, 0);
    auto* fields = new QV_LayoutView(true, 8, 0, 0);
    labels->AddChild(new QV_StaticText(Localize("/Dialogs/ColorPicker/Red=Red")));
    labels->AddChild(new QV_StaticText(Localize("/Dialogs/ColorPicker/Green=Green")));
    labels->AddChild(new QV_StaticText(Localize("/Dialogs/ColorPicker/Blue=Blue")));
    fields->AddChild(fRedField = NumberField());
    fields->AddChild(fGreenField = NumberField());
    fields->AddChild(fBlueField = NumberField());
    if (withAlpha) {
        labels->AddChild(new QV_StaticText(Localize("/Dialogs/ColorPicker/Alpha=Alpha")));
        fields->AddChild(fAlphaField = NumberField());
    }
    row3->AddChild(labels);
    row3->AddChild(fields);
    column2->AddChild(row3, ALIGN_FILL);
    column2->AddPadding(8);
    column2->AddPadding(8);
    auto* row6 = new QV_LayoutView(false, 8, 0, 0);
    row6->AddChild(new QV_StaticText("#"));
    fHexField = new QV_TextControl(0, "DDDDDD", MSG_PICKER_HEX, FIELD_TEXT);
    fHexField->SetConstantMessages(true);
    row6->AddChild(fHexField);
    column2->AddChild(row6, ALIGN_CENTER);
    row1->AddChild(column2);
    root->AddChild(row1);

    auto* row7 = new QV_LayoutView(false, 8, 0, 0);
    auto* ok = new QV_Button(Localize("/Strings/OK=OK"), MSG_OK, 64, true, FOLLOW_LEFT | FOLLOW_TOP);
    auto* cancel = new QV_Button(Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, 64, false, FOLLOW_LEFT | FOLLOW_TOP);
    row7->AddChild(ok);
    row7->AddChild(cancel);
    root->AddChild(row7, ALIGN_RIGHT);
    AddView(root);
    fDefaultButton = ok;
    fCancelButton = cancel;
    Layout();
    // Frames are valid only after Layout. They are read once, so a later change of the layout
    // would leave painting and clicks at the old places.
    fFieldRect = fieldPad->FrameInLayer();
    fHueRect = huePad->FrameInLayer();
    fAlphaRect = alphaPad ? alphaPad->FrameInLayer() : QV_Rect {};
    fPreviewRect = previewPad->FrameInLayer();
}

void QV_ColorPicker::Send(rgb_color color)
{
    if (!fSwatch)
        return;
    // The message lives on the stack of this call, so a receiver must not keep the pointer.
    QV_Message message(fSwatchMessage);
    message.AddColor("color", color);
    fSwatch->DispatchMessage(&message);
}

void QV_ColorPicker::ExchangeData(bool apply)
{
    // With apply false the colour goes into the fields; with apply true the fields are read back
    // into the colour. The hex field is written in both cases and not read here.
    if (!apply) {
        SetNumberFields();
        fRedField->SelectAll();
        if (fRedField->AcceptsFocus()) {
            fRedField->fFocused = true;
            SetFocus(fRedField);
            fRedField->FocusChanged(true);
        }
    } else {
        // Clamps before narrowing: 300 becomes 255, where a bare cast to a byte would give 44.
        auto byte = [](QV_TextControl* field) {
            const int32_t v = field->IntValue();
            return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
        };
        fColor.r = byte(fRedField);
        fColor.g = byte(fGreenField);
        fColor.b = byte(fBlueField);
        if (fAlphaField)
            fColor.a = byte(fAlphaField);
        RGBToHSL(fColor.r, fColor.g, fColor.b, fHSLA[0], fHSLA[1], fHSLA[2]);
        fHSLA[3] = fColor.a;
    }
    SetHexField();
}

bool QV_ColorPicker::OnValidate()
{
    bool valid = true;
    QV_TextControl* fields[4] = { fRedField, fGreenField, fBlueField, fAlphaField };
    // Every field is corrected in one pass rather than stopping at the first bad one. A field
    // holding 300 is set to 255 and the result is false, after the colour and the picture have
    // caught up.
    for (QV_TextControl* field : fields) {
        if (!field)
            continue;
        const int32_t v = field->IntValue();
        if (v < 0 || v > 255) {
            field->SetValue(int32_t(v < 0 ? 0 : 255));
            valid = false;
        }
    }
    if (valid)
        return true;
    ExchangeData(true);
    RenderAll();
    return false;
}

void QV_ColorPicker::DialogClosed(int32_t id)
{
    // OK sends the final colour. Any other way out has something to undo only if live updates have
    // already changed the swatch.
    if (id == MSG_OK)
        Send(fColor);
    else if (fLiveUpdate)
        Send(fInitialColor);
}

void QV_ColorPicker::HandleMessage(QV_Message* message)
{
    const int32_t what = message ? message->fWhat : 0;
    if (what == MSG_PICKER_NUMBER) {
        // The result is not needed: whether or not a field had to be corrected, the values read
        // next are in range.
        OnValidate();
        ExchangeData(true);
        RenderAll();
        // RenderAll sends the field and the strips to the window through their markers, but the
        // preview has no marker and needs its own flush.
        FlushRect(fPreviewRect.left, fPreviewRect.top, fPreviewRect.right, fPreviewRect.bottom);
        if (fLiveUpdate)
            Send(fColor);
        return;
    }
    if (what == MSG_PICKER_HEX) {
        // The hex field is not written back here, since that would change the text under the
        // user's typing: "F80" would become "000F80". Alpha is not part of the text and keeps its
        // value.
        ParseHexColor(fHexField->Value(), fColor.r, fColor.g, fColor.b);
        fRedField->SetValue(int32_t(fColor.r));
        fGreenField->SetValue(int32_t(fColor.g));
        fBlueField->SetValue(int32_t(fColor.b));
        RGBToHSL(fColor.r, fColor.g, fColor.b, fHSLA[0], fHSLA[1], fHSLA[2]);
        RenderAll();
        FlushRect(fPreviewRect.left, fPreviewRect.top, fPreviewRect.right, fPreviewRect.bottom);
        if (fLiveUpdate)
            Send(fColor);
        return;
    }
    QV_Dialog::HandleMessage(message);
}

void QV_ColorPicker::SetNumberFields()
{
    fRedField->SetValue(int32_t(fColor.r));
    fGreenField->SetValue(int32_t(fColor.g));
    fBlueField->SetValue(int32_t(fColor.b));
    if (fAlphaField)
        fAlphaField->SetValue(int32_t(fColor.a));
}

void QV_ColorPicker::SetHexField()
{
    // Room for six digits and the terminating zero.
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", fColor.r, fColor.g, fColor.b);
    fHexField->SetValue(text);
}

void QV_ColorPicker::ColorFromHSL()
{
    // Alpha takes no part in the conversion, so fColor.a stays as it was.
    HSLToRGB(fHSLA[0], fHSLA[1], fHSLA[2], fColor.r, fColor.g, fColor.b);
}

void QV_ColorPicker::Draw()
{
    QV_Dialog::Draw();
    // Comes after the dialog's own drawing, which would otherwise cover the colour areas.
    RenderAll();
    QV_Graphics graphics;
    if (!fImage.buffer.pixels || graphics.SetRaster(&fImage.buffer) != 0)
        return;
    graphics.BeginDraw();
    const QV_Rect* areas[4] = { &fFieldRect, &fHueRect, fWithAlpha ? &fAlphaRect : nullptr, &fPreviewRect };
    for (const QV_Rect* area : areas) {
        if (!area)
            continue;
        const float l = float(area->left);
        const float t = float(area->top);
        const float r = float(area->right);
        const float b = float(area->bottom);
        // The bevel lies one pixel outside each area and the outline two. The render functions
        // stay inside the areas, so these frames need drawing only here and not at each change of
        // colour.
        graphics.SetColorStruct(WidgetShadow);
        graphics.DrawLine(l - 1, t - 1, r + 1, t - 1);
        graphics.DrawLine(l - 1, t - 1, l - 1, b + 1);
        graphics.SetColorStruct(WidgetHighlight);
        graphics.DrawLine(l - 1, b + 1, r + 1, b + 1);
        graphics.DrawLine(r + 1, t - 1, r + 1, b + 1);
        graphics.SetColorStruct(WidgetOutline);
        graphics.FrameRect(area->left - 2, area->top - 2, area->right + 2, area->bottom + 2);
    }
    graphics.EndDraw();
}

void QV_ColorPicker::TakeRasters()
{
    // Cleared first, so that without a 32-bit image the render functions find null pixels and
    // return. They write whole 32-bit values and could not work at another depth.
    fFieldRaster = fHueRaster = fAlphaRaster = fPreviewRaster = QV_PixelBuffer {};
    if (!fImage.buffer.pixels || fImage.buffer.depth != 32)
        return;
    fImage.GetSubPixelBuffer(fFieldRect, fFieldRaster);
    fImage.GetSubPixelBuffer(fHueRect, fHueRaster);
    if (fWithAlpha)
        fImage.GetSubPixelBuffer(fAlphaRect, fAlphaRaster);
    fImage.GetSubPixelBuffer(fPreviewRect, fPreviewRaster);
}

void QV_ColorPicker::RenderAll()
{
    TakeRasters();
    // All areas are painted before any marker, because painting an area wipes the marker on it.
    RenderField();
    RenderHue();
    RenderAlpha();
    RenderPreview();
    DrawFieldMarker();
    DrawHueMarker();
    DrawAlphaMarker();
}

void QV_ColorPicker::RenderField()
{
    const QV_PixelBuffer& raster = fFieldRaster;
    const int32_t n = raster.height;
    const int32_t m = raster.width;
    // Both sizes less one are used as divisors below, so at least two rows and two columns are
    // needed.
    if (!raster.pixels || n < 2 || m < 2)
        return;
    uint8_t hue[3];
    HSLToRGB(fHSLA[0], 255, 128, hue[0], hue[1], hue[2]);
    for (int32_t i = 0; i < n; ++i) {
        const float t = float(i) / float(n - 1);
        // The left edge of a row runs from white at the top to black at the bottom.
        const float grey = 255 - 255 * t;
        int32_t start[3];
        int32_t step[3];
        for (int32_t c = 0; c < 3; ++c) {
            const float c0 = hue[c];
            // The right edge runs from white to the pure hue at half height and on to black. For a
            // hue channel of 200 it is 227.5 at t = 0.25 and 100 at t = 0.75.
            const float right = t < 0.5f ? 255 + (c0 - 255) * (2 * t) : c0 - c0 * ((t - 0.5f) * 2);
            // Each row is a straight blend from left to right, kept as integers with 16 fraction
            // bits. The shift by 16 below recovers the channel, so a pixel costs no float
            // arithmetic.
            start[c] = int32_t(grey * 65536);
            step[c] = int32_t((right - grey) / float(m - 1) * 65536);
        }
        uint32_t* p = PixelAt(raster, i);
        for (int32_t j = 0; j < m; ++j) {
            const auto channel = [&](int32_t c) { return uint8_t(uint32_t(start[c] + j * step[c]) >> 16); };
            p[j] = PixelOf(channel(0), channel(1), channel(2));
        }
    }
}

void QV_ColorPicker::RenderHue()
{
    const QV_PixelBuffer& raster = fHueRaster;
    const int32_t n = raster.height;
    if (!raster.pixels || n < 2)
        return;
    for (int32_t i = 0; i < n; ++i) {
        // Hue falls from 255 in the top row to 0 in the bottom row, matching the marker and the
        // picking, which both count from the bottom.
        float h = (1 - float(i) / float(n - 1)) * 255;
        h = h < 0 ? 0 : (h > 255 ? 255 : h);
        uint8_t r, g, b;
        HSLToRGB(uint8_t(h), 255, 128, r, g, b);
        uint32_t* p = PixelAt(raster, i);
        for (int32_t j = 0; j < raster.width; ++j)
            p[j] = PixelOf(r, g, b);
    }
}

void QV_ColorPicker::RenderAlpha()
{
    const QV_PixelBuffer& raster = fAlphaRaster;
    const int32_t n = raster.height;
    if (!fWithAlpha || !raster.pixels || n < 2)
        return;
    auto level = [](float v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    for (int32_t i = 0; i < n; ++i) {
        const float a = 1 - float(i) / float(n - 1);
        // At the opaque top all three levels reach 255, so both kinds of square are white. At the
        // bottom they are 154, 179 and 205, and the two orders of channels below make the squares
        // differ.
        const uint8_t x = level(154 + 101 * a);
        const uint8_t y = level(179 + 76 * a);
        const uint8_t z = level(205 + 50 * a);
        const uint32_t p1 = PixelOf(x, y, z);
        const uint32_t q1 = PixelOf(y, z, x);
        uint32_t* p = PixelAt(raster, i);
        for (int32_t j = 0; j < raster.width; ++j)
            p[j] = ((i & 8) == (j & 8)) ? q1 : p1;
    }
}

void QV_ColorPicker::RenderPreview()
{
    QV_PixelBuffer raster = fPreviewRaster;
    const int32_t n = raster.height;
    if (!raster.pixels || n < 2)
        return;
    // The checkerboard goes in first, so the tints laid over it can show how transparent each
    // colour is.
    for (int32_t i = 0; i < n; ++i) {
        uint32_t* p = PixelAt(raster, i);
        for (int32_t j = 0; j < raster.width; ++j)
            p[j] = ((i & 8) == (j & 8)) ? PixelOf(255, 255, 255) : PixelOf(128, 128, 128);
    }
    QV_PixelBuffer upper = raster;
    // The upper part shows the current colour and the lower part the initial one. With an odd
    // height the lower part gets the extra row: 49 splits into 24 and 25.
    upper.height = n / 2;
    QV_PixelBuffer lower = raster;
    lower.pixels = raster.pixels + int64_t(n / 2) * raster.rowBytes;
    lower.height = n - n / 2;
    // The tint takes red in the low byte.
    TintRaster(upper, uint32_t(fColor.r) | uint32_t(fColor.g) << 8 | uint32_t(fColor.b) << 16 | uint32_t(fColor.a) << 24);
    TintRaster(lower, uint32_t(fInitialColor.r) | uint32_t(fInitialColor.g) << 8 | uint32_t(fInitialColor.b) << 16
            | uint32_t(fInitialColor.a) << 24);
}

bool QV_ColorPicker::BeginMarker(QV_Graphics& graphics, const QV_Rect& rect)
{
    // After false nothing has been begun, so the caller must return without EndMarker. After true
    // EndMarker has to follow, as it ends the drawing and flushes the area.
    if (!fImage.buffer.pixels || graphics.SetRaster(&fImage.buffer) != 0)
        return false;
    graphics.BeginDraw();
    // Keeps a marker near the edge from spilling onto the frame around the area, which a later
    // repaint of the area would not restore.
    graphics.SetClipRect(rect.left, rect.top, rect.right, rect.bottom);
    graphics.SetBezierTolerance(1.0f);
    graphics.SetSmoothing(true);
    return true;
}

void QV_ColorPicker::EndMarker(QV_Graphics& graphics, const QV_Rect& rect)
{
    graphics.ResetClip();
    graphics.EndDraw();
    FlushRect(rect.left, rect.top, rect.right, rect.bottom);
}

void QV_ColorPicker::DrawFieldMarker()
{
    QV_Graphics graphics;
    const QV_Rect& r = fFieldRect;
    if (!BeginMarker(graphics, r))
        return;
    // Saturation runs to the right and lightness upwards. With left 14 and right 263, a saturation
    // of 128 puts the marker at 139.
    const int32_t x = int32_t(std::round(float(r.left) + float(r.right - r.left) * fHSLA[1] / 255));
    const int32_t y = int32_t(std::round(float(r.bottom) - float(r.bottom - r.top) * fHSLA[2] / 255));
    graphics.SetColor(0, 0, 0, 255);
    // A black ring inside a white one stays visible on both dark and light colours.
    graphics.FrameEllipse(x - 3, y - 3, x + 3, y + 3);
    graphics.SetColor(255, 255, 255, 255);
    graphics.FrameEllipse(x - 4, y - 4, x + 4, y + 4);
    EndMarker(graphics, r);
}

void QV_ColorPicker::DrawStripMarker(const QV_Rect& r, int32_t y)
{
    QV_Graphics graphics;
    if (!BeginMarker(graphics, r))
        return;
    graphics.SetColor(0, 0, 0, 255);
    graphics.DrawLine(float(r.left), float(y), float(r.right), float(y));
    // The knobs are centred just outside the strip, and the clip cuts them down to the part that
    // lies on it.
    const QV_Rect knobs[2] = { { r.left - 4, y - 3, r.left + 2, y + 3 }, { r.right - 2, y - 3, r.right + 4, y + 3 } };
    for (const QV_Rect& k : knobs) {
        graphics.SetColor(255, 255, 255, 255);
        graphics.FillEllipse(k.left, k.top, k.right, k.bottom);
        graphics.SetColor(0, 0, 0, 255);
        graphics.FrameEllipse(k.left, k.top, k.right, k.bottom);
    }
    EndMarker(graphics, r);
}

void QV_ColorPicker::DrawHueMarker()
{
    const QV_Rect& r = fHueRect;
    // On a strip 250 rows tall, hue 254, the highest a drag can give, lands on the top row, and
    // hue 0 lands one row above the bottom.
    DrawStripMarker(r, int32_t(std::round(float(r.bottom) - 1 - float(r.bottom - r.top) * fHSLA[0] / 255)));
}

void QV_ColorPicker::DrawAlphaMarker()
{
    if (!fWithAlpha)
        return;
    const QV_Rect& r = fAlphaRect;
    DrawStripMarker(r, int32_t(std::round(float(r.bottom) - float(r.bottom - r.top) * fColor.a / 255)));
}

void QV_ColorPicker::ShowPickedColor()
{
    // Writes the RGB results only; fHSLA is left alone because the drag has just set it. Alpha is
    // handled in PickAlpha.
    fRedField->SetValue(int32_t(fColor.r));
    fGreenField->SetValue(int32_t(fColor.g));
    fBlueField->SetValue(int32_t(fColor.b));
    SetHexField();
    RenderPreview();
    FlushRect(fPreviewRect.left, fPreviewRect.top, fPreviewRect.right, fPreviewRect.bottom);
    if (fLiveUpdate)
        Send(fColor);
}

void QV_ColorPicker::PickField(int32_t x, int32_t y)
{
    const QV_Rect& r = fFieldRect;
    // A drag may leave the field, and the clamp then holds the marker at the edge. With left 14
    // and right 263, x = 139 gives 128.
    const uint8_t s = uint8_t(RoundClamp(float(x - r.left) * 255 / float(r.right - r.left), 0, 255));
    const uint8_t l = uint8_t(RoundClamp(float(y - r.bottom) * 255 / float(r.top - r.bottom), 0, 255));
    // Moves that do not change the colour skip the repaint and the message to the swatch.
    if (s == fHSLA[1] && l == fHSLA[2])
        return;
    fHSLA[1] = s;
    fHSLA[2] = l;
    // The HSL bytes lead here and RGB follows. Converting back would lose the hue whenever the
    // colour is a grey, and the hue marker would jump.
    ColorFromHSL();
    TakeRasters();
    RenderField();
    DrawFieldMarker();
    ShowPickedColor();
}

void QV_ColorPicker::PickHue(int32_t y)
{
    const QV_Rect& r = fHueRect;
    const uint8_t h = uint8_t(RoundClamp(float(y - r.bottom) * 254 / float(r.top - r.bottom), 0, 254));
    if (h == fHSLA[0])
        return;
    fHSLA[0] = h;
    ColorFromHSL();
    TakeRasters();
    RenderHue();
    DrawHueMarker();
    // The field is painted in the current hue, so it has to follow the strip, and its marker has
    // to be drawn again on top.
    RenderField();
    DrawFieldMarker();
    ShowPickedColor();
}

void QV_ColorPicker::PickAlpha(int32_t y)
{
    const QV_Rect& r = fAlphaRect;
    const uint8_t a = uint8_t(RoundClamp(float(y - r.bottom) * 255 / float(r.top - r.bottom), 0, 255));
    if (a == fColor.a)
        return;
    // Alpha is held in both forms and set together. The red, green, blue and hex fields do not
    // depend on it and are left as they are.
    fColor.a = fHSLA[3] = a;
    TakeRasters();
    RenderAlpha();
    DrawAlphaMarker();
    if (fAlphaField)
        fAlphaField->SetValue(int32_t(a));
    RenderPreview();
    FlushRect(fPreviewRect.left, fPreviewRect.top, fPreviewRect.right, fPreviewRect.bottom);
    if (fLiveUpdate)
        Send(fColor);
}

void QV_ColorPicker::MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message)
{
    // The layer handles the click first, so the views inside the dialog get their part before the
    // colour areas are tested.
    QV_Layer::MouseDown(x, y, button, modifiers, message);
    const QV_Rect& p = fPreviewRect;
    if (x >= p.left && x <= p.right && y >= p.top + (p.bottom - p.top) / 2 && y <= p.bottom) {
        // Back to where the picker started; the swatch hears of it only on OK or Cancel.
        fColor = fInitialColor;
        // Restored together with fColor, since the markers are placed from these bytes.
        std::memcpy(fHSLA, fInitialHSLA, 4);
        SetNumberFields();
        SetHexField();
        RenderAll();
        Flush();
    }
    if (Inside(fFieldRect, x, y)) {
        // The flag is set even though the click itself already picks, so that later moves keep
        // adjusting the same area.
        fDragField = true;
        PickField(x, y);
    }
    if (Inside(fHueRect, x, y)) {
        fDragHue = true;
        PickHue(y);
    }
    if (fWithAlpha && Inside(fAlphaRect, x, y)) {
        fDragAlpha = true;
        PickAlpha(y);
    }
}

void QV_ColorPicker::MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* message)
{
    QV_Layer::MouseMoved(x, y, modifiers, message);
    // The flag decides, not the pointer's position, so a drag that strays over another strip still
    // changes the area where it began.
    if (fDragField)
        PickField(x, y);
    if (fDragHue)
        PickHue(y);
    if (fDragAlpha)
        PickAlpha(y);
}

void QV_ColorPicker::MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message)
{
    QV_Layer::MouseUp(x, y, button, modifiers, message);
    // Cleared wherever the release happens, even outside the areas; a flag left set would let
    // plain pointer moves change the colour.
    fDragField = fDragHue = fDragAlpha = false;
}
