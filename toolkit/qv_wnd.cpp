/*
 * Creates a toolkit window, keeps its stack of layers and takes both apart again. The constructor
 * makes the system window, ties it to WndProc and enters the handle in gWindowList, which
 * WindowOfHandle consults. AddLayer and RemoveLayer change the stack, FrameResized makes the
 * layers follow the client size, and RedrawRect copies their images out from bottom to top. Code
 * that calls handlers puts a Watch on the stack, which the destructor marks so that the caller
 * knows not to touch the window again.
 */
#include "qv_wnd.h"

#include <algorithm>

#include "follow_flags.h"
#include "plat_cursor.h"
#include "plat_mutex.h"
#include "plat_tablet.h"
#include "plat_window.h"
#include "qv_app.h"
#include "qv_cursor.h"
#include "qv_layer.h"
#include "qv_wnd_kind.h"

QV_ArrayList gWindowList;
PlatWindow* gTabletWindow = nullptr;
bool gTabletContext = false;
float gPenPressure = 0.0f;
bool gCursorsDisabled = false;

namespace {

constexpr int32_t kFirstTimerCapacity = 4;

uint32_t FlagsOfKind(int32_t kind, bool resizable)
{
    switch (kind) {
    case kFramedPopup:
    case kBorderlessPopup:
        // Popups have no caption and never a sizing frame; the window
        // manager gives a borderless window no thin frame either.
        return kPlatWindowBorderless | kPlatWindowSkipTaskbar;
    case kToolWindow:
    case kToolWindowNoClose:
        return kPlatWindowUtility | (resizable ? uint32_t(kPlatWindowResizable) : 0u);
    default:
        return resizable ? uint32_t(kPlatWindowResizable) : 0u;
    }
}

} // namespace

QV_Wnd::Watch::Watch(QV_Wnd* window)
    : fWindow(window)
{
    // A null window counts as gone from the start, so the destructor has no list to unlink from.
    if (!window) {
        fGone = true;
        return;
    }
    fNext = window->fWatches;
    window->fWatches = this;
}

QV_Wnd::Watch::~Watch()
{
    // Once the window is gone its watch list is freed memory, so fWindow must not be followed.
    if (fGone)
        return;
    // Walks the links rather than the watches, so the head and a middle entry are unlinked the
    // same way.
    for (Watch** link = &fWindow->fWatches; *link; link = &(*link)->fNext) {
        if (*link == this) {
            *link = fNext;
            break;
        }
    }
}

QV_Wnd* WindowOfHandle(PlatWindow* handle)
{
    // Membership is tested first, so the platform is asked about the user pointer only for handles
    // still listed.
    if (!handle || !gWindowList.Contains(handle))
        return nullptr;
    return static_cast<QV_Wnd*>(PlatWindowUser(handle));
}

bool OpenTabletContext(PlatWindow* window)
{
    return window && PlatTabletOpen();
}

QV_Wnd::QV_Wnd(int32_t kind, const char* title, bool resizable, QV_Wnd* parent, int32_t x1, int32_t y1,
    int32_t x2, int32_t y2)
    : fModalDone(false)
    , fModalDestroy(false)
    , fInModal(false)
    , fModalsHosted(0)
    , fModalResult(0)
    , fParent(parent)
    , fFirstShow(true)
    , fResizable(resizable)
    , fKind(kind == kNormalWindowNoApp && gApp ? int32_t(kNormalWindow) : kind)
    , fHwnd(nullptr)
    , fLayerCount(0)
    , fLayers {}
    , fCaptureLayer(nullptr)
    , fMouseInside(true)
    , fLeftDown(false)
    , fMiddleDown(false)
    , fRightDown(false)
    , fMouseX(0)
    , fMouseY(0)
    , fClickX(0)
    , fClickY(0)
    , fHasClick(false)
    , fClickAge(0)
    , fModifiers(0)
    , fBounds()
    , fCursor(nullptr)
    , fWndMutex(PlatMutexCreate())
{
    fTimers.SetCapacity(kFirstTimerCapacity);
    // The client area lands on the rectangle; the window manager adds its
    // frame around it.
    const int32_t width = std::max(1, x2 - x1 + 1);
    // The corners are inclusive: y1 = 10 and y2 = 109 give 100 rows. Reversed corners still give a
    // size of 1.
    const int32_t height = std::max(1, y2 - y1 + 1);
    fHwnd = PlatWindowCreate(title, x1, y1, width, height, FlagsOfKind(fKind, resizable));
    if (fKind == kToolWindowNoClose)
        fKind = kToolWindow;
    // Without a system window the object stays out of gWindowList, and its destructor skips the
    // handle's cleanup.
    if (!fHwnd)
        return;
    PlatWindowSetHandler(fHwnd, &QV_Wnd::WndProc, this);
    if (fParent)
        PlatWindowSetOwner(fHwnd, fParent->fHwnd);
    fBounds = { 0, 0, width - 1, height - 1 };
    Bounds();
    // Right and bottom are inclusive, hence the + 1. FollowClientSize compares against these
    // values, so a first resize event with the same size does nothing.
    fLaidOutWidth = fBounds.right + 1;
    fLaidOutHeight = fBounds.bottom + 1;
    ApplySizeLimits();
    // The tablet is opened once for the program. A failure clears gTabletPresent, so later windows
    // do not try again.
    if (gTabletPresent && !gTabletContext) {
        gTabletContext = OpenTabletContext(fHwnd);
        if (gTabletContext)
            gTabletWindow = fHwnd;
        else
            gTabletPresent = false;
    }
    gWindowList.Append(fHwnd);
}

