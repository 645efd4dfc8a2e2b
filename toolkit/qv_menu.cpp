/*
 * Runs a popup menu as a layer of the window, from building the item list to delivering the chosen
 * message. Items live in parallel arrays that share one index. Popup measures them, splits them
 * into columns and adds the layer; mouse moves then set the highlighted item and open submenus,
 * which are menus of their own linked to their parent. A release on an item starts a short blink
 * driven by timer ticks, after which the menu chain closes and the message is posted to the
 * target. Closing a menu also closes its parents and tells the bar or button that owns it.
 */
#include "qv_menu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "follow_flags.h"
#include "interface_colors.h"
#include "interface_fonts.h"
#include "qv_base_widget.h"
#include "qv_font.h"
#include "qv_graphics.h"
#include "qv_keys.h"
#include "qv_menu_bar.h"
#include "qv_message.h"
#include "qv_popup_menu.h"
#include "qv_tool_tip.h"
#include "qv_wnd.h"
#include "view_fill.h"

namespace {

constexpr int32_t kFirstCapacity = 8;
// The release of the press that opened a menu comes within this time.
constexpr float kQuickRelease = 0.5f;
constexpr float kBlinkPeriod = 0.06f;
constexpr int32_t kBlinkTicks = 5;

// The new slots are value-initialised, so those past count hold null, zero, false or an empty
// string. The capacity must be at least count.
template <class T> void CopyGrown(T*& array, int32_t count, int32_t capacity)
{
    T* grown = new T[capacity] {};
    std::copy(array, array + count, grown);
    delete[] array;
    array = grown;
}

// Opens a gap at from. The ranges overlap, so the move runs from the back; the array needs room
// for count + 1 elements. With from equal to count nothing moves.
template <class T> void ShiftUp(T* array, int32_t from, int32_t count)
{
    std::move_backward(array + from, array + count, array + count + 1);
}

} // namespace

// The font may still be missing here, hence the fallback line height; Popup measures again. For
// fHover and fChosen, -1 means no item.
QV_Menu::QV_Menu(const char* title)
    : QV_Layer(FOLLOW_LEFT | FOLLOW_TOP)
    , fTarget(nullptr)
    , fOwnerBar(nullptr)
    , fParentMenu(nullptr)
    , fOwnerButton(nullptr)
    , fTitle(title ? title : "")
    , fFont(gMenuFont)
    , fLineHeight(gMenuFont ? gMenuFont->LineHeight() : 15)
    , fHover(-1)
    , fOpenSubmenu(nullptr)
    , fColumns(0)
    , fColumnWidth(0)
    , fRows(0)
    , fColumnHeight(0)
    , fBlinkTimer(0)
    , fBlinkCount(-1)
    , fChoosing(false)
    , fCount(0)
    , fCapacity(kFirstCapacity)
    , fLabels(new QV_String[kFirstCapacity])
    , fShortcuts(new char[kFirstCapacity] {})
    , fMessages(new int32_t[kFirstCapacity] {})
    , fModifiers(new int32_t[kFirstCapacity] {})
    , fEnabled(new bool[kFirstCapacity] {})
    , fChecked(new bool[kFirstCapacity] {})
    , fSubmenus(new QV_Menu* [kFirstCapacity] {})
    , fChosen(-1)
{
}

// While the menu is shown, its timer and layer are taken from the window first, so that neither
// refers to a deleted menu. The arrays go last because RemoveAllItems still reads fSubmenus.
QV_Menu::~QV_Menu()
{
    if (fWindow) {
        if (fBlinkTimer != 0)
            fWindow->RemoveTimer(uint32_t(fBlinkTimer));
        fWindow->RemoveLayer(this);
    }
    RemoveAllItems();
    delete[] fLabels;
    delete[] fShortcuts;
    delete[] fMessages;
    delete[] fModifiers;
    delete[] fEnabled;
    delete[] fChecked;
    delete[] fSubmenus;
}

// Doubles the room, 8 to 16 to 32. Each array indexed by item has to be grown here, or InsertItem
// would write past its end.
void QV_Menu::Grow()
{
    const int32_t capacity = fCapacity * 2;
    CopyGrown(fLabels, fCount, capacity);
    CopyGrown(fShortcuts, fCount, capacity);
    CopyGrown(fMessages, fCount, capacity);
    CopyGrown(fModifiers, fCount, capacity);
    CopyGrown(fEnabled, fCount, capacity);
    CopyGrown(fChecked, fCount, capacity);
    CopyGrown(fSubmenus, fCount, capacity);
    fCapacity = capacity;
}

