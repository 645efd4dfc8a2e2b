/*
 * Holds a raster and an ordered array of child views, passes the window's input on to them and
 * copies the raster to the window. A press picks a capture view, which then gets moves, wheel
 * turns and releases until no button is down; keys go to the focus widget instead. Focus is kept
 * in three places, the layer's pointer, a global and the widget's own flag, which have to change
 * together. FlushRect copies pixels only while the layer is shown in a window. The destructor
 * deletes the views still in the array, so RemoveView is how a caller takes one back.
 */
#include "qv_layer.h"

#include <algorithm>
#include <vector>

#include "follow_flags.h"
#include "interface_colors.h"
#include "key_translation.h"
#include "qv_dc.h"
#include "qv_keys.h"
#include "qv_message.h"
#include "qv_view.h"
#include "qv_wnd.h"
#include "raster_changes.h"
#include "raster_fill.h"
#include "screen_limits.h"

QV_View* gFocusedWidget = nullptr;
// While this is set, KeyDown keeps editing shortcuts from the main view.
QV_View* gFocusedTextControl = nullptr;

namespace {

constexpr int32_t kFirstViewCapacity = 4;

// A view counts as inside itself; a null view is inside nothing.
bool IsInside(const QV_View* view, const QV_View* ancestor)
{
    for (; view; view = view->fParent) {
        if (view == ancestor)
            return true;
    }
    return false;
}

// The focus leaves a widget during Tab traversal.
void LoseFocus(QV_View* widget)
{
    if (!widget)
        return;
    if (gFocusedWidget == widget)
        gFocusedWidget = nullptr;
    // The flag falls before FocusChanged, so the widget is told with its new state in place.
    widget->fFocused = false;
    widget->FocusChanged(false);
    if (QV_Layer* layer = widget->OwnerLayer(); layer && layer->fFocusWidget == widget)
        layer->fFocusWidget = nullptr;
}

} // namespace

QV_Layer::QV_Layer(int32_t follow)
    : fShown(false)
    , fWindow(nullptr)
    , fFrame { 0, 0, 31, 31 }
    , fFollow(follow)
    , fViewCount(0)
    , fViewCapacity(kFirstViewCapacity)
    , fViews(new QV_View* [kFirstViewCapacity] {})
    , fCaptureView(nullptr)
    , fHoverView(nullptr)
    , fFocusWidget(nullptr)
    , fMainView(nullptr)
{
    // Matches the initial frame, whose inclusive edges 0 to 31 make 32 pixels.
    fImage.Create(32, 32, 32);
    FillBackground();
}

QV_Layer::~QV_Layer()
{
    fCaptureView = nullptr;
    // The global may belong to another layer's widget, so it is cleared only when it names one
    // that is about to be deleted with this layer.
    if (fFocusWidget && gFocusedWidget == fFocusWidget)
        gFocusedWidget = nullptr;
    for (int32_t i = 0; i < fViewCount; ++i)
        delete fViews[i];
    delete[] fViews;
}

void QV_Layer::FillBackground()
{
    FillRaster(fImage.buffer, WindowBackground);
}

void QV_Layer::HandleMessage(QV_Message* message)
{
    if (fWindow)
        fWindow->HandleMessage(message);
}

void QV_Layer::Activate()
{
    // On a first activation fShown is still false while the views draw and attach, so a FlushRect
    // they cause does nothing. The pixels reach the window with a later flush, such as the Update
    // in ResizeTo.
    Draw();
    for (int32_t i = 0; i < fViewCount; ++i)
        fViews[i]->Attached();
    fShown = true;
}

void QV_Layer::Deactivate()
{
    for (int32_t i = 0; i < fViewCount; ++i)
        fViews[i]->Detached();
    fShown = false;
}

// Views get the change in size, not the new size: from 300 to 320 wide passes 20.
void QV_Layer::FrameResized(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight)
{
    const int32_t dw = newWidth - oldWidth;
    const int32_t dh = newHeight - oldHeight;
    for (int32_t i = 0; i < fViewCount; ++i)
        fViews[i]->FollowContainerResize(dw, dh);
}

