/*
 * Draws rows of overlapping tabs and switches between them, with a panel of pages in QV_TabView
 * and alone in QV_TabBar. Both classes measure each label once in AddTab, and both draw and
 * hit-test from those stored widths through the same helpers, which keeps a click on the tab that
 * was painted. SelectTab is where a choice takes effect: it clamps the index, swaps the page if
 * there are pages, draws, and sends the layer's area to the window. Layout sizes the view and then
 * calls SelectTab, so tabs should be added before it.
 */
#include "qv_tab_view.h"

#include <algorithm>

#include "follow_flags.h"
#include "interface_colors.h"
#include "interface_fonts.h"
#include "qv_base_widget.h"
#include "qv_font.h"
#include "qv_graphics.h"
#include "qv_layer.h"

namespace {

// One and a half ascents plus 2; without a menu font an ascent of 11 gives 11 + 5 + 2 = 18.
int32_t StripHeight()
{
    const int32_t a = gMenuFont ? gMenuFont->Ascent() : 11;
    return a + a / 2 + 2;
}

int32_t TabWidth(const char* label)
{
    return (gMenuFont && label ? gMenuFont->StringWidth(label) : 0) + 16;
}

// Tabs overlap by two pixels.
int32_t LeftOf(int32_t first, const int32_t* widths, int32_t index)
{
    // From 8 with widths 50 and 60, tab 1 starts at 8 + 48 = 56 and tab 2 at 56 + 58 = 114.
    int32_t x = first;
    for (int32_t i = 0; i < index; ++i)
        x += widths[i] - 2;
    return x;
}

// A tab at 8 that is 50 wide takes columns 10 to 56, and the next, starting at 56, takes them from
// 58. Column 57 hits no tab, so callers must expect -1 between tabs as well as beyond them.
int32_t HitTab(int32_t first, const int32_t* widths, int32_t count, int32_t x)
{
    int32_t left = first;
    for (int32_t i = 0; i < count; ++i) {
        // The outermost pixel on each side does not count.
        if (x > left + 1 && x < left + widths[i] - 1)
            return i;
        left += widths[i] - 2;
    }
    return -1;
}

// The first tab counts in full and each later one loses its overlap: 50 and 60 make 108. Without
// tabs the width is 0.
int32_t StripWidth(const int32_t* widths, int32_t count)
{
    int32_t total = 0;
    for (int32_t i = 0; i < count; ++i)
        total += i == 0 ? widths[i] : widths[i] - 2;
    return total;
}

void DrawTabLabel(QV_Graphics* graphics, int32_t left, int32_t width, int32_t h, const QV_String& label)
{
    graphics->SetColorStruct(Text);
    graphics->MoveTo(left + width / 2 - (gMenuFont ? gMenuFont->StringWidth(label.CString()) : 0) / 2,
        (h - 2) / 2 + 1);
    graphics->DrawText(label.CString(), 4);
}

void FrameTab(QV_Graphics* graphics, int32_t r6, int32_t left, int32_t width, int32_t h, int32_t shadowTop)
{
    graphics->SetColorStruct(WidgetShadow);
    // The frame reaches below the strip's height, which puts its lower rounded corners under the
    // row; in a QV_TabView the panel painted afterwards covers them. The outline goes on after the
    // shadow and lies over it.
    graphics->FrameRoundRect(r6, left, shadowTop, left + width - 1, h + r6 + 1);
    graphics->SetColorStruct(WidgetOutline);
    graphics->FrameRoundRect(r6, left - 1, 1, left + width, h + r6);
}

// What the two tab views share of their drawing: the tabs in a row from first, each its width
// and label, one selected (none without tabs); the unselected tabs fill with a gradient, the
// selected one with one colour, both from row top.
struct TabStrip {
    int32_t first;
    const int32_t* widths;
    const QV_String* labels;
    int32_t count;
    int32_t selected;
    int32_t height;
    rgb_color gradient1;
    rgb_color gradient2;
    rgb_color selectedColour;
    int32_t top;
};

// Clears the view and draws its tabs, the unselected ones right to left, then the selected one
// over them. Smoothing stays on for what the view draws next.
void DrawTabs(QV_Graphics* graphics, const QV_Rect& b, const TabStrip& strip)
{
    const int32_t r6 = ScaledMetric6();
    const int32_t h = strip.height;
    graphics->SetBezierTolerance(2.0f);
    graphics->SetFont(gMenuFont);
    graphics->SetSmoothing(true);
    graphics->SetColorStruct(WindowBackground);
    graphics->FillRect(b.left, b.top, b.right, b.bottom);
    // Going right to left leaves each tab lying over its right neighbour in the two columns they
    // share.
    for (int32_t i = strip.count - 1; i >= 0; --i) {
        if (i == strip.selected)
            continue;
        const int32_t x = LeftOf(strip.first, strip.widths, i);
        const int32_t w = strip.widths[i];
        graphics->FillGradientRect(r6, true, strip.gradient1, strip.gradient2, x, strip.top, x + w - 1, h + r6 + 1);
        FrameTab(graphics, r6, x, w, h, 0);
        DrawTabLabel(graphics, x, w, h, strip.labels[i]);
    }
    // The selected index is 0 even when there are no tabs, so the count decides whether one is
    // drawn.
    if (strip.count > 0) {
        const int32_t xs = LeftOf(strip.first, strip.widths, strip.selected);
        const int32_t ws = strip.widths[strip.selected];
        graphics->SetColorStruct(strip.selectedColour);
        graphics->FillRoundRect(r6, xs, strip.top, xs + ws - 1, h + r6 + 1);
        FrameTab(graphics, r6, xs, ws, h, 0);
        DrawTabLabel(graphics, xs, ws, h, strip.labels[strip.selected]);
    }
}

// The whole area of the view's layer goes to the window again.
void UpdateArea(QV_View* view)
{
    if (QV_Layer* layer = view->OwnerLayer()) {
        const QV_Rect bounds = layer->Bounds();
        layer->Update(bounds.left, bounds.top, bounds.right, bounds.bottom);
    } else {
        view->Refresh();
    }
}

} // namespace