// The index must lie between 0 and fCount; it is not checked. All the arrays shift together to
// keep an item's data at one index. Indexes returned earlier for items at or after this position
// are off by one afterwards. A null label becomes empty, which makes the item a separator.
int32_t QV_Menu::InsertItem(int32_t index, const char* label, char shortcut, int32_t message, int32_t modifiers)
{
    if (fCount == fCapacity)
        Grow();
    ShiftUp(fLabels, index, fCount);
    ShiftUp(fShortcuts, index, fCount);
    ShiftUp(fMessages, index, fCount);
    ShiftUp(fModifiers, index, fCount);
    ShiftUp(fEnabled, index, fCount);
    ShiftUp(fChecked, index, fCount);
    ShiftUp(fSubmenus, index, fCount);
    fLabels[index] = label ? label : "";
    fShortcuts[index] = shortcut;
    fMessages[index] = message;
    fModifiers[index] = modifiers;
    fEnabled[index] = true;
    fChecked[index] = false;
    fSubmenus[index] = nullptr;
    ++fCount;
    return index;
}

int32_t QV_Menu::AddItem(const char* label, char shortcut, int32_t message, int32_t modifiers)
{
    return InsertItem(fCount, label, shortcut, message, modifiers);
}

// Relies on the items present being in order already, since it stops at the first greater label.
// An equal label is passed over, so duplicates keep the order in which they were added.
int32_t QV_Menu::AddItemAlphabetically(const char* label, char shortcut, int32_t message)
{
    const char* text = label ? label : "";
    int32_t index = 0;
    // strcmp compares as unsigned char: byte order, capitals before lower case.
    while (index < fCount && std::strcmp(fLabels[index].CString(), text) <= 0)
        ++index;
    return InsertItem(index, text, shortcut, message, kCtrl);
}

// The menu takes ownership: RemoveAllItems deletes the submenu. The target is copied as it is now;
// if it is still null, FinishChoice looks for one up the parent chain.
int32_t QV_Menu::AddSubmenu(QV_Menu* submenu, const char* label)
{
    const int32_t index = InsertItem(fCount, label, 0, 0, kCtrl);
    fSubmenus[index] = submenu;
    if (submenu) {
        submenu->fParentMenu = this;
        submenu->fTarget = fTarget;
    }
    return index;
}

// Deletes the submenus too, so pointers to them are void afterwards. The arrays keep their
// capacity for the next filling.
void QV_Menu::RemoveAllItems()
{
    // An open submenu must leave the window before it is deleted below.
    if (fOpenSubmenu)
        CloseSubmenuChain();
    for (int32_t i = 0; i < fCount; ++i) {
        delete fSubmenus[i];
        fSubmenus[i] = nullptr;
    }
    fCount = 0;
    fHover = -1;
}

// Affects each item carrying the message, here and in all nested submenus, whereas IsEnabled looks
// at this menu alone and answers for the first match.
void QV_Menu::SetEnabled(int32_t message, bool enabled)
{
    for (int32_t i = 0; i < fCount; ++i) {
        if (fMessages[i] == message)
            fEnabled[i] = enabled;
        if (fSubmenus[i])
            fSubmenus[i]->SetEnabled(message, enabled);
    }
}

void QV_Menu::SetChecked(int32_t message, bool checked)
{
    for (int32_t i = 0; i < fCount; ++i) {
        if (fMessages[i] == message)
            fChecked[i] = checked;
        if (fSubmenus[i])
            fSubmenus[i]->SetChecked(message, checked);
    }
}

void QV_Menu::SetCheckedLabel(const char* label, bool checked)
{
    const char* text = label ? label : "";
    for (int32_t i = 0; i < fCount; ++i) {
        if (fLabels[i] == text)
            fChecked[i] = checked;
        if (fSubmenus[i])
            fSubmenus[i]->SetCheckedLabel(text, checked);
    }
}

bool QV_Menu::IsEnabled(int32_t message) const
{
    for (int32_t i = 0; i < fCount; ++i)
        if (fMessages[i] == message)
            return fEnabled[i];
    return false;
}