void QV_Layer::Layout()
{
    for (int32_t i = 0; i < fViewCount; ++i)
        fViews[i]->Layout();
    // A single view decides the layer's size. With a main view and one other, the main view is a
    // strip across the top: 24 high above a view that prefers 300 by 200, it makes the layer 300
    // by 224. With other numbers of views, the layer and its children keep the sizes they have
    // after the children's own Layout.
    if (fViewCount == 1) {
        QV_View* child = fViews[0];
        const QV_Point preferred = child->PreferredSize();
        child->MoveTo(0, 0);
        child->ResizeTo(preferred.x, preferred.y);
        ResizeTo(preferred.x, preferred.y);
    } else if (fViewCount == 2 && fMainView) {
        QV_View* other = fViews[0] == fMainView ? fViews[1] : fViews[0];
        const int32_t mainHeight = fMainView->Size().y;
        other->MoveTo(0, fMainView->fFrame.bottom + 1);
        const QV_Point preferred = other->PreferredSize();
        other->ResizeTo(preferred.x, preferred.y);
        ResizeTo(preferred.x, mainHeight + preferred.y);
        fMainView->MoveTo(0, 0);
        fMainView->ResizeTo(preferred.x, mainHeight);
    }
}

void QV_Layer::ViewDocked(QV_View*) { }

void QV_Layer::ViewUndocked(QV_View*) { }

void QV_Layer::Update(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // The raster goes first, since FlushRect leaves out the views that draw straight to the
    // window; DrawDirect then lets the views paint there.
    FlushRect(left, top, right, bottom);
    if (!fShown)
        return;
    for (int32_t i = 0; i < fViewCount; ++i)
        fViews[i]->DrawDirect();
}

void QV_Layer::MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message)
{
    // The window sets its button flag after this call, so a first press finds none.
    if (!WindowButtonDown())
        fCaptureView = nullptr;
    // A second button pressed during a drag goes to the view already captured, even if the pointer
    // is now over another.
    if (!fCaptureView)
        fCaptureView = ChildAt(x, y);
    if (!fCaptureView)
        return;
    FocusOnPress(this, fCaptureView);
    QV_View* view = fCaptureView;
    view->RouteMouseDown(x - view->fFrame.left, y - view->fFrame.top, button, modifiers, message);
}

void QV_Layer::MouseDownOutside(int32_t, int32_t, int32_t, int32_t, QV_Message*) { }

void QV_Layer::MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* message)
{
    // The captured view also gets moves from outside its frame, so its coordinates can be
    // negative: x = 90 against a left edge of 100 arrives as -10.
    if (QV_View* view = fCaptureView) {
        view->RouteMouseMoved(x - view->fFrame.left, y - view->fFrame.top, modifiers, message);
        return;
    }
    bool any = false;
    // The loop does not stop at the first hit, so overlapping views each see the move, while
    // presses go only to the one ChildAt finds first.
    for (int32_t i = 0; i < fViewCount; ++i) {
        QV_View* child = fViews[i];
        if (!child->ContainsPoint(x, y))
            continue;
        any = true;
        if (child->fCursor)
            ApplyViewCursor(fWindow, child->fCursor);
        child->RouteMouseMoved(x - child->fFrame.left, y - child->fFrame.top, modifiers, message);
    }
    if (!any)
        SetHoverView(nullptr);
}

void QV_Layer::MouseWheel(float distance, int32_t x, int32_t y, int32_t modifiers, QV_Message* message)
{
    // The wheel follows the capture or the pointer, not the keyboard focus.
    QV_View* view = fCaptureView;
    if (!view) {
        view = ChildAt(x, y);
        if (!view)
            return;
        if (view->fCursor)
            ApplyViewCursor(fWindow, view->fCursor);
    }
    view->RouteMouseWheel(distance, x - view->fFrame.left, y - view->fFrame.top, modifiers, message);
}

void QV_Layer::MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message)
{
    // Kept in a local because the capture may be cleared before the release is passed on. With two
    // buttons held, the first release leaves the capture in place.
    QV_View* view = fCaptureView;
    if (!view)
        return;
    // The window clears its button flag before this call.
    if (!WindowButtonDown())
        fCaptureView = nullptr;
    view->RouteMouseUp(x - view->fFrame.left, y - view->fFrame.top, button, modifiers, message);
}

