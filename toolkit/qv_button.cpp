/*
 * Implements the push buttons, which share one painted face and one press cycle. MouseDown sets
 * fPressed, MouseMoved lets it follow the pointer, and MouseUp posts the message only if the
 * release falls inside. DrawWidget combines fPressed with the state of the mouse buttons, since
 * fPressed also becomes true when the pointer merely passes over. DrawButtonFace returns the
 * content rectangle, and the label or image is placed in it so that it moves with a sunken face.
 */
#include "qv_button.h"

#include <cmath>

#include "interface_colors.h"
#include "interface_fonts.h"
#include "qv_font.h"
#include "qv_graphics.h"
#include "qv_layer.h"
#include "qv_wnd.h"

namespace {

bool Inside(const QV_View& view, int32_t x, int32_t y)
{
    const QV_Rect bounds = view.Bounds();
    // All four edges belong to the rectangle, so right and bottom are compared with <=.
    return x >= bounds.left && x <= bounds.right && y >= bounds.top && y <= bounds.bottom;
}

int32_t LabelWidth(const char* label)
{
    return gMenuFont && label ? gMenuFont->StringWidth(label) : 0;
}

} // namespace

QV_Rect DrawButtonFace(QV_Graphics* graphics, QV_Rect bounds, int32_t radius, bool sunken, bool enabled,
    rgb_color outline, bool thick)
{
    const int32_t l = bounds.left;
    const int32_t t = bounds.top;
    const int32_t r = bounds.right;
    const int32_t b = bounds.bottom;
    graphics->SetSmoothing(true);
    // Swapping the two gradient colours is what makes the face look pressed in.
    graphics->FillGradientRect(radius, true, sunken ? ButtonGradient2 : ButtonGradient1,
        sunken ? ButtonGradient1 : ButtonGradient2, l + 1, t + 1, r - 1, b - 1);
    graphics->SetColorStruct(WidgetShadow);
    // This ring is one pixel taller and narrower at each end than the outline drawn next, so the
    // shadow stays visible above and below it. A disabled button keeps the shadow but gets no
    // outline.
    graphics->FrameRoundRect(radius, l + 1, t, r - 1, b);
    if (enabled) {
        graphics->SetColorStruct(outline);
        graphics->FrameRoundRect(radius, l, t + 1, r, b - 1);
        if (thick) {
            graphics->FrameRoundRect(radius, l + 1, t + 1, r - 1, b - 1);
            graphics->FrameRoundRect(radius, l, t + 2, r, b - 2);
            graphics->FrameRoundRect(radius, l + 1, t + 2, r - 1, b - 2);
        }
    }
    QV_Rect content = bounds;
    // Moves the content one pixel right and down, so the label follows the pressed face.
    if (sunken)
        content = { l + 1, t + 1, r + 1, b + 1 };
    return content;
}

void DrawCentredLabel(QV_Graphics* graphics, QV_Rect content, const char* label)
{
    QV_Font* font = graphics->fFont;
    if (!font || !label)
        return;
    // The + 1 is there because right and bottom are inclusive. A content from 0 to 79 has its
    // centre at 40, and a label 30 wide then starts at 25.
    const int32_t x = content.left + (content.right - content.left + 1) / 2;
    const int32_t y = content.top + (content.bottom - content.top + 1) / 2;
    graphics->MoveTo(x - font->StringWidth(label) / 2, y);
    graphics->DrawText(label, 4);
}

QV_Button::QV_Button(const char* label, int32_t message, int32_t minimumWidth, bool isDefault, int32_t follow)
    : QV_BaseWidget(follow, true)
    , fDefault(isDefault)
    , fLabel(label ? label : "")
    , fImage(nullptr)
    , fToggle(false)
    , fMessage(message)
    , fValue(false)
    , fPressed(false)
{
    fFont = gMenuFont;
    int32_t width = LabelWidth(fLabel.CString()) + 16;
    // The minimum only widens the button; a longer label keeps its own width plus 16.
    if (minimumWidth > 0 && width < minimumWidth)
        width = minimumWidth;
    // At the reference ascent the scaled 20 becomes 24.44, which rounds to 24.
    const int32_t height = int32_t(std::lround(float(ScaledMetric20() * 1.222)));
    ResizeTo(width, height);
}

QV_Button::QV_Button(QV_PixelBuffer* image, const char* toolTip, bool toggle, int32_t message, int32_t follow)
    : QV_BaseWidget(follow, true)
    , fDefault(false)
    , fLabel(toolTip ? toolTip : "")
    , fImage(image)
    , fToggle(toggle)
    , fMessage(message)
    , fValue(false)
    , fPressed(false)
{
    fFont = gMenuFont;
    // Without an image no size is set here.
    if (image)
        ResizeTo(image->width, image->height);
}

void QV_Button::SetValue(bool value)
{
    // Sets the look and the value but posts no message, unlike a click.
    fValue = value;
    Redraw(true);
}

void QV_Button::SetImage(QV_PixelBuffer* image)
{
    fImage = image;
    Redraw(true);
}