QV_Wnd::~QV_Wnd()
{
    // Marked before anything is torn down: a WndProc call further up the stack reads this to
    // decide whether the mutex still exists to be unlocked.
    for (Watch* watch = fWatches; watch; watch = watch->fNext)
        watch->fGone = true;
    fWatches = nullptr;
    while (fTimers.fCount > 0)
        RemoveTimer(static_cast<QV_TimerRecord*>(fTimers.fItems[fTimers.fCount - 1])->id);
    while (fLayerCount > 0) {
        // The layer leaves the stack before Deactivate runs, so code called from there no longer
        // finds it among the layers.
        QV_Layer* layer = fLayers[--fLayerCount];
        fLayers[fLayerCount] = nullptr;
        // A kept layer (an open menu) outlives the window: it must not
        // point at it any more.
        layer->Deactivate();
        layer->fWindow = nullptr;
        if (!layer->KeepOnClose())
            delete layer;
    }
    fCaptureLayer = nullptr;
    if (fHwnd) {
        // Must come while the system window still exists.
        SavePlacement();
        gWindowList.Remove(fHwnd);
        if (gTabletWindow == fHwnd)
            gTabletWindow = nullptr;
        // With the handler cleared, destroying the system window cannot reach WndProc, whose
        // Destroy case would delete this object a second time.
        PlatWindowSetHandler(fHwnd, nullptr, nullptr);
        // Does nothing when the system window is on its way out already.
        PlatWindowDestroy(fHwnd);
        fHwnd = nullptr;
    }
    // The procedure that destroyed the window may still hold the mutex; a
    // worker thread that holds it finishes its update first.
    if (PlatMutexLock(fWndMutex)) {
        // Unlocks until it fails, releasing every level this thread holds. If WndProc held one,
        // the lock above makes two, so two unlocks succeed and the third ends the loop.
        while (PlatMutexUnlock(fWndMutex)) { }
    }
    PlatMutexDestroy(fWndMutex);
}

void QV_Wnd::HandleMessage(QV_Message* message)
{
    if (fParent) {
        fParent->HandleMessage(message);
        return;
    }
    // Only a window without a parent gets here. With no application, or when its mutex cannot be
    // taken, the message is dropped.
    if (!gApp || !PlatMutexLock(gApp->fMutex))
        return;
    gApp->HandleMessage(message);
    PlatMutexUnlock(gApp->fMutex);
}

void QV_Wnd::Opened() { }

bool QV_Wnd::QuitRequested()
{
    for (int32_t i = fLayerCount - 1; i >= 1; --i) {
        if (fLayers[i]->BlocksClose())
            return false;
    }
    // A window whose code waits in a modal loop (a codec dialog asked from its opening) must
    // outlive that loop: a quit goes through once the dialog is answered. A window that is itself
    // the modal one ends its own loop, as cancelled.
    return fModalsHosted == 0;
}

void QV_Wnd::Closed() { }

void QV_Wnd::Vanished()
{
    // Code of this window waits in a loop below: the window must outlive it.
    if (fInModal || fModalsHosted > 0) {
        // A repeated call finds the id set and adds no second timer; an id of 0 from a failed
        // AddTimer lets the next call try again.
        if (!fVanishedTimer)
            fVanishedTimer = AddTimer(0.1f, nullptr, 0);
        return;
    }
    PlatWindowDestroy(fHwnd);
}

void QV_Wnd::SizeLimits(QV_Point& minimum, QV_Point& maximum)
{
    minimum = { 64, 8 };
    maximum = { 8192, 8192 };
}