QV_View* QV_Layer::KeyTarget()
{
    // A widget that has lost its focused flag is dropped from the pointer and null is returned for
    // this key. The direct children are searched only when the pointer was already null.
    if (fFocusWidget) {
        if (!fFocusWidget->fFocused)
            fFocusWidget = nullptr;
        return fFocusWidget;
    }
    for (int32_t i = 0; i < fViewCount; ++i) {
        if (fViews[i]->fFocused) {
            fFocusWidget = fViews[i];
            return fFocusWidget;
        }
    }
    return nullptr;
}

void QV_Layer::KeyDown(int32_t key, int32_t modifiers)
{
    // False only when Ctrl or Alt is held with an editing key while a text control has the focus;
    // the main view is then passed over.
    const bool shortcut
        = !((modifiers & (MODIFIER_CTRL | MODIFIER_ALT)) && IsEditingShortcutKey(key) && gFocusedTextControl);
    // There is no return here: a Ctrl key offered to the main view still goes on to the Tab
    // handling and the focus widget.
    if (fMainView && (modifiers & MODIFIER_CTRL) && shortcut)
        fMainView->KeyDown(key, modifiers);
    if (TabNavigation() && key == KEY_TAB) {
        MoveFocusByTab((modifiers & MODIFIER_SHIFT) != 0);
        return;
    }
    if (QV_View* target = KeyTarget())
        target->KeyDown(key, modifiers);
}

void QV_Layer::KeyUp(int32_t key, int32_t modifiers)
{
    if (QV_View* target = KeyTarget())
        target->KeyUp(key, modifiers);
}

void QV_Layer::MoveFocusByTab(bool backwards)
{
    const int32_t step = backwards ? -1 : 1;
    const int32_t first = backwards ? fViewCount - 1 : 0;
    auto search = [&](int32_t start) -> QV_View* {
        for (int32_t i = start; i >= 0 && i < fViewCount; i += step) {
            if (QV_View* found = fViews[i]->NextFocusable(backwards))
                return found;
        }
        return nullptr;
    };
    // Finds where the search begins. If a direct child has the focus itself, the search starts one
    // past it: with child 1 of three focused, at 2 going forwards or 0 going backwards. If the
    // focus is deeper inside a child, it starts at that same child, which may have another widget
    // to offer.
    int32_t start = -1;
    for (int32_t i = 0; i < fViewCount; ++i) {
        if (fViews[i]->ContainsFocus()) {
            start = i;
            break;
        }
    }
    if (start < 0)
        start = first;
    else if (fViews[start]->fFocused)
        start += step;

    QV_View* found = search(start);
    if (!found) {
        // Past the last one: start again from the other end.
        LoseFocus(fFocusWidget);
        fFocusWidget = nullptr;
        found = search(first);
        if (!found)
            return;
    }
    if (found != fFocusWidget)
        LoseFocus(fFocusWidget);
    // The pointer is set before SetFocus, so when the widget's layer is this one, SetFocus takes
    // its already-focused path and only updates the global. The widget therefore hears of the
    // change through the one FocusChanged call below.
    fFocusWidget = found;
    found->fFocused = true;
    found->OwnerLayer()->SetFocus(found);
    found->FocusChanged(true);
}

void QV_Layer::FileDropped(const char* path, int32_t x, int32_t y, int32_t modifiers)
{
    if (QV_View* child = ChildAt(x, y))
        child->FileDropped(path, x - child->fFrame.left, y - child->fFrame.top, modifiers);
}

void QV_Layer::Click(int32_t value, int32_t x, int32_t y, int32_t modifiers)
{
    if (QV_View* child = ChildAt(x, y))
        child->Click(value, x - child->fFrame.left, y - child->fFrame.top, modifiers);
}

void QV_Layer::Draw()
{
    for (int32_t i = 0; i < fViewCount; ++i)
        fViews[i]->Draw();
}

bool QV_Layer::BlocksClose()
{
    return true;
}

bool QV_Layer::KeepOnClose()
{
    return false;
}

bool QV_Layer::TabNavigation()
{
    return false;
}

void QV_Layer::UpdateMenus() { }