// Looks at this menu's own items; an unknown message counts as unchecked.
bool QV_Menu::IsChecked(int32_t message) const
{
    for (int32_t i = 0; i < fCount; ++i)
        if (fMessages[i] == message)
            return fChecked[i];
    return false;
}

void QV_Menu::UncheckAll()
{
    std::fill(fChecked, fChecked + fCount, false);
}

int32_t QV_Menu::FirstChecked() const
{
    for (int32_t i = 0; i < fCount; ++i)
        if (fChecked[i])
            return i;
    return -1;
}

// The result -1 stands for no checked item.
int32_t QV_Menu::FirstCheckedMsg() const
{
    const int32_t index = FirstChecked();
    return index < 0 ? -1 : fMessages[index];
}

QV_String QV_Menu::FirstCheckedLabel() const
{
    const int32_t index = FirstChecked();
    return index < 0 ? QV_String() : fLabels[index];
}

QV_String QV_Menu::ItemLabel(int32_t message) const
{
    for (int32_t i = 0; i < fCount; ++i)
        if (fMessages[i] == message)
            return fLabels[i];
    return QV_String();
}

// Renames each match in this menu but does not enter submenus, unlike SetEnabled and SetChecked.
void QV_Menu::SetItemLabel(int32_t message, const char* label)
{
    for (int32_t i = 0; i < fCount; ++i)
        if (fMessages[i] == message)
            fLabels[i] = label ? label : "";
}

// Serves both for measuring in Popup and for printing in DrawItems, so the room reserved and the
// text drawn follow the same pattern. Each pattern takes exactly one character.
const char* QV_Menu::ShortcutFormat(int32_t modifiers)
{
    switch (modifiers) {
    case kCtrlShift:
        return "Ctrl+Shift+%c";
    case kCtrlAlt:
        return "Ctrl+Alt+%c";
    default:
        return "Ctrl+%c";
    }
}

// The position is in window client coordinates. A menu already shown, or a null window, leaves
// everything as it is. The state of an earlier showing is reset, as the same object is opened
// again and again.
void QV_Menu::Popup(QV_Wnd* window, int32_t x, int32_t y, const PlatEventTime* pressed)
{
    if (fWindow || !window)
        return;
    const QV_Rect client = window->Bounds();
    fBlinkCount = -1;
    fChoosing = false;
    fChosen = -1;
    fFont = (fOwnerBar || fParentMenu) ? gMenuFont : gWidgetFont;
    fLineHeight = fFont ? std::max(1, fFont->LineHeight()) : 15;
    MoveTo(x, y);

    int32_t textWidth = 8;
    bool anyShortcut = false;
    // Finds the widest shortcut pattern in use, ranking Ctrl+Shift above Ctrl+Alt; -1 falls to the
    // plain Ctrl pattern.
    int32_t widestKind = -1;
    for (int32_t i = 0; i < fCount; ++i) {
        if (fFont)
            textWidth = std::max(textWidth, fFont->StringWidth(fLabels[i].CString()));
        if (fShortcuts[i] == 0)
            continue;
        anyShortcut = true;
        if (fModifiers[i] == kCtrlShift)
            widestKind = kCtrlShift;
        else if (fModifiers[i] == kCtrlAlt && widestKind != kCtrlShift)
            widestKind = kCtrlAlt;
    }
    if (anyShortcut && fFont)
        textWidth += fFont->StringWidth(ShortcutFormat(widestKind)) + 8;
    fColumnWidth = textWidth + 40;

    // Takes rows away until a column fits the window. With 25 items, a line height of 20 and a
    // client height of 208, the limit is 200: 10 rows remain, and (25 + 9) / 10 gives 3 columns.
    fRows = fCount;
    while (fRows * fLineHeight > (client.bottom - client.top + 1) - 8 && fRows > 1)
        --fRows;
    // A window too low for even one row still shows one per column.
    fRows = std::max(1, fRows);
    fColumnHeight = fRows * fLineHeight;
    fColumns = fRows >= fCount ? 1 : (fCount + fRows - 1) / fRows;
    ResizeTo(fColumns * fColumnWidth, fColumnHeight + 4);

    fHover = -1;
    fOpenSubmenu = nullptr;
    // MouseUp uses this clock and the time of the press to tell the opening click's release from a
    // real choice.
    fOpenClock.Start();
    fOpenedBy = pressed ? *pressed : PlatEventTime {};
    // The tip of the widget that opened the menu would stand over its first items.
    if (gCurrentToolTip)
        gCurrentToolTip->Hide();
    window->AddLayer(this);
}

