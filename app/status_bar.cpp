/*
 * Draws a one-line bar from three stored texts, giving out the width from the right: first the
 * right text, then the note, then the left text in what remains. The setters store a text,
 * treating null as empty, and redraw the bar at once. Clicks are passed on as a posted message
 * when a handler has been set.
 */
#include "status_bar.h"

#include <algorithm>

#include "follow_flags.h"
#include "interface_colors.h"
#include "interface_fonts.h"
#include "qv_font.h"
#include "qv_graphics.h"
#include "qv_handler.h"
#include "qv_static_text.h"
#include "view_fill.h"

StatusBar::StatusBar(bool atBottom, int32_t left, int32_t top, int32_t right, int32_t bottom)
    : QV_View(FOLLOW_LEFT | FOLLOW_RIGHT | (atBottom ? FOLLOW_BOTTOM : FOLLOW_TOP))
{
    MoveTo(left, top);
    // The edges are inclusive, hence the added 1: left 0 and right 799 give a width of 800.
    ResizeTo(right - left + 1, bottom - top + 1);
}

void StatusBar::Draw()
{
    QV_Graphics* graphics = FillViewBounds(this, WidgetFill);
    if (!graphics)
        return;
    const QV_Rect bounds = Bounds();
    graphics->SetColorStruct(WidgetOutline);
    graphics->FrameRoundRect(3, bounds.left, bounds.top, bounds.right, bounds.bottom);
    QV_Font* font = gWidgetFont;
    if (!font)
        return;
    graphics->SetFont(font);
    graphics->SetColorStruct(Text);
    const int32_t middle = (bounds.top + bounds.bottom) / 2;
    const int32_t rightWidth = font->StringWidth(fRightText.CString());
    DrawLineCentredAt(graphics, bounds.right - 4 - rightWidth, middle, fRightText.CString());
    // The 20 is the margin of 4 plus a gap of 16. With bounds.right 799 and a right text 100 wide,
    // that text starts at 695 and leftEnd is 679.
    int32_t leftEnd = bounds.right - rightWidth - 20;
    if (!fNote.IsEmpty()) {
        // The note before the tool's description: it says what the user must know to trust what
        // the canvas shows.
        const int32_t noteWidth = font->StringWidth(fNote.CString());
        // A note 200 wide would start at 479 here and leave the left text up to 463. When the room
        // is too small the note starts at the left margin and the clip cuts off its end.
        const int32_t noteLeft = std::max(bounds.left + 4, leftEnd - noteWidth);
        graphics->SetClipRect(noteLeft, bounds.top, leftEnd, bounds.bottom);
        graphics->SetColorStruct(WarningText);
        DrawLineCentredAt(graphics, noteLeft, middle, fNote.CString());
        graphics->SetColorStruct(Text);
        leftEnd = noteLeft - 16;
    }
    if (leftEnd > bounds.left + 4) {
        graphics->SetClipRect(bounds.left + 4, bounds.top, leftEnd, bounds.bottom);
        DrawLineCentredAt(graphics, bounds.left + 4, middle, fLeftText.CString());
    }
    // The clip set for the note or the left text would otherwise still hold for later drawing.
    graphics->ResetClip();
}

void StatusBar::SetRightText(const char* text)
{
    fRightText = text ? text : "";
    Draw();
    Refresh();
}

void StatusBar::MouseDown(int32_t, int32_t, int32_t, int32_t, QV_Message*)
{
    if (fClickHandler)
        fClickHandler->PostMessage(fClickWhat);
}

void StatusBar::SetClickMessage(QV_Handler* handler, int32_t what)
{
    // The handler is not owned: set null before it is destroyed. Null also turns clicks off.
    fClickHandler = handler;
    fClickWhat = what;
}

void StatusBar::SetNote(const char* text)
{
    fNote = text ? text : "";
    Draw();
    Refresh();
}

void StatusBar::SetLeftText(const char* text)
{
    fLeftText = text ? text : "";
    Draw();
    Refresh();
}
