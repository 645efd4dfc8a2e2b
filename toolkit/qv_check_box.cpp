/*
 * Implements the labelled check box and radio button on a shared press cycle. The base class
 * tracks the pointer and, on a release inside, calls Clicked to change the value and then posts
 * the message, so receivers find the new value in place. Both kinds draw from the same box
 * geometry, computed from the current bounds at each draw. A radio button that turns on sends
 * MSG_UNCHECK_RADIO to the other children of its parent, which keeps the group to one choice.
 */
#include "qv_check_box.h"

#include "follow_flags.h"
#include "interface_colors.h"
#include "interface_fonts.h"
#include "qv_font.h"
#include "qv_graphics.h"
#include "qv_message.h"

namespace {

int32_t BoxSize()
{
    // Each division drops its remainder separately: a scaled 20 gives 3 + 10 = 13.
    return ScaledMetric20() / 6 + ScaledMetric20() / 2;
}

int32_t LabelWidth(const char* label)
{
    return gWidgetFont && label ? gWidgetFont->StringWidth(label) : 0;
}

// The edges l, y0, x1 and y1 are inclusive; cy is the middle row of the widget, on which the label
// is placed.
struct Box {
    int32_t l, y0, x1, y1, cy;
};

Box BoxOf(const QV_BaseWidget* widget, int32_t size)
{
    const QV_Rect b = widget->Bounds();
    Box box;
    box.l = b.left;
    box.cy = b.top + (b.bottom - b.top + 1) / 2;
    // With bounds from 0 to 19 and size 13, cy is 10, y0 is 4 and y1 is 16, while x1 is 12.
    box.y0 = box.cy - size / 2;
    box.x1 = b.left + size - 1;
    box.y1 = box.y0 + size - 1;
    return box;
}

void DrawLabel(QV_Graphics* graphics, const Box& box, int32_t size, bool enabled, const QV_String& label)
{
    graphics->SetColorStruct(enabled ? Text : DisabledText);
    graphics->MoveTo(box.l + size + 4, box.cy);
    graphics->DrawText(label.CString(), 4);
}

rgb_color MarkColor(bool enabled)
{
    rgb_color mark = WidgetMark;
    // A disabled mark keeps its colour but is drawn at about half opacity, so the value can still
    // be read.
    if (!enabled)
        mark.a = 128;
    return mark;
}

} // namespace

QV_ToggleButton::QV_ToggleButton(const char* label, int32_t message)
    : QV_BaseWidget(FOLLOW_LEFT | FOLLOW_TOP, true)
    , fValue(false)
    , fLabel(label ? label : "")
    , fMessage(message)
    , fBoxSize(BoxSize())
    , fPressed(false)
{
    fFont = gWidgetFont;
    // The width holds the box, the 4 pixel gap that DrawLabel leaves before the text, and 4 more
    // pixels after it.
    ResizeTo(LabelWidth(label) + fBoxSize + 8, ScaledMetric20());
}

void QV_ToggleButton::MouseDown(int32_t, int32_t, int32_t, int32_t, QV_Message*)
{
    if (!fEnabled)
        return;
    fPressed = true;
    Redraw(true);
}

void QV_ToggleButton::MouseMoved(int32_t x, int32_t y, int32_t, QV_Message*)
{
    if (!fEnabled)
        return;
    // Follows the pointer even when no button is down; the drawing code therefore tests
    // AnyButtonDown() as well.
    fPressed = Inside(x, y);
    if (AnyButtonDown())
        Redraw(true);
}

// The release ends a click only on the enabled button with the pointer still over it.
void QV_ToggleButton::MouseUp(int32_t x, int32_t y, int32_t, int32_t, QV_Message*)
{
    if (!fEnabled)
        return;
    // Cleared before Clicked, whose redraw must already show the box released.
    fPressed = false;
    if (!Inside(x, y)) {
        Redraw(true);
        return;
    }
    // The value must change before the post, and nothing of the button is used after it.
    Clicked();
    PostMessage(fMessage);
}

bool QV_ToggleButton::Inside(int32_t x, int32_t y) const
{
    const QV_Rect b = Bounds();
    return x >= b.left && x <= b.right && y >= b.top && y <= b.bottom;
}

QV_CheckBox::QV_CheckBox(const char* label, int32_t message)
    : QV_ToggleButton(label, message)
{
}

void QV_CheckBox::Clicked()
{
    fValue = !fValue;
    Redraw(true);
}

void QV_CheckBox::SetValue(bool value)
{
    fValue = value;
    Redraw(true);
}