// Shifts the menu back inside the right and bottom edges. With a client right edge of 799, a frame
// from 751 to 850 moves left by 51 and ends up at 700 to 799.
void QV_Menu::Activate()
{
    if (fWindow) {
        const QV_Rect client = fWindow->Bounds();
        int32_t x = fFrame.left;
        int32_t y = fFrame.top;
        if (fFrame.right > client.right)
            x += client.right - fFrame.right;
        if (fFrame.bottom > client.bottom)
            y += client.bottom - fFrame.bottom;
        MoveTo(x, y);
    }
    QV_Layer::Activate();
}

// Items run down a column, then on to the next. With 10 rows, a column width of 120 and a line
// height of 20, item 23 is in column 2, row 3: left 242, right 357, top 62, bottom 81, edges
// inclusive.
QV_Rect QV_Menu::ItemRect(int32_t index) const
{
    // fRows is 0 until the first Popup, and must not become a divisor.
    const int32_t rows = std::max(1, fRows);
    const int32_t column = index / rows;
    const int32_t row = index % rows;
    QV_Rect rect;
    rect.left = 2 + column * fColumnWidth;
    rect.right = rect.left + fColumnWidth - 5;
    rect.top = 2 + row * fLineHeight;
    rect.bottom = rect.top + fLineHeight - 1;
    return rect;
}

// Gives only items that can be chosen: a separator or disabled item yields -1, just like empty
// space. Use OnAnyItem to tell these apart.
int32_t QV_Menu::ItemAt(int32_t x, int32_t y) const
{
    for (int32_t i = 0; i < fCount; ++i) {
        const QV_Rect rect = ItemRect(i);
        if (x < rect.left || x > rect.right || y < rect.top || y > rect.bottom)
            continue;
        return (!fLabels[i].IsEmpty() && fEnabled[i]) ? i : -1;
    }
    return -1;
}

bool QV_Menu::OnAnyItem(int32_t x, int32_t y) const
{
    for (int32_t i = 0; i < fCount; ++i) {
        const QV_Rect rect = ItemRect(i);
        if (x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom)
            return true;
    }
    return false;
}

void QV_Menu::Draw()
{
    QV_Layer::Draw();
    DrawItems(fHover);
}

