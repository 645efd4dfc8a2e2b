/*
 * Draws a row of menu titles and decides which of the bar's menus is open. Presses, slides and
 * releases are mapped to a title by TitleAt, and OpenMenu brings up the chosen menu at the lower
 * left corner of its slot. fOpenIndex names the current menu, or is -1, but whether that menu is
 * on screen is read from its fWindow. Menus that close report through MenuClosed. Item states are
 * refreshed before a menu opens and before a shortcut is dispatched.
 */
#include "qv_menu_bar.h"

#include "follow_flags.h"
#include "interface_colors.h"
#include "interface_fonts.h"
#include "qv_font.h"
#include "qv_graphics.h"
#include "qv_keys.h"
#include "qv_layer.h"
#include "qv_menu.h"
#include "qv_wnd.h"

QV_MenuBar::QV_MenuBar()
    : QV_BaseWidget(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT, false)
    , fTracking(false)
    , fOpenIndex(-1)
    , fMenuCount(0)
    , fMenus {}
{
    fFont = gMenuFont;
    const int32_t h = fFont ? fFont->LineHeight() : 15;
    // A quarter of the line height is added as room around the text: the fallback of 15 gives 15 +
    // 3 = 18.
    ResizeTo(64, h + h / 4);
}

QV_MenuBar::~QV_MenuBar()
{
    for (int32_t i = 0; i < fMenuCount; ++i) {
        // A menu that closes while the bar goes must not call back into it.
        fMenus[i]->fOwnerBar = nullptr;
        delete fMenus[i];
    }
}

bool QV_MenuBar::AddMenu(QV_Menu* menu)
{
    if (!menu || fMenuCount >= kMaxMenus)
        return false;
    fMenus[fMenuCount++] = menu;
    menu->fTarget = this;
    menu->fOwnerBar = this;
    return true;
}

// Slots are not stored: each call adds up the widths of the titles before this one. Edges are
// inclusive, so text widths of 40 and 30 give slots 0 to 55 and 56 to 101. An index past the last
// menu yields the last slot.
QV_Rect QV_MenuBar::TitleRect(int32_t index) const
{
    const int32_t height = fFrame.bottom - fFrame.top + 1;
    int32_t left = 0;
    QV_Rect slot;
    for (int32_t i = 0; i < fMenuCount && i <= index; ++i) {
        const QV_Menu* menu = fMenus[i];
        int32_t width = 0;
        if (!menu->fTitle.IsEmpty())
            width = (fFont ? fFont->StringWidth(menu->fTitle.CString()) : 0) + 16;
        else if (menu->fIcon.pixels)
            width = menu->fIcon.width + 8;
        // A menu without title or icon gets an empty slot: it can never be hit.
        slot = { left, 0, left + width - 1, height - 1 };
        left += width;
    }
    return slot;
}

int32_t QV_MenuBar::TitleAt(int32_t x, int32_t y) const
{
    for (int32_t i = 0; i < fMenuCount; ++i) {
        const QV_Rect slot = TitleRect(i);
        if (x >= slot.left && x <= slot.right && y >= slot.top && y <= slot.bottom)
            return i;
    }
    return -1;
}

void QV_MenuBar::SetEnabled(int32_t message, bool enabled)
{
    for (int32_t i = 0; i < fMenuCount; ++i)
        fMenus[i]->SetEnabled(message, enabled);
}

void QV_MenuBar::MenuClosed()
{
    // A menu closed by a click on another title hears of it after the other
    // menu opened: the bar keeps tracking that one.
    if (fOpenIndex >= 0 && fMenus[fOpenIndex]->fWindow)
        return;
    fTracking = false;
    fOpenIndex = -1;
    Redraw(true);
}

void QV_MenuBar::RefreshMenus()
{
    if (QV_Layer* layer = OwnerLayer())
        layer->UpdateMenus();
}

void QV_MenuBar::OpenMenu(int32_t index, const PlatEventTime* pressed)
{
    QV_Wnd* window = Window();
    if (!window)
        return;
    // However it opens (a click, a slide from another title), a menu shows the items' state of
    // now: an edit made while another menu was open must not leave Undo greyed.
    RefreshMenus();
    const QV_Rect slot = TitleRect(index);
    const QV_Point corner = ConvertToWindow({ slot.left, slot.bottom });
    // Both fields are set before Popup, so a MenuClosed from the previous menu that arrives once
    // this one is up finds it on screen and leaves tracking on.
    fOpenIndex = index;
    fTracking = true;
    fMenus[index]->Popup(window, corner.x, corner.y, pressed);
}

void QV_MenuBar::MouseDown(int32_t x, int32_t y, int32_t, int32_t, QV_Message*)
{
    const int32_t c = TitleAt(x, y);
    // With both at -1, a press beside the titles while nothing is open takes neither branch and
    // just redraws.
    if (c >= 0 && c == fOpenIndex && !fMenus[c]->fWindow) {
        // The press on the open menu's title closed that menu.
        fOpenIndex = -1;
        fTracking = false;
    } else if (c != fOpenIndex) {
        if (fOpenIndex >= 0 && fMenus[fOpenIndex]->fWindow)
            fMenus[fOpenIndex]->CloseWithSubmenus();
        fOpenIndex = c;
        const PlatEventTime pressed = QV_PressTime(Window());
        if (c >= 0)
            OpenMenu(c, &pressed);
    }
    Redraw(true);
}