void QV_Wnd::FrameResized(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight)
{
    const int32_t dw = newWidth - oldWidth;
    const int32_t dh = newHeight - oldHeight;
    for (int32_t i = 0; i < fLayerCount; ++i) {
        QV_Layer* layer = fLayers[i];
        QV_Rect frame = layer->Frame();
        const int32_t width = frame.right - frame.left + 1;
        const int32_t height = frame.bottom - frame.top + 1;
        int32_t left = frame.left;
        int32_t top = frame.top;
        int32_t newLayerWidth = width;
        int32_t newLayerHeight = height;
        FollowResize(layer->fFollow, dw, dh, left, top, newLayerWidth, newLayerHeight);
        layer->FrameResized(width, height, newLayerWidth, newLayerHeight);
        // The frame takes its new corner but keeps the old size, and ResizeTo then brings the new
        // one. A 100 x 50 layer at (0, 0) stretched by 20 gets the frame (0, 0, 99, 49), then
        // ResizeTo(120, 50).
        layer->fFrame = { left, top, left + width - 1, top + height - 1 };
        layer->ResizeTo(newLayerWidth, newLayerHeight);
        layer->Draw();
    }
    RedrawRect(0, 0, newWidth - 1, newHeight - 1);
}

void QV_Wnd::FitToLayer()
{
    if (fLayerCount != 1)
        return;
    QV_Layer* layer = fLayers[0];
    layer->Layout();
    // Read after Layout, which may have changed the layer's size.
    const QV_Rect frame = layer->Frame();
    ResizeTo(frame.right - frame.left + 1, frame.bottom - frame.top + 1);
}

void QV_Wnd::FileDropped(const char* path, int32_t x, int32_t y, int32_t modifiers)
{
    for (int32_t i = fLayerCount - 1; i >= 0; --i) {
        QV_Layer* layer = fLayers[i];
        const QV_Rect frame = layer->Frame();
        // The first hit from the top takes the drop, and layers beneath it are not asked.
        if (frame.Contains(x, y)) {
            layer->FileDropped(path, x - frame.left, y - frame.top, modifiers);
            return;
        }
    }
}

void QV_Wnd::AddLayer(QV_Layer* layer)
{
    // A refused layer is not adopted: it stays out of the stack, so the destructor will not delete
    // it.
    if (!layer || fLayerCount >= kMaxLayers)
        return;
    fLayers[fLayerCount++] = layer;
    // Set before Activate, so the layer can already reach its window there.
    layer->fWindow = this;
    layer->Activate();
    QV_Rect bounds = layer->Bounds();
    layer->Update(bounds.left, bounds.top, bounds.right, bounds.bottom);
}

void QV_Wnd::RemoveLayer(QV_Layer* layer)
{
    auto end = fLayers + fLayerCount;
    auto at = std::find(fLayers, end, layer);
    if (!layer || at == end)
        return;
    // Closes the gap with the order kept: removing B from A, B, C leaves A, C, C, and the spare
    // last slot is then cleared.
    std::move(at + 1, end, at);
    fLayers[--fLayerCount] = nullptr;
    // Otherwise the window would keep a capture pointer to a layer it no longer owns.
    if (fCaptureLayer == layer)
        fCaptureLayer = nullptr;
    layer->Deactivate();
    layer->fWindow = nullptr;
    const QV_Rect frame = layer->Frame();
    RedrawRect(frame.left, frame.top, frame.right, frame.bottom);
}

void QV_Wnd::RedrawRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    const QV_Rect area = { left, top, right, bottom };
    for (int32_t i = 0; i < fLayerCount; ++i) {
        QV_Layer* layer = fLayers[i];
        QV_Rect overlap = layer->Frame();
        if (!overlap.Intersect(area))
            continue;
        // Intersect has cut overlap down, so the whole frame is fetched again as the origin. A
        // frame starting at 10 and an area of 0 to 49 overlap in 10 to 49, which is 0 to 39 in the
        // layer.
        const QV_Rect frame = layer->Frame();
        layer->Update(overlap.left - frame.left, overlap.top - frame.top, overlap.right - frame.left,
            overlap.bottom - frame.top);
    }
}

void QV_Wnd::SetTitle(const char* title)
{
    PlatWindowSetTitle(fHwnd, title);
}

void QV_Wnd::Invalidate()
{
    PlatWindowInvalidate(fHwnd);
}

void QV_Wnd::RestoreCursor()
{
    // Without a cursor the pointer stays as it is, whereas UpdateCursor falls back to the arrow.
    if (fCursor)
        PlatCursorShow(fCursor->fHandle);
}

void QV_Wnd::Unlock()
{
    PlatMutexUnlock(fWndMutex);
}
