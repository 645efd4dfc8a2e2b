// The console window itself; the routing of prints is in qv_lua_console.cpp.
#include <algorithm>

#include "console_layer.h"
#include "console_view.h"
#include "follow_flags.h"
#include "interface_fonts.h"
#include "qv_app.h"
#include "qv_dc.h"
#include "qv_font.h"
#include "qv_lua_console.h"
#include "qv_scroll_bar.h"
#include "qv_scrolling_view.h"
#include "qv_wnd_kind.h"
#include "script_console.h"

namespace {

constexpr int32_t kClientWidth = 400;
constexpr int32_t kClientHeight = 128;
// Room beside a line for the vertical scroll bar and a little air.
constexpr int32_t kLineMargin = 24;
// Far beyond any range: the bar takes its end.
constexpr int32_t kToTheEnd = 1000000;
constexpr int32_t kAllSides = FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM;

// Null when there is no application object; the constructor then passes a null owner to the base
// class.
QV_Wnd* OwnerWindow()
{
    return gApp ? gApp->fMainWindow : nullptr;
}

} // namespace

// Both view pointers start null and are filled in by Opened; until then AddLine and ScrollToEnd
// return without doing anything.
QV_LuaConsole::QV_LuaConsole()
    : QV_Wnd(kToolWindow, "Lua Console", true, OwnerWindow(), 32, 32, 287, 159)
    , fScrollingView(nullptr)
    , fConsoleView(nullptr)
{
    if (!fHwnd)
        return;
    ResizeTo(kClientWidth, kClientHeight);
    // At the lower left of the screen, clear of the task bar.
    const QV_Rect area = UsableScreenRect();
    // With area.bottom at 1039 the top goes to 1039 - 127 - 33 = 879.
    MoveOuterTo(area.left + 3, area.bottom - (kClientHeight - 1) - 33);
    fLocationName = "LuaConsole";
    fShapeName = "LuaConsole";
    Show();
}

QV_LuaConsole::~QV_LuaConsole()
{
    Forget(this);
}

QV_LuaConsole* QV_LuaConsole::Current()
{
    return static_cast<QV_LuaConsole*>(gLuaConsole);
}

// Builds the chain from the outside in: layer, scrolling view, then the console view inside the
// clip view, the outer two sized to the window's bounds.
void QV_LuaConsole::Opened()
{
    const QV_Rect bounds = Bounds();
    // The edges are inclusive, hence the + 1: 0 to 399 is 400 wide.
    const int32_t width = bounds.right - bounds.left + 1;
    const int32_t height = bounds.bottom - bounds.top + 1;
    auto* layer = new QVi_ConsoleLayer(kAllSides);
    layer->ResizeTo(width, height);
    AddLayer(layer);
    fScrollingView = new QV_ScrollingView(width, height, kAllSides);
    layer->AddView(fScrollingView);
    fScrollingView->fDrawFrame = false;
    fConsoleView = new QVi_ConsoleView;
    fScrollingView->fContent = fConsoleView;
    fScrollingView->fClipView->AddChild(fConsoleView);
}

void QV_LuaConsole::SizeLimits(QV_Point& minimum, QV_Point& maximum)
{
    minimum = { 128, 100 };
    maximum = { 8192, 8192 };
}

// The line is stored first; a missing font or null text only skips the fitting of the width.
void QV_LuaConsole::AddLine(const char* text, rgb_color color)
{
    if (!fConsoleView)
        return;
    fConsoleView->AddLine(text, color);
    if (!gWidgetFont || !text)
        return;
    const QV_Rect bounds = Bounds();
    const QV_Rect area = UsableScreenRect();
    const int32_t widest = (area.right - area.left + 1) * 3 / 4;
    // On a screen 1920 wide the cap is 1440: a text of 500 asks for 524, one of 2000 gets 1440.
    const int32_t wanted = std::min(gWidgetFont->StringWidth(text) + kLineMargin, widest);
    // The window only grows here, so a short line never undoes the width a longer one needed; the
    // height is kept.
    if (wanted > bounds.right - bounds.left + 1)
        ResizeTo(wanted, bounds.bottom - bounds.top + 1);
}

void QV_LuaConsole::ScrollToEnd()
{
    if (!fScrollingView)
        return;
    // The ranges must take in newly added lines before the bar is sent to its end, or it would
    // stop at the old one.
    fScrollingView->UpdateScrollBars();
    fScrollingView->fVScroll->SetValue(kToTheEnd);
    fScrollingView->PostMessage(MSG_VSCROLL);
    fScrollingView->fHScroll->SetValue(0);
    fScrollingView->PostMessage(MSG_HSCROLL);
}