// Repaints the whole menu into the layer's image; the caller has to flush it. The highlighted item
// is passed in rather than read from fHover, so that the blink can draw the menu without a
// highlight by giving -1.
void QV_Menu::DrawItems(int32_t shown)
{
    QV_Graphics* graphics = FillViewBounds(this, WidgetFill);
    if (!graphics)
        return;
    const QV_Rect bounds = Bounds();
    graphics->SetColorStruct(WidgetOutline);
    graphics->FrameRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
    const int32_t height = bounds.bottom - bounds.top + 1;
    for (int32_t k = 1; k < fColumns; ++k) {
        graphics->SetColorStruct(WidgetShadow);
        graphics->DrawVLine(4, height - 5, k * fColumnWidth - 1);
        graphics->SetColorStruct(WidgetHighlight);
        graphics->DrawVLine(4, height - 5, k * fColumnWidth);
    }
    graphics->SetSmoothing(true);
    graphics->SetFont(fFont);
    for (int32_t i = 0; i < fCount; ++i) {
        const QV_Rect r = ItemRect(i);
        const int32_t h = r.bottom - r.top + 1;
        const int32_t cy = r.top + h / 2;
        if (i == shown) {
            graphics->SetColorStruct(Selection);
            graphics->FillRoundRect(ScaledMetric3(), r.left, r.top, r.right, r.bottom);
            graphics->SetColorStruct(WidgetOutline);
            graphics->FrameRoundRect(ScaledMetric3(), r.left, r.top, r.right, r.bottom);
        }
        if (fLabels[i].IsEmpty()) {
            // Smoothing is off just for the two separator lines and must be on again for the items
            // that follow.
            graphics->SetSmoothing(false);
            graphics->SetColorStruct(WidgetShadow);
            graphics->DrawLine(float(r.left + 8), float(cy), float(r.right - 8), float(cy));
            graphics->SetColorStruct(WidgetHighlight);
            graphics->DrawLine(float(r.left + 8), float(cy + 1), float(r.right - 8), float(cy + 1));
            graphics->SetSmoothing(true);
            continue;
        }
        const rgb_color color = i == shown ? SelectedText : (fEnabled[i] ? Text : DisabledText);
        graphics->SetColorStruct(color);
        graphics->MoveTo(r.left + 16, cy);
        graphics->DrawText(fLabels[i].CString(), 4);
        if (fShortcuts[i] != 0 && gWidgetFont) {
            // The longest text, such as Ctrl+Shift+S, takes 12 characters and the terminator.
            char text[32];
            std::snprintf(text, sizeof text, ShortcutFormat(fModifiers[i]), fShortcuts[i]);
            graphics->SetFont(gWidgetFont);
            graphics->MoveTo(r.right - gWidgetFont->StringWidth(text), cy);
            graphics->DrawText(text, 4);
            // Without this the next label would be drawn in the shortcut font.
            graphics->SetFont(fFont);
        }
        if (fChecked[i]) {
            graphics->SetPenWidth(2);
            graphics->DrawLine(float(r.left + 2), float(cy + 1), float(r.left + 4), float(cy + 3));
            graphics->DrawLine(float(r.left + 4), float(cy + 3), float(r.left + 10), float(cy - 3));
            graphics->SetPenWidth(1);
        }
        if (fSubmenus[i]) {
            // The arrow scales with the line: for a height of 20 and a right edge of 357, a is 347
            // and s is 4, so it spans 343 to 351.
            const float a = float(r.right - h / 2);
            const float b = float(r.top + h / 2);
            const float s = float(h) / 5.0f;
            graphics->BeginShape();
            graphics->AddLine(a - s, b - s, a + s, b);
            graphics->AddLine(a + s, b, a - s, b + s);
            graphics->AddLine(a - s, b + s, a - s, b - s);
            if (graphics->EndShape())
                graphics->FillShape();
        }
    }
    graphics->SetSmoothing(false);
}

// Closes what is open below this menu, deepest first, and leaves this menu itself up. It removes
// the layers directly instead of calling Close, which would climb back to the parents and close
// them as well.
void QV_Menu::CloseSubmenuChain()
{
    QV_Menu* submenu = fOpenSubmenu;
    // Cleared before anything else, so that a nested call finds nothing left to close.
    fOpenSubmenu = nullptr;
    if (!submenu)
        return;
    submenu->CloseSubmenuChain();
    if (submenu->fWindow) {
        if (submenu->fBlinkTimer != 0)
            submenu->fWindow->RemoveTimer(uint32_t(submenu->fBlinkTimer));
        submenu->fBlinkTimer = 0;
        submenu->fWindow->RemoveLayer(submenu);
    }
}

void QV_Menu::MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* message)
{
    QV_Layer::MouseMoved(x, y, modifiers, message);
    if (fChoosing || !fWindow)
        return;
    int32_t e = ItemAt(x, y);
    // With its submenu open, an item stays highlighted while the pointer is on no selectable item.
    // Otherwise the submenu would vanish as the pointer travels towards it.
    if (e == -1 && fHover >= 0 && fHover < fCount && fSubmenus[fHover])
        e = fHover;
    if (e == fHover)
        return;
    // The submenu of the old item has to go before fHover names another one.
    CloseSubmenuChain();
    fHover = e;
    DrawItems(fHover);
    Flush();
    if (e >= 0 && fSubmenus[e]) {
        const QV_Rect r = ItemRect(e);
        QV_Menu* submenu = fSubmenus[e];
        // Popup wants window coordinates, so this layer's position is added to the item's. The
        // submenu opens at the item's right edge, level with its top.
        submenu->Popup(fWindow, fFrame.left + r.right, fFrame.top + r.top);
        fOpenSubmenu = submenu;
    }
}

void QV_Menu::MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message)
{
    QV_Layer::MouseDown(x, y, button, modifiers, message);
    // A press inside the menu is a new click, so its release must count however soon it comes. A
    // stopped clock switches off the quick-release test in MouseUp.
    if (!fChoosing)
        fOpenClock.Stop();
}