QV_TabView::QV_TabView()
    : QV_View(FOLLOW_LEFT | FOLLOW_TOP)
    , fSelTab(0)
    , fTabCount(0)
    , fTabPages {}
    , fTabWidths {}
    , fTabHeight(StripHeight())
{
}

QV_TabView::~QV_TabView()
{
    // The shown page is both a child and an entry in fTabPages. It leaves the child list first, so
    // that no child pointer is left to a page deleted below.
    while (fChildCount > 0)
        RemoveChild(fChildren[fChildCount - 1]);
    for (int32_t i = 0; i < fTabCount; ++i)
        delete fTabPages[i];
}

// Only records the tab. The page becomes a child, gets its position and is drawn when SelectTab
// picks it.
void QV_TabView::AddTab(const char* label, QV_View* page)
{
    if (fTabCount >= kMaxTabs) {
        // The page is owned from the call on, even when refused, so the caller may not use the
        // pointer afterwards.
        delete page;
        return;
    }
    fTabLabels[fTabCount] = label ? label : "";
    fTabPages[fTabCount] = page;
    fTabWidths[fTabCount] = TabWidth(label);
    ++fTabCount;
}

int32_t QV_TabView::TabLeft(int32_t index) const
{
    // TabAt and Draw start the row at the same 8; changing one alone would part the clicks from
    // the drawn tabs.
    return LeftOf(8, fTabWidths, index);
}

int32_t QV_TabView::TabAt(int32_t x) const
{
    return HitTab(8, fTabWidths, fTabCount, x);
}

void QV_TabView::SelectTab(int32_t index)
{
    // Without tabs there is no page to show: the panel stays empty.
    if (fTabCount == 0)
        return;
    const int32_t previous = fSelTab;
    fSelTab = std::clamp(index, 0, fTabCount - 1);
    // A field of the page put away would keep the keys while nobody sees it: the new page's
    // first field takes them.
    const bool focusLeaves = fSelTab != previous && ContainsFocus();
    // The focus had to be tested before this, while the old page was still a child. The swap also
    // runs when the index stays the same, which Layout relies on to place the page again after a
    // change of size.
    while (fChildCount > 0)
        RemoveChild(fChildren[fChildCount - 1]);
    QV_View* page = fTabPages[fSelTab];
    if (page) {
        const QV_Rect b = Bounds();
        // The panel keeps 8 pixels free on each side. With bounds 0 to 199 the room is 184, so a
        // page 100 wide starts at 8 + 42 = 50; one that fills the room or exceeds it starts at 8.
        const int32_t room = (b.right - 8) - (b.left + 8) + 1;
        const int32_t width = page->Frame().right - page->Frame().left + 1;
        const int32_t left = width < room ? b.left + 8 + (room - width) / 2 : b.left + 8;
        page->MoveTo(left, b.top + fTabHeight + 8);
        AddChild(page);
    }
    if (focusLeaves) {
        if (QV_Layer* layer = OwnerLayer())
            layer->SetFocus(page ? page->NextFocusable(false) : nullptr);
    }
    Draw();
    UpdateArea(this);
}

// Takes the largest width and height over all the pages, not just the shown one, so the view need
// not change size when another tab is chosen.
QV_Point QV_TabView::PreferredSize()
{
    int32_t pageWidth = 1;
    int32_t pageHeight = 1;
    for (int32_t i = 0; i < fTabCount; ++i) {
        if (!fTabPages[i])
            continue;
        const QV_Point size = fTabPages[i]->PreferredSize();
        pageWidth = std::max(pageWidth, size.x);
        pageHeight = std::max(pageHeight, size.y);
    }
    return { std::max(StripWidth(fTabWidths, fTabCount) + 16, pageWidth + 16), pageHeight + fTabHeight + 16 };
}