void QV_MenuBar::MouseMoved(int32_t x, int32_t y, int32_t, QV_Message*)
{
    // While a choice blinks, sliding must not switch menus: that would close the menu before the
    // chosen message is posted.
    if (!fTracking || (fOpenIndex >= 0 && fMenus[fOpenIndex]->ChoiceUnderway()))
        return;
    const int32_t c = TitleAt(x, y);
    if (c >= 0 && c != fOpenIndex) {
        if (fOpenIndex >= 0 && fMenus[fOpenIndex]->fWindow) {
            QV_Menu* open = fMenus[fOpenIndex];
            // Cleared before the close, so that a MenuClosed call from it takes the full reset
            // path. The new title is already in c, and OpenMenu turns tracking back on.
            fOpenIndex = -1;
            open->CloseWithSubmenus();
        }
        OpenMenu(c);
    }
    Redraw(true);
}

void QV_MenuBar::MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message)
{
    if (fOpenIndex < 0)
        return;
    QV_Menu* menu = fMenus[fOpenIndex];
    if (!menu->fWindow) {
        fOpenIndex = -1;
        return;
    }
    // The release came to the bar, so it is restated in the menu's own coordinates: window point
    // (50, 60) with the menu's frame at (40, 20) becomes (10, 40).
    const QV_Point point = ConvertToWindow({ x, y });
    const QV_Rect frame = menu->Frame();
    menu->MouseUp(point.x - frame.left, point.y - frame.top, button, modifiers, message);
    // A menu left open by a quick release stays the bar's open menu, so that
    // sliding to another title or clicking its own title closes it.
    if (!menu->fWindow)
        fOpenIndex = -1;
}

bool QV_MenuBar::HasShortcut(int32_t key, int32_t modifiers) const
{
    if (!(modifiers & MODIFIER_CTRL))
        return false;
    for (int32_t i = 0; i < fMenuCount; ++i) {
        if (fMenus[i]->HasShortcut(key, modifiers))
            return true;
    }
    return false;
}

void QV_MenuBar::KeyDown(int32_t key, int32_t modifiers)
{
    // Items are brought up to date first, as a shortcut can arrive long after a menu was last
    // opened. Every menu is then offered the key; the loop does not stop at a match.
    RefreshMenus();
    for (int32_t i = 0; i < fMenuCount; ++i)
        fMenus[i]->HandleShortcut(key, modifiers);
}

void QV_MenuBar::DrawWidget(QV_Graphics* graphics)
{
    const QV_Rect b = Bounds();
    graphics->SetBezierTolerance(1.0f);
    graphics->FillGradientRect(0, true, ButtonGradient1, ButtonGradient2, b.left, b.top, b.right, b.bottom);
    graphics->SetColorStruct(WidgetOutline);
    graphics->FrameRect(b.left, b.top, b.right, b.bottom);
    graphics->SetSmoothing(true);
    graphics->FrameRoundRect(ScaledMetric3(), b.left, b.top, b.right, b.bottom);
    const int32_t ascent = fFont ? fFont->Ascent() : 0;
    for (int32_t i = 0; i < fMenuCount; ++i) {
        const QV_Rect s = TitleRect(i);
        QV_Rect a = s;
        graphics->SetColorStruct(Text);
        if (i == fOpenIndex) {
            graphics->SetColorStruct(Selection);
            graphics->FillRoundRect(ScaledMetric3(), s.left + 1, s.top + 1, s.right - 1, s.bottom - 1);
            graphics->SetColorStruct(WidgetOutline);
            graphics->FrameRoundRect(ScaledMetric3(), s.left + 1, s.top + 1, s.right - 1, s.bottom - 1);
            graphics->SetColorStruct(SelectedText);
            // Moving the left and top edges by 2 shifts the centre by 1, so the open title sits
            // one pixel further right and down: in slot 0 to 55 the centre goes from 28 to 29.
            a = { s.left + 2, s.top + 2, s.right, s.bottom };
        }
        const int32_t width = a.right - a.left + 1;
        const int32_t height = a.bottom - a.top + 1;
        QV_Menu* menu = fMenus[i];
        if (!menu->fTitle.IsEmpty() && fFont) {
            const int32_t textWidth = fFont->StringWidth(menu->fTitle.CString());
            // With height 18 and ascent 12 the text is placed 9 + 6 - 1 = 14 below the top.
            graphics->MoveTo(a.left + width / 2 - textWidth / 2, a.top + height / 2 + ascent / 2 - ascent / 8);
            graphics->DrawText(menu->fTitle.CString(), 0);
        } else if (menu->fIcon.pixels) {
            graphics->DrawImageAlpha(&menu->fIcon, float(a.left + width / 2 - menu->fIcon.width / 2),
                float(a.top + height / 2 - menu->fIcon.height / 2), false);
        }
    }
    graphics->SetSmoothing(false);
}