// Handles both ways of choosing. A click released after 0.2 seconds leaves the menu open for a
// second click; a button held for 0.8 seconds and released over an item chooses it.
void QV_Menu::MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message)
{
    QV_Layer::MouseUp(x, y, button, modifiers, message);
    if (fChoosing || !fWindow)
        return;
    const bool clockRuns = fOpenClock.running;
    float elapsed = fOpenClock.Elapsed();
    // A busy program may handle a click's release long after its press although the two came
    // together: where the display server stamped both, its times say how quick the release was.
    if (const PlatEventTime released = QV_ReleaseTime(fWindow);
        clockRuns && fOpenedBy.hasServerTime && released.hasServerTime)
        elapsed = PlatSecondsBetween(fOpenedBy, released);
    if (clockRuns && elapsed < kQuickRelease)
        return;
    // An open submenu gets the release in its own coordinates. With this frame's left at 100 and
    // the submenu's at 215, x 130 becomes 15. The submenu then applies its own clock.
    if (QV_Menu* submenu = fOpenSubmenu) {
        if (submenu->fWindow) {
            const QV_Rect frame = submenu->Frame();
            submenu->MouseUp(x + fFrame.left - frame.left, y + fFrame.top - frame.top, button, modifiers, message);
            return;
        }
    }
    const int32_t item = ItemAt(x, y);
    if (item >= 0) {
        // From here on mouse moves and further releases are ignored, so the choice cannot change
        // during the blink.
        fChoosing = true;
        fChosen = item;
        fBlinkCount = 0;
        fBlinkTimer = int32_t(fWindow->AddTimer(kBlinkPeriod, this, MSG_TICK));
        return;
    }
    // A release on a separator or a disabled item does nothing; only one
    // beside every item closes a menu that has been open a while.
    if (elapsed > kQuickRelease && !OnAnyItem(x, y))
        Close();
}

void QV_Menu::MouseDownOutside(int32_t x, int32_t y, int32_t, int32_t, QV_Message*)
{
    QV_Wnd* window = fWindow;
    if (!window)
        return;
    // The choice was made: a press elsewhere during its blink only cuts the blink short, and
    // then goes on to what lies below.
    if (BlinksAChoice()) {
        FinishChoice();
        return;
    }
    // Converted to window coordinates while the frame is at hand; the bar and the button below
    // each translate it into their own.
    const QV_Point press = { x + fFrame.left, y + fFrame.top };
    if (fBlinkTimer != 0)
        window->RemoveTimer(uint32_t(fBlinkTimer));
    fBlinkTimer = 0;
    window->RemoveLayer(this);
    // The window itself hands the press on to what lies below once this
    // returns. A press on this menu's own title is left to the bar, which
    // then sees its open menu gone and goes idle instead of reopening it.
    if (QV_MenuBar* bar = fOwnerBar) {
        const QV_Point inBar = bar->ConvertFromWindow(press);
        const int32_t title = bar->TitleAt(inBar.x, inBar.y);
        if (title < 0 || title != bar->fOpenIndex || bar->fMenus[title] != this)
            bar->MenuClosed();
    }
    // The parent is closed too, and its Close carries on up the chain to the owner of the
    // outermost menu.
    if (QV_Menu* parent = fParentMenu) {
        parent->CloseSubmenuChain();
        parent->Close();
    }
    // Likewise a press on the owner button itself: the button finds itself
    // open, goes closed and does not reopen the menu.
    if (QV_PopupMenu* button = fOwnerButton) {
        const QV_Point inButton = button->ConvertFromWindow(press);
        if (!button->ContainsPoint(inButton.x + button->Frame().left, inButton.y + button->Frame().top))
            button->MenuClosed();
    }
}

// Ticks advance the blink; other messages go to the base class. Counts 0, 2 and 4 draw the menu
// plain, 1 and 3 highlight the choice. The fifth tick, after about 0.3 seconds, finishes it.
void QV_Menu::HandleMessage(QV_Message* message)
{
    if (!message)
        return;
    if (message->fWhat != MSG_TICK) {
        QV_Layer::HandleMessage(message);
        return;
    }
    // A tick arriving once the choice is finished must not index the arrays with -1.
    if (fBlinkCount > kBlinkTicks - 1 || fChosen < 0)
        return;
    const int32_t n = fBlinkCount;
    fBlinkCount = n + 1;
    DrawItems(n % 2 == 0 ? -1 : fChosen);
    const QV_Rect r = ItemRect(fChosen);
    // Only the chosen item changes between ticks, so its rectangle is all that goes to the screen.
    FlushRect(r.left, r.top, r.right, r.bottom);
    if (fBlinkCount == kBlinkTicks)
        FinishChoice();
}