// Pages are laid out first, hidden ones too. SelectTab comes last because it centres the page in
// the view's final bounds.
void QV_TabView::Layout()
{
    for (int32_t i = 0; i < fTabCount; ++i)
        if (fTabPages[i])
            fTabPages[i]->Layout();
    const QV_Point size = PreferredSize();
    ResizeTo(size.x, size.y);
    SelectTab(fSelTab);
}

void QV_TabView::MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message)
{
    QV_View::MouseDown(x, y, button, modifiers, message);
    if (y >= fTabHeight)
        return;
    const int32_t tab = TabAt(x);
    if (tab >= 0)
        SelectTab(tab);
}

void QV_TabView::Draw()
{
    QV_Graphics* graphics = GetGraphics();
    if (!graphics)
        return;
    const int32_t r6 = ScaledMetric6();
    const int32_t h = fTabHeight;
    const QV_Rect b = Bounds();
    DrawTabs(graphics, b,
        { 8, fTabWidths, fTabLabels, fTabCount, fSelTab, h, TabGradient1, TabGradient2, TabBackground, 0 });
    const bool selected = fTabCount > 0;
    const int32_t xs = selected ? TabLeft(fSelTab) : 0;
    const int32_t ws = selected ? fTabWidths[fSelTab] : 0;
    graphics->SetColorStruct(TabBackground);
    graphics->FillRoundRect(r6, b.left + 1, b.top + h + 1, b.right - 1, b.bottom);
    graphics->SetColorStruct(WidgetShadow);
    graphics->FrameRoundRect(r6, b.left + 1, b.top + h + 1, b.right - 1, b.bottom);
    graphics->SetColorStruct(WidgetOutline);
    graphics->FrameRoundRect(r6, b.left, b.top + h, b.right, b.bottom - 1);
    graphics->SetSmoothing(false);
    // The panel's top edge runs along under the selected tab. These fills open it so that tab and
    // panel join: shadow across the tab's width, then the panel's colour one pixel in from each
    // side, which leaves the tab's side lines standing.
    if (selected) {
        graphics->SetColorStruct(WidgetShadow);
        graphics->FillRect(xs, h, xs + ws - 1, h + 1);
        graphics->SetColorStruct(TabBackground);
        graphics->FillRect(xs + 1, h, xs + ws - 2, h + 1);
    }
    QV_View::Draw();
}

QV_TabBar::QV_TabBar()
    : QV_View(FOLLOW_LEFT | FOLLOW_TOP)
    , fMessage(MSG_TAB_CHOSEN)
    , fSelTab(0)
    , fTabCount(0)
    , fTabWidths {}
    , fTabHeight(StripHeight())
{
}

void QV_TabBar::AddTab(const char* label)
{
    if (fTabCount >= kMaxTabs)
        return;
    fTabLabels[fTabCount] = label ? label : "";
    fTabWidths[fTabCount] = TabWidth(label);
    ++fTabCount;
}

int32_t QV_TabBar::TabLeft(int32_t index) const
{
    return LeftOf(1, fTabWidths, index);
}

int32_t QV_TabBar::TabAt(int32_t x) const
{
    return HitTab(1, fTabWidths, fTabCount, x);
}

// Posts nothing, so code can set the tab without setting off the reaction to a click; only
// MouseDown posts.
void QV_TabBar::SelectTab(int32_t index)
{
    if (fTabCount == 0)
        return;
    fSelTab = std::clamp(index, 0, fTabCount - 1);
    Draw();
    UpdateArea(this);
}

QV_Point QV_TabBar::PreferredSize()
{
    return { StripWidth(fTabWidths, fTabCount) + 2, fTabHeight };
}

void QV_TabBar::Layout()
{
    const QV_Point size = PreferredSize();
    ResizeTo(size.x, size.y);
    SelectTab(fSelTab);
}

void QV_TabBar::MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message)
{
    QV_View::MouseDown(x, y, button, modifiers, message);
    if (y >= fTabHeight)
        return;
    const int32_t tab = TabAt(x);
    if (tab < 0)
        return;
    // Selected before posting, so that fSelTab already holds the new tab when the message is
    // handled. A press on the tab already selected posts too.
    SelectTab(tab);
    PostMessage(fMessage);
}

void QV_TabBar::Draw()
{
    QV_Graphics* graphics = GetGraphics();
    if (!graphics)
        return;
    DrawTabs(graphics, Bounds(),
        { 1, fTabWidths, fTabLabels, fTabCount, fSelTab, fTabHeight, ButtonGradient1, ButtonGradient2, WidgetHighlight,
            1 });
    // DrawTabs leaves smoothing on, and it must be off again before the base class draws.
    graphics->SetSmoothing(false);
    QV_View::Draw();
}
