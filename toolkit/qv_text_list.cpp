/*
 * Keeps a column of owned text rows with one selected index and a pixel scroll offset, fScrollY,
 * which the child scroll bar mirrors. Adding or removing rows goes through UpdateBar, which refits
 * the bar and clamps the offset; the wheel and SetSelItem clamp the offset and then write it to
 * the bar. The bar's own moves arrive as MSG_VSCROLL and are copied back into fScrollY. Drawing,
 * hit testing and scrolling to a row each compute row positions from the same inset, row height
 * and offset, so a change to that geometry must be made in all three.
 */
#include "qv_text_list.h"

#include <cstring>

#include "interface_colors.h"
#include "message_ids.h"
#include "qv_font.h"
#include "qv_graphics.h"
#include "qv_keys.h"
#include "qv_message.h"
#include "qv_scroll_bar.h"

namespace {

// Space above the first row and below the last; the two together are the 8 that ScrollRange adds.
constexpr int32_t kInset = 4;

} // namespace

QV_TextList::QV_TextList(int32_t message, int32_t follow)
    : QV_BaseWidget(follow, true)
    , fMessage(message)
    , fScrollY(0)
    , fSelItem(-1)
    , fScrollBar(nullptr)
{
    fItems.SetCapacity(4);
    const QV_Point size = Size();
    const int32_t w = ScrollBarThickness();
    fScrollBar = new QV_ScrollBar(true, size.y, MSG_VSCROLL, FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
    AddChild(fScrollBar);
    fScrollBar->MoveTo(size.x - w, 0);
    fScrollBar->fStep = RowHeight();
    // A page is one row less than the height: 100 pixels with 16-pixel rows gives 84. FrameResized
    // repeats this rule.
    fScrollBar->fPage = size.y - RowHeight();
    fScrollBar->Enable(false);
}

QV_TextList::~QV_TextList()
{
    for (int32_t i = 0; i < fItems.fCount; ++i)
        delete Row(i);
}

// Without a font rows count as one pixel high, so the row arithmetic never works with a zero
// height from here.
int32_t QV_TextList::RowHeight() const
{
    return fFont ? fFont->LineHeight() : 1;
}

// Ten rows of 16 in a list 100 high give 160 + 8 - 100 = 68 pixels to scroll; three rows give -44,
// so nothing needs scrolling.
int32_t QV_TextList::ScrollRange() const
{
    return fItems.fCount * RowHeight() + 8 - Size().y;
}

// A negative range counts as 0, which pins a list that fits to its top.
void QV_TextList::ClampScroll()
{
    const int32_t range = ScrollRange();
    const int32_t top = range > 0 ? range : 0;
    fScrollY = fScrollY < 0 ? 0 : (fScrollY > top ? top : fScrollY);
}

void QV_TextList::UpdateBar()
{
    const int32_t range = ScrollRange();
    if (range < 0) {
        fScrollBar->Enable(false);
        fScrollBar->SetRange(0);
    } else {
        fScrollBar->SetRange(range);
        fScrollBar->Enable(true);
    }
    // The offset is clamped against the new row count before the bar receives it, so both agree
    // after rows are removed.
    ClampScroll();
    fScrollBar->SetValue(fScrollY);
}

void QV_TextList::AddItem(const char* text)
{
    fItems.Append(new QV_String(text ? text : ""));
    UpdateBar();
    // The first row added to an empty list becomes the selection, without a message.
    if (fSelItem < 0)
        fSelItem = fItems.fCount - 1;
    Redraw(true);
}

// The scan expects the rows to be sorted already. Adding "b" to "a", "b", "c" passes the equal row
// and stops at index 2.
void QV_TextList::AddItemAlphabetically(const char* text)
{
    if (!text)
        text = "";
    int32_t at = 0;
    // strcmp orders by unsigned bytes.
    while (at < fItems.fCount && std::strcmp(Row(at)->CString(), text) <= 0)
        at++;
    if (at == fItems.fCount)
        fItems.Append(new QV_String(text));
    else
        fItems.Insert(new QV_String(text), at);
    UpdateBar();
    if (fSelItem < 0)
        fSelItem = fItems.fCount - 1;
    Redraw(true);
}

void QV_TextList::RemoveItem(int32_t index)
{
    if (index < 0 || index >= fItems.fCount)
        return;
    // Tested while fCount still includes the row. Removing row 0 with row 2 selected moves the
    // index to 1, so the same text stays selected. Removing a selected last row selects the one
    // before it, or gives -1 if it was the only one. Removing a selected row further up keeps the
    // index, which then names the row that followed.
    if (index < fSelItem || fSelItem == fItems.fCount - 1)
        fSelItem--;
    // The pointer is fetched before the removal because afterwards the index stands for another
    // row.
    QV_String* row = Row(index);
    fItems.Remove(row);
    delete row;
    // The range shrinks with the rows, so the list never scrolls past its end.
    UpdateBar();
    Redraw(true);
}

// Working from the end keeps the remaining indices valid, and the selection steps down to -1 with
// the last row.
void QV_TextList::RemoveAllItems()
{
    while (fItems.fCount > 0)
        RemoveItem(fItems.fCount - 1);
}

void QV_TextList::SetSelItem(int32_t index)
{
    const int32_t count = fItems.fCount;
    fSelItem = count == 0 ? -1 : (index < 0 ? 0 : (index >= count ? count - 1 : index));
    if (fSelItem >= 0) {
        const QV_Rect b = Bounds();
        const int32_t innerTop = b.top + kInset;
        const int32_t innerBottom = b.bottom - kInset;
        const int32_t h = RowHeight();
        const int32_t rowTop = innerTop + h * fSelItem - fScrollY;
        // Puts the row's last pixel on the inner bottom edge. With bounds 0 to 99 and 16-pixel
        // rows, row 6 starts at 100, below the inner bottom 95; the offset becomes 16 * 7 + 4 - 95
        // - 1 = 20, and the row then covers 80 to 95.
        if (rowTop > innerBottom)
            fScrollY = h * (fSelItem + 1) + innerTop - innerBottom - 1;
        else if (h * fSelItem < fScrollY)
            fScrollY = h * fSelItem;
    }
    ClampScroll();
    fScrollBar->SetValue(fScrollY);
    Redraw(true);
}

// The first exact match wins. A null or unknown label leaves the selection alone and answers
// false.
bool QV_TextList::SetSelItem(const char* label)
{
    for (int32_t i = 0; label && i < fItems.fCount; ++i)
        if (std::strcmp(Row(i)->CString(), label) == 0) {
            SetSelItem(i);
            return true;
        }
    return false;
}

void QV_TextList::SetItemLabel(int32_t index, const char* text)
{
    if (index < 0 || index >= fItems.fCount)
        return;
    *Row(index) = text ? text : "";
    Redraw(true);
}

const char* QV_TextList::GetItem(int32_t index) const
{
    return index >= 0 && index < fItems.fCount ? Row(index)->CString() : "";
}

const char* QV_TextList::SelItemLabel() const
{
    return GetItem(fSelItem);
}

void QV_TextList::HandleMessage(QV_Message* message)
{
    if (message && message->fWhat == MSG_VSCROLL) {
        fScrollY = fScrollBar->fValue;
        Redraw(true);
        return;
    }
    QV_View::HandleMessage(message);
}

// A plain size change (layouts, scripts) also moves the bar and its steps.
void QV_TextList::SetSize(int32_t width, int32_t height)
{
    // The old size has to be read before the base class changes it, as FrameResized takes both.
    const QV_Point old = Size();
    QV_View::SetSize(width, height);
    const QV_Point now = Size();
    FrameResized(old.x, old.y, now.x, now.y);
}

void QV_TextList::ResizeTo(int32_t width, int32_t height)
{
    SetSize(width, height);
}

void QV_TextList::FrameResized(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight)
{
    QV_BaseWidget::FrameResized(oldWidth, oldHeight, newWidth, newHeight);
    fScrollBar->fPage = newHeight - RowHeight();
    fScrollBar->fStep = RowHeight();
}

void QV_TextList::Layout() { }

int32_t QV_TextList::RowAt(int32_t x, int32_t y) const
{
    const QV_Rect b = Bounds();
    if (x < b.left || y < b.top || x > b.right - ScrollBarThickness() || y > b.bottom)
        return -1;
    const int32_t h = RowHeight();
    const int32_t first = b.top + kInset - fScrollY;
    int32_t row = 0;
    // Stops at the first row whose last pixel is not above y. Unscrolled from top 0 with 16-pixel
    // rows, row 0 ends at 19, so y 19 gives row 0 and y 20 gives row 1; the inset above also
    // counts as row 0.
    while (row < fItems.fCount && first + row * h + h - 1 < y)
        row++;
    return row < fItems.fCount ? row : -1;
}

void QV_TextList::MouseDown(int32_t x, int32_t y, int32_t, int32_t, QV_Message*)
{
    const int32_t row = fEnabled ? RowAt(x, y) : -1;
    if (row < 0)
        return;
    fSelItem = row;
    Redraw(true);
    // Posted even when the row was already selected.
    PostMessage(fMessage);
}

void QV_TextList::MouseWheel(float distance, int32_t, int32_t, int32_t, QV_Message*)
{
    // Only the sign of the distance counts: each event moves two rows, upwards for a positive one.
    fScrollY += distance > 0 ? -2 * RowHeight() : 2 * RowHeight();
    ClampScroll();
    fScrollBar->SetValue(fScrollY);
    Redraw(true);
}

// SetSelItem clamps, so the selection stays put at either end, yet the message is still posted. On
// an empty list the receiver finds SelItem() at -1.
void QV_TextList::KeyDown(int32_t key, int32_t)
{
    if (key == KEY_DOWN)
        SetSelItem(fSelItem + 1);
    else if (key == KEY_UP)
        SetSelItem(fSelItem - 1);
    else
        return;
    PostMessage(fMessage);
}

bool QV_TextList::AcceptsFocus()
{
    return true;
}

void QV_TextList::DrawWidget(QV_Graphics* graphics)
{
    const QV_Rect b = Bounds();
    const int32_t r6 = ScaledMetric6();
    const int32_t r3 = ScaledMetric3();
    const int32_t w = ScrollBarThickness();
    graphics->SetSmoothing(true);
    graphics->SetClipRect(b.left, b.top, b.right - w, b.bottom);
    graphics->SetColorStruct(TextBackground);
    graphics->FillRoundRect(r6, b.left + 1, b.top, b.right - 1, b.bottom);
    graphics->SetColorStruct(WidgetShadow);
    graphics->FrameRoundRect(r6, b.left + 1, b.top, b.right - 1, b.bottom);
    if (fEnabled) {
        graphics->SetColorStruct(WidgetOutline);
        graphics->FrameRoundRect(r6, b.left, b.top + 1, b.right, b.bottom - 1);
    }
    // Narrower than the frame, so that partly scrolled rows do not paint over the border or the
    // bar.
    graphics->SetClipRect(b.left + 2, b.top + 2, b.right - w - 2, b.bottom - 2);
    const int32_t h = RowHeight();
    const int32_t first = b.top + kInset - fScrollY;
    // Only the rows that reach the visible strip are drawn, however long the list.
    int32_t from = h > 0 ? (b.top + 2 - first) / h - 1 : 0;
    // Scrolled by 100 with top 0 and 16-pixel rows, the division gives 6 and the start is row 5,
    // one spare row above the edge. Unscrolled it gives -1, hence the clamp.
    from = from < 0 ? 0 : from;
    for (int32_t i = from; i < fItems.fCount; ++i) {
        const int32_t y = first + i * h;
        if (y > b.bottom)
            break;
        graphics->SetColorStruct(fEnabled ? Text : DisabledText);
        if (i == fSelItem && fEnabled) {
            graphics->SetColorStruct(Selection);
            graphics->FillRoundRect(r3, b.left + 4, y, b.right - w - 4, y + h - 1);
            graphics->SetColorStruct(WidgetOutline);
            graphics->FrameRoundRect(r3, b.left + 4, y, b.right - w - 4, y + h - 1);
            // Must be the last colour set, since DrawRow uses whichever colour is current.
            graphics->SetColorStruct(SelectedText);
        }
        DrawRow(graphics, i, b.left + 6, y, h);
    }
    graphics->ResetClip();
    fScrollBar->Redraw(false);
}

void QV_TextList::DrawRow(QV_Graphics* graphics, int32_t index, int32_t left, int32_t top, int32_t height)
{
    const int32_t ascent = fFont ? fFont->Ascent() : 0;
    // Centres the ascent in the row: height 16 and ascent 12 put the text position 14 pixels below
    // the top.
    graphics->MoveTo(left, top + height / 2 + ascent / 2);
    graphics->DrawText(Row(index)->CString(), 2);
}