// The layer owns the view from here on. There is no check for duplicates, so the view must not be
// in the array already, or the destructor would delete it twice. Attached is called now only if
// the layer is shown; otherwise Activate does it.
void QV_Layer::AddView(QV_View* view)
{
    if (!view)
        return;
    // The array doubles when full, 4 to 8 to 16, so the capacity must never be zero.
    if (fViewCount == fViewCapacity) {
        auto* grown = new QV_View* [fViewCapacity * 2] {};
        std::copy(fViews, fViews + fViewCount, grown);
        delete[] fViews;
        fViews = grown;
        fViewCapacity *= 2;
    }
    fViews[fViewCount++] = view;
    view->fLayer = this;
    if (fShown)
        view->Attached();
}

void QV_Layer::RemoveView(QV_View* view)
{
    QV_View** end = fViews + fViewCount;
    QV_View** at = std::find(fViews, end, view);
    // A null or unknown view changes nothing.
    if (!view || at == end)
        return;
    if (fCaptureView == view)
        fCaptureView = nullptr;
    // The layer's focus is dropped whichever view is removed. The pointer is cleared before
    // FocusChanged, so a call back into the layer does not find the old widget.
    if (QV_View* focus = fFocusWidget) {
        fFocusWidget = nullptr;
        focus->fFocused = false;
        if (gFocusedWidget == focus)
            gFocusedWidget = nullptr;
        focus->FocusChanged(false);
    }
    // The hover view may be nested deep within the removed one, so its ancestors are checked too;
    // otherwise the pointer could outlive the widget.
    if (fHoverView && IsInside(fHoverView, view))
        fHoverView = nullptr;
    // Whoever removed the view owns it now and may delete it.
    if (fMainView == view)
        fMainView = nullptr;
    // Closing the gap keeps the remaining order, which decides Tab order and which overlapping
    // view is hit first.
    std::move(at + 1, end, at);
    fViews[--fViewCount] = nullptr;
    view->fLayer = nullptr;
}

void QV_Layer::SetMainView(QV_View* view)
{
    if (!view)
        return;
    // The view keeps its height but takes the layer's full width at the top, where Layout expects
    // it.
    fMainView = view;
    view->MoveTo(0, 0);
    view->ResizeTo(fFrame.right - fFrame.left + 1, view->Size().y);
    AddView(view);
}

void QV_Layer::SetFocus(QV_View* widget)
{
    // Takes the focus from a widget of another layer. The global is cleared first so that a nested
    // SetFocus does not repeat this. This layer's own widget is left to the next block, so it is
    // told once.
    if (gFocusedWidget && gFocusedWidget != widget) {
        QV_View* shown = gFocusedWidget;
        gFocusedWidget = nullptr;
        if (shown != fFocusWidget)
            shown->SetFocus(false);
    }
    if (fFocusWidget && fFocusWidget != widget) {
        QV_View* old = fFocusWidget;
        fFocusWidget = nullptr;
        old->SetFocus(false);
    }
    if (!widget) {
        fFocusWidget = nullptr;
        gFocusedWidget = nullptr;
        return;
    }
    // Already focused here: only the global needs restoring, and the widget gets no second notice.
    if (widget == fFocusWidget) {
        gFocusedWidget = widget;
        return;
    }
    // The old focus is gone by now, so a widget that is disabled or refuses focus leaves the layer
    // without any. The pointer is set before the call, so a nested SetFocus for the same widget
    // ends in the branch above.
    if (widget->AcceptsFocus() && widget->IsEnabled()) {
        fFocusWidget = widget;
        if (!widget->fFocused)
            widget->SetFocus(true);
    }
    gFocusedWidget = fFocusWidget;
}

void QV_Layer::SetHoverView(QV_View* view)
{
    // Nothing is sent while a button is down, since the capture view has the pointer then. The
    // position is converted to the old view's coordinates, from which it can tell that the pointer
    // is outside.
    if (fHoverView && fHoverView != view && !WindowButtonDown() && fWindow) {
        // The old hover view sees the pointer leave.
        QV_Message leaving;
        const QV_Point at = fHoverView->ConvertFromWindow(fWindow->MousePosition());
        fHoverView->MouseMoved(at.x, at.y, 0, &leaving);
    }
    fHoverView = view;
}