void QV_CheckBox::DrawWidget(QV_Graphics* graphics)
{
    const Box box = BoxOf(this, fBoxSize);
    graphics->SetColorStruct(WidgetFill);
    graphics->FillRect(box.l, box.y0, box.x1, box.y1);
    if (fEnabled) {
        graphics->SetColorStruct(WidgetOutline);
        graphics->FrameRect(box.l, box.y0, box.x1, box.y1);
    }
    const bool sunken = AnyButtonDown() && fPressed;
    // The bottom and right edges take one colour, the top and left edges the other. Swapping the
    // two turns a raised box into a sunken one.
    graphics->SetColorStruct(sunken ? WidgetHighlight : WidgetShadow);
    graphics->MoveTo(box.l + 1, box.y1 - 1);
    graphics->LineTo(box.x1 - 1, box.y1 - 1);
    graphics->LineTo(box.x1 - 1, box.y0 + 1);
    graphics->SetColorStruct(sunken ? WidgetShadow : WidgetHighlight);
    graphics->MoveTo(box.l + 1, box.y1 - 1);
    graphics->LineTo(box.l + 1, box.y0 + 1);
    graphics->LineTo(box.x1 - 1, box.y0 + 1);
    if (fValue) {
        const int32_t s = fBoxSize;
        // The mark has four corners measured from the box's top left. For a size of 13 they are
        // (2, 3), (6, 11), (15, -2) and (6, 6), so the long arm reaches out past the top right
        // corner of the box.
        const float px[4] = { 2.0f, float(s / 2), float(s + 2), float(s / 2) };
        const float py[4] = { float(s / 4), float(s - 2), -2.0f, float(s / 2) };
        graphics->SetColorStruct(MarkColor(fEnabled));
        graphics->SetSmoothing(true);
        graphics->BeginShape();
        for (int i = 0; i < 4; ++i) {
            // The remainder joins the last corner to the first, which closes the shape.
            const int j = (i + 1) % 4;
            graphics->AddLineSegment(
                { float(box.l) + px[i], float(box.y0) + py[i], float(box.l) + px[j], float(box.y0) + py[j] });
        }
        if (graphics->EndShape())
            graphics->FillShape();
        graphics->SetSmoothing(false);
    }
    DrawLabel(graphics, box, fBoxSize, fEnabled, fLabel);
}

QV_RadioButton::QV_RadioButton(const char* label, int32_t message)
    : QV_ToggleButton(label, message)
{
}

void QV_RadioButton::HandleMessage(QV_Message* message)
{
    if (message && message->fWhat == MSG_UNCHECK_RADIO) {
        // Changes only this button and tells no sibling, so an uncheck cannot travel back and
        // forth within the group.
        fValue = false;
        Redraw(true);
        return;
    }
    QV_BaseWidget::HandleMessage(message);
}

void QV_RadioButton::Clicked()
{
    // Set rather than flipped: a click on a button that is already on leaves it on, and still
    // posts its message.
    fValue = true;
    Redraw(true);
    UncheckSiblings();
}

void QV_RadioButton::SetValue(bool value)
{
    fValue = value;
    Redraw(true);
    // Turning a button off leaves its siblings alone, so code can leave a group with nothing
    // chosen.
    if (value)
        UncheckSiblings();
}

void QV_RadioButton::UncheckSiblings()
{
    QV_View* parent = fParent;
    if (!parent)
        return;
    // The message goes to every other child whatever its type, so radio buttons that should not
    // affect each other need different parents.
    for (int32_t i = 0; i < parent->fChildCount; ++i) {
        QV_View* child = parent->fChildren[i];
        if (child != this)
            child->PostMessage(MSG_UNCHECK_RADIO);
    }
}

void QV_RadioButton::DrawWidget(QV_Graphics* graphics)
{
    const Box box = BoxOf(this, fBoxSize);
    const bool sunken = AnyButtonDown() && fPressed;
    graphics->SetSmoothing(true);
    graphics->SetColorStruct(WidgetFill);
    graphics->FillEllipse(box.l, box.y0, box.x1, box.y1);
    graphics->SetColorStruct(sunken ? WidgetHighlight : WidgetShadow);
    // The two shading rings are 2 pixels smaller than the box and pushed into opposite corners.
    // The outline comes after them because it crosses both.
    graphics->FrameEllipse(box.l, box.y0, box.x1 - 2, box.y1 - 2);
    graphics->SetColorStruct(sunken ? WidgetShadow : WidgetHighlight);
    graphics->FrameEllipse(box.l + 2, box.y0 + 2, box.x1, box.y1);
    if (fEnabled) {
        graphics->SetColorStruct(WidgetOutline);
        graphics->FrameEllipse(box.l, box.y0, box.x1, box.y1);
    }
    if (fValue) {
        graphics->SetColorStruct(MarkColor(fEnabled));
        // An inset of 3 on each side leaves a dot 7 pixels across in a box of 13.
        graphics->FillEllipse(box.l + 3, box.y0 + 3, box.x1 - 3, box.y1 - 3);
    }
    graphics->SetSmoothing(false);
    DrawLabel(graphics, box, fBoxSize, fEnabled, fLabel);
}