// Needs a valid fChosen. The message is read before that is cleared, and the menu closes before
// the message is posted, so the target is not called on while the menu is still up.
void QV_Menu::FinishChoice()
{
    const int32_t message = fMessages[fChosen];
    fChosen = -1;
    Close();
    // Without a target of its own, the choice belongs to the outermost menu of the chain that
    // has one: the bar, button or caller the whole chain was opened for.
    QV_Handler* target = fTarget;
    if (!target) {
        // The loop has no break on purpose of the rule above: a target found higher up replaces
        // one found lower down.
        for (QV_Menu* menu = fParentMenu; menu; menu = menu->fParentMenu)
            if (menu->fTarget)
                target = menu->fTarget;
    }
    if (target)
        target->PostMessage(message);
}

// Works upwards only: this menu, its owner bar, then its parents. Submenus still open below are
// left to CloseWithSubmenus. Does nothing when the menu is not shown.
void QV_Menu::Close()
{
    if (!fWindow)
        return;
    if (fBlinkTimer != 0)
        fWindow->RemoveTimer(uint32_t(fBlinkTimer));
    fBlinkTimer = 0;
    fWindow->RemoveLayer(this);
    if (fOwnerBar)
        fOwnerBar->MenuClosed();
    if (QV_Menu* parent = fParentMenu) {
        parent->CloseSubmenuChain();
        parent->Close();
    }
    if (fOwnerButton)
        fOwnerButton->MenuClosed();
}

// The submenus go first, since Close does not reach down to them.
void QV_Menu::CloseWithSubmenus()
{
    CloseSubmenuChain();
    Close();
}

// Escape closes the menu and goes no further. A key with Ctrl or Alt closes it and is passed to
// the window, so shortcuts work while a menu is open. Other keys are swallowed.
void QV_Menu::KeyDown(int32_t key, int32_t modifiers)
{
    const bool shortcut = (modifiers & (MODIFIER_CTRL | MODIFIER_ALT)) != 0;
    // Kept in a local because the key is passed on after the menu has left the window.
    QV_Wnd* window = fWindow;
    if (!window || (key != KEY_ESCAPE && !shortcut))
        return;
    // A choice already made is delivered now instead of being lost with the blink.
    if (BlinksAChoice())
        FinishChoice();
    CloseWithSubmenus();
    if (key != KEY_ESCAPE)
        window->KeyDown(key, modifiers);
}

// The blink may be running in a submenu, so the open chain is walked downwards from this menu.
bool QV_Menu::ChoiceUnderway() const
{
    for (const QV_Menu* menu = this; menu; menu = menu->fOpenSubmenu) {
        if (menu->BlinksAChoice())
            return true;
    }
    return false;
}

// Letters are compared as capitals, so 's' finds an item stored with 'S', and one stored in lower
// case is not found. Ctrl is masked out and the remaining modifiers must match exactly. Disabled
// items count here, though HandleShortcut passes over them; submenus are not searched.
bool QV_Menu::HasShortcut(int32_t key, int32_t modifiers) const
{
    const int32_t upper = (key >= 'a' && key <= 'z') ? key - 'a' + 'A' : key;
    const int32_t wanted = modifiers & ~MODIFIER_CTRL;
    for (int32_t i = 0; i < fCount; ++i) {
        if (fShortcuts[i] != 0 && fShortcuts[i] == upper && fModifiers[i] == wanted)
            return true;
    }
    return false;
}

// Posts the message of each enabled match, without opening the menu or blinking. Unlike
// FinishChoice it uses this menu's own target alone, and without one nothing is posted.
void QV_Menu::HandleShortcut(int32_t key, int32_t modifiers)
{
    const int32_t upper = (key >= 'a' && key <= 'z') ? key - 'a' + 'A' : key;
    const int32_t wanted = modifiers & ~MODIFIER_CTRL;
    for (int32_t i = 0; i < fCount; ++i) {
        if (fShortcuts[i] == 0 || fShortcuts[i] != upper || fModifiers[i] != wanted || !fEnabled[i])
            continue;
        if (fTarget)
            fTarget->PostMessage(fMessages[i]);
    }
}