void QV_Layer::MoveTo(int32_t x, int32_t y)
{
    x = QV_ClampToScreen(x);
    y = QV_ClampToScreen(y);
    const QV_Rect old = fFrame;
    // Right and bottom are moved by the same amount, so the size stays.
    fFrame = { x, y, x + (old.right - old.left), y + (old.bottom - old.top) };
    if (!fWindow)
        return;
    Flush();
    // The union covers the vacated area as well: moving from 0..99 to 50..149 redraws 0..149.
    QV_Rect area = old;
    area.Union(fFrame);
    fWindow->RedrawRect(area.left, area.top, area.right, area.bottom);
}

void QV_Layer::ResizeTo(int32_t width, int32_t height)
{
    // A layer is a raster of the window's size.
    width = QV_ClampExtentToScreen(width);
    height = QV_ClampExtentToScreen(height);
    // An unchanged size keeps the raster and its picture.
    if (width == fFrame.right - fFrame.left + 1 && height == fFrame.bottom - fFrame.top + 1)
        return;
    // Edges are inclusive: a width of 100 at left 10 gives right 109.
    fFrame.right = fFrame.left + width - 1;
    fFrame.bottom = fFrame.top + height - 1;
    // The new raster holds only background, so with a window the views must be drawn again through
    // Activate before Update copies it out. The views are not resized here; that is the work of
    // FrameResized or Layout.
    fImage.Create(width, height, 32);
    FillBackground();
    if (!fWindow)
        return;
    Activate();
    Update(0, 0, width - 1, height - 1);
}

QV_Rect QV_Layer::Bounds() const
{
    return { 0, 0, fFrame.right - fFrame.left, fFrame.bottom - fFrame.top };
}

// Every caller shares the layer's one graphics object, and each call resets its pan, zoom,
// rotation and state. Settings made earlier do not survive another call, and null comes back when
// the raster cannot be set.
QV_Graphics* QV_Layer::GetGraphics()
{
    if (fGraphics.SetRaster(&fImage.buffer) != 0)
        return nullptr;
    fGraphics.fPanX = 0;
    fGraphics.fPanY = 0;
    fGraphics.fZoom = 1;
    fGraphics.fRotation = 0;
    fGraphics.EndDraw();
    fGraphics.ResetState();
    return &fGraphics;
}

void QV_Layer::Flush()
{
    const QV_Rect bounds = Bounds();
    FlushRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
}

void QV_Layer::FlushRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (!fShown || !fWindow)
        return;
    QV_DC* dc = QV_DC::Create(fWindow, this);
    if (!dc)
        return;
    // The rectangle is in layer coordinates and is shifted by the frame into the window's: left 5
    // in a layer at 20 becomes 25.
    dc->SetClipRect(left + fFrame.left, top + fFrame.top, right + fFrame.left, bottom + fFrame.top);
    for (int32_t i = 0; i < fViewCount; ++i) {
        // Views that draw straight to the window are cut out of the clip, or the raster would
        // paint over them.
        if (!fViews[i]->DrawsToWindow())
            continue;
        const QV_Rect frame = fViews[i]->fFrame;
        dc->ExcludeRect(frame.left + fFrame.left, frame.top + fFrame.top, frame.right + fFrame.left,
            frame.bottom + fFrame.top);
    }
    // The whole raster is offered, and the clip set above limits what is copied.
    dc->BlitImage(&fImage, fFrame.left, fFrame.top);
    delete dc;
}

void QV_Layer::PutImage(QV_PixelBuffer& picture, int32_t x, int32_t y)
{
    std::vector<QV_Rect> changed;
    // Only the rectangles reported as changed are flushed, so an identical picture costs no copy
    // to the window.
    BlitRasterChanges(picture, fImage.buffer, x, y, changed);
    if (changed.empty())
        return;
    QV_HeldPresents held(fWindow);
    for (const QV_Rect& r : changed)
        FlushRect(r.left, r.top, r.right, r.bottom);
}

// Where views overlap, the one added first wins.
QV_View* QV_Layer::ChildAt(int32_t x, int32_t y) const
{
    for (int32_t i = 0; i < fViewCount; ++i) {
        if (fViews[i]->ContainsPoint(x, y))
            return fViews[i];
    }
    return nullptr;
}

// Without a window no button counts as down, so each press picks its capture view afresh.
bool QV_Layer::WindowButtonDown() const
{
    return fWindow && (fWindow->fLeftDown || fWindow->fMiddleDown || fWindow->fRightDown);
}