void QV_Button::MouseDown(int32_t, int32_t, int32_t, int32_t, QV_Message*)
{
    // A click is no rest: the tip does not come (or goes), whatever the click opens.
    fToolTip.Hide();
    if (!fEnabled)
        return;
    fPressed = true;
    Redraw(true);
}

void QV_Button::MouseMoved(int32_t x, int32_t y, int32_t, QV_Message*)
{
    // The pointer leaving (or a move routed here from elsewhere) takes the tip away rather than
    // placing it over whatever the pointer is on now.
    if (!Inside(*this, x, y)) {
        fToolTip.Hide();
    } else if (fImage && !AnyButtonDown() && !fLabel.IsEmpty()) {
        QV_Layer* layer = OwnerLayer();
        // The tip is placed in window coordinates, so it needs a shown layer that has a window.
        if (layer && layer->fShown && layer->fWindow) {
            const QV_Point at = ConvertToWindow({ x, y });
            fToolTip.Show(layer->fWindow, at.x, at.y, fLabel.CString());
        }
    }
    // This check comes after the tip handling, so a disabled image button can still explain
    // itself.
    if (!fEnabled)
        return;
    // Set even with no mouse button down, which is why drawing also asks AnyButtonDown().
    fPressed = Inside(*this, x, y);
    if (AnyButtonDown())
        Redraw(true);
}

void QV_Button::MouseUp(int32_t x, int32_t y, int32_t, int32_t, QV_Message*)
{
    if (!fEnabled)
        return;
    const bool inside = Inside(*this, x, y);
    fPressed = false;
    if (inside) {
        // The value flips before the message goes out, so a receiver that asks Value() gets the
        // new state.
        if (fToggle)
            fValue = !fValue;
        // The click may close the window, and the button goes with it.
        QV_Wnd::Watch watch(Window());
        PostMessage(fMessage);
        // Once the window is gone no member may be touched, and that includes the Redraw below.
        if (watch.Gone())
            return;
    }
    Redraw(true);
}

void QV_Button::Detached()
{
    fToolTip.Hide();
    QV_BaseWidget::Detached();
}

void QV_Button::DrawWidget(QV_Graphics* graphics)
{
    const bool image = fImage != nullptr;
    const int32_t radius = image ? ScaledMetric3() : ScaledMetric5();
    // Pressing reverses the resting look. A toggle that is on rests sunken and rises while
    // pressed; one that is off does the opposite. Without fToggle only the press counts.
    const bool sunken = (AnyButtonDown() && fPressed) != (fToggle && fValue);
    const rgb_color outline = fToggle && fValue ? WidgetMark : WidgetOutline;
    const QV_Rect content = DrawButtonFace(graphics, Bounds(), radius, sunken, fEnabled, outline, fDefault);
    if (image) {
        if (fEnabled) {
            const int32_t x = content.left + (content.right - content.left + 1) / 2 - fImage->width / 2;
            const int32_t y = content.top + (content.bottom - content.top + 1) / 2 - fImage->height / 2;
            graphics->DrawImageAlpha(fImage, float(x), float(y), false);
        } else {
            graphics->DrawImageFaded(fImage, float(content.left), float(content.top), -160);
        }
        // In the image form fLabel holds the tip's text, so it is not drawn on the face.
        return;
    }
    graphics->SetColorStruct(fEnabled ? Text : DisabledText);
    DrawCentredLabel(graphics, content, fLabel.CString());
}

QV_ShortButton::QV_ShortButton(const char* label, int32_t message)
    : QV_BaseWidget(FOLLOW_LEFT | FOLLOW_TOP, true)
    , fLabel(label ? label : "")
    , fMessage(message)
    , fPressed(false)
{
    fFont = gMenuFont;
    ResizeTo(ScaledMetric20() + LabelWidth(fLabel.CString()), ScaledMetric20());
}

void QV_ShortButton::MouseDown(int32_t, int32_t, int32_t, int32_t, QV_Message*)
{
    if (!fEnabled)
        return;
    fPressed = true;
    Redraw(true);
}

void QV_ShortButton::MouseMoved(int32_t x, int32_t y, int32_t, QV_Message*)
{
    if (!fEnabled)
        return;
    fPressed = Inside(*this, x, y);
    if (AnyButtonDown())
        Redraw(true);
}

void QV_ShortButton::MouseUp(int32_t x, int32_t y, int32_t, int32_t, QV_Message*)
{
    if (!fEnabled)
        return;
    const bool inside = Inside(*this, x, y);
    fPressed = false;
    // The redraw comes before the post, so nothing of the button is used after the message has
    // gone out.
    Redraw(true);
    if (inside)
        PostMessage(fMessage);
}

void QV_ShortButton::DrawWidget(QV_Graphics* graphics)
{
    // fPressed alone is not enough, because MouseMoved also sets it while the pointer hovers with
    // no button down.
    const bool sunken = AnyButtonDown() && fPressed;
    const QV_Rect content
        = DrawButtonFace(graphics, Bounds(), ScaledMetric3(), sunken, fEnabled, WidgetOutline, false);
    graphics->SetColorStruct(fEnabled ? Text : DisabledText);
    DrawCentredLabel(graphics, content, fLabel.CString());
}
