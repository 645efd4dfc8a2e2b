/*
 * Draws a button face with a label and a down arrow, and runs a button that opens a menu below
 * itself. Press and release reach the button and are passed on in the menu's coordinates, so a
 * press held and released over an item can choose it. The chosen message returns through
 * HandleMessage, which can move the check mark, and with it the label, before passing the message
 * on. MenuClosed resets fOpen, which also controls the pressed look.
 */
#include "qv_popup_menu.h"

#include <algorithm>

#include "follow_flags.h"
#include "interface_colors.h"
#include "interface_fonts.h"
#include "qv_font.h"
#include "qv_graphics.h"
#include "qv_menu.h"
#include "qv_message.h"
#include "qv_wnd.h"

namespace {

// The menu opens no further left than this from the pointer.
constexpr int32_t kPointerOffset = 16;

} // namespace

void DrawPopupButtonFace(QV_BaseWidget* widget, QV_Graphics* graphics, bool open, const char* label)
{
    const QV_Rect b = widget->Bounds();
    const int32_t h = b.bottom - b.top + 1;
    const int32_t r = ScaledMetric3();
    const bool enabled = widget->fEnabled;
    graphics->SetSmoothing(true);
    // Swapping the two gradient colours makes the open button look pressed, together with the one
    // pixel shift of arrow and label.
    graphics->FillGradientRect(r, true, open ? ButtonGradient2 : ButtonGradient1,
        open ? ButtonGradient1 : ButtonGradient2, b.left + 1, b.top + 1, b.right - 1, b.bottom - 1);
    graphics->SetColorStruct(WidgetShadow);
    graphics->FrameRoundRect(r, b.left + 1, b.top, b.right - 1, b.bottom);
    if (enabled) {
        graphics->SetColorStruct(WidgetOutline);
        graphics->FrameRoundRect(r, b.left, b.top + 1, b.right, b.bottom - 1);
    }
    const float shift = open ? 1.0f : 0.0f;
    const float x = float(b.right) - float(h) / 2.0f + shift;
    const float y = float(b.top) + float(h) / 2.0f + shift;
    const float s = float(h) / 7.0f;
    graphics->SetColorStruct(enabled ? WidgetOutline : DisabledText);
    // Two slanted sides meet at the tip below and a top edge closes the shape. For height 20, s is
    // about 2.9, so the arrow is nearly 6 pixels wide and high.
    graphics->BeginShape();
    graphics->AddLine(x - s, y - s, x, y + s);
    graphics->AddLine(x, y + s, x + s, y - s);
    graphics->AddLine(x + s, y - s, x - s, y - s);
    if (graphics->EndShape())
        graphics->FillShape();
    graphics->SetSmoothing(false);
    QV_Font* font = widget->fFont;
    if (label && font) {
        QV_Rect area = { b.left + 2 * r, b.top, b.right - h, b.bottom };
        if (open)
            area = { area.left + 1, area.top + 1, area.right + 1, area.bottom + 1 };
        graphics->SetClipRect(area.left, area.top, area.right, area.bottom);
        graphics->SetColorStruct(enabled ? Text : DisabledText);
        const int32_t width = area.right - area.left + 1;
        const int32_t textWidth = font->StringWidth(label);
        // Text wider than the area starts at its left edge and is clipped on the right; text of 40
        // pixels in an area of 60 starts 10 in.
        const int32_t left = textWidth > width ? area.left : area.left + (width - textWidth) / 2;
        const int32_t ascent = font->Ascent();
        graphics->MoveTo(left, area.top + (area.bottom - area.top + 1) / 2 + ascent / 2 - ascent / 8);
        graphics->DrawText(label, 0);
        graphics->ResetClip();
    }
}

QV_PopupMenu::QV_PopupMenu(int32_t width, bool showsChecked)
    : QV_BaseWidget(FOLLOW_LEFT | FOLLOW_TOP, true)
    , fOpen(false)
    , fShowsChecked(showsChecked)
    , fMenu(nullptr)
{
    fFont = gWidgetFont;
    ResizeTo(width, ScaledMetric20());
}

QV_PopupMenu::~QV_PopupMenu()
{
    if (fMenu) {
        // Its closing must not call back into this button.
        fMenu->fOwnerButton = nullptr;
        delete fMenu;
    }
}

void QV_PopupMenu::SetMenu(QV_Menu* menu)
{
    if (fMenu && fMenu != menu) {
        // The back pointers are cleared before the close so that the old menu does not report to
        // this button, and only where they still name it, as another owner may have taken the
        // menu. The old menu is not deleted here.
        if (fMenu->fOwnerButton == this)
            fMenu->fOwnerButton = nullptr;
        if (fMenu->fTarget == this)
            fMenu->fTarget = nullptr;
        fMenu->CloseWithSubmenus();
    }
    fMenu = menu;
    fOpen = false;
    if (menu) {
        menu->fTarget = this;
        menu->fOwnerButton = this;
    }
}

void QV_PopupMenu::MenuClosed()
{
    fOpen = false;
    Redraw(true);
}

void QV_PopupMenu::HandleMessage(QV_Message* message)
{
    if (message && fShowsChecked && fMenu) {
        // Clearing the marks first makes the new choice the one that FirstCheckedLabel finds for
        // the button's label.
        fMenu->UncheckAll();
        fMenu->SetChecked(message->fWhat, true);
        Redraw(true);
    }
    QV_BaseWidget::HandleMessage(message);
}

void QV_PopupMenu::MouseDown(int32_t x, int32_t y, int32_t, int32_t modifiers, QV_Message* message)
{
    if (!fEnabled)
        return;
    QV_Wnd* window = Window();
    if (fOpen || !fMenu || !window) {
        fOpen = false;
        Redraw(false);
        return;
    }
    fOpen = true;
    Redraw(true);
    const QV_Rect b = Bounds();
    // With b.left at 0, a press at x = 50 opens the menu at 34, and one at x = 10 opens it at the
    // left edge.
    const QV_Point corner = ConvertToWindow({ std::max(b.left, x - kPointerOffset), b.bottom });
    const PlatEventTime pressed = QV_PressTime(window);
    fMenu->Popup(window, corner.x, corner.y, &pressed);
    // If the menu did open, it is told where the pointer already is, without waiting for the next
    // move.
    if (fMenu->fWindow) {
        const QV_Point pointer = ConvertToWindow({ x, y });
        const QV_Rect frame = fMenu->Frame();
        fMenu->MouseMoved(pointer.x - frame.left, pointer.y - frame.top, modifiers, message);
    }
}

void QV_PopupMenu::MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message)
{
    if (!fOpen || !fMenu || !fMenu->fWindow)
        return;
    const QV_Point pointer = ConvertToWindow({ x, y });
    const QV_Rect frame = fMenu->Frame();
    fMenu->MouseUp(pointer.x - frame.left, pointer.y - frame.top, button, modifiers, message);
}

void QV_PopupMenu::DrawWidget(QV_Graphics* graphics)
{
    // Without a menu, null is passed on and the face is drawn without text.
    QV_String label;
    if (fMenu)
        label = fShowsChecked ? fMenu->FirstCheckedLabel() : fMenu->fTitle;
    DrawPopupButtonFace(this, graphics, fOpen, fMenu ? label.CString() : nullptr);
}
