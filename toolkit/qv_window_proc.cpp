// The window procedure: system events of a toolkit window become calls of
// its operations, under the window's mutex.
#include <vector>

#include "handling_windows.h"
#include "key_translation.h"
#include "message_ids.h"
#include "plat_cursor.h"
#include "plat_event.h"
#include "plat_mutex.h"
#include "plat_tablet.h"
#include "plat_window.h"
#include "qv_app.h"
#include "qv_cursor.h"
#include "qv_keys.h"
#include "qv_message.h"
#include "qv_tool_tip.h"
#include "qv_wnd.h"
#include "utf_convert.h"

namespace {

// Alt without Ctrl makes a key a system key: the press and release of one that types a
// character are not delivered, only the character (Ctrl with Alt is AltGr). A key that types
// none (a function key, Delete, an arrow) is delivered itself, or Alt would take it away.
bool IsSystemKey(int32_t modifiers)
{
    return (modifiers & MODIFIER_ALT) && !(modifiers & MODIFIER_CTRL);
}

bool DeliversKey(int32_t platformKey, int32_t modifiers)
{
    return !IsSystemKey(modifiers) || !KeyTypesCharacter(platformKey);
}

// The record of a mouse event: position, modifiers, pressure.
void FillMouseRecord(QV_Message& record, int32_t x, int32_t y, int32_t modifiers, float pressure)
{
    record.AddPoint("where", x, y);
    record.AddInt("modifiers", modifiers);
    record.AddFloat("pressure", pressure);
}

float CurrentPressure()
{
    if (gTabletPresent)
        gPenPressure = PlatTabletPressure();
    return gPenPressure;
}

} // namespace

void QV_Wnd::WndProc(void* user, PlatWindow*, const PlatEvent& event)
{
    auto* window = static_cast<QV_Wnd*>(user);
    if (!window)
        return;
    if (event.type == PlatEventType::Destroy) {
        // The tablet stays open for the program's other windows; only the
        // window it was opened on is forgotten.
        if (window->fHwnd == gTabletWindow)
            gTabletWindow = nullptr;
        window->Closed();
        delete window;
        return;
    }
    PlatMutexLock(window->fWndMutex);
    Watch watch(window);
    QV_HandlingWindows().push_back(PlatWindowId(window->fHwnd));
    window->HandleEvent(event);
    QV_HandlingWindows().pop_back();
    // A window destroyed while handling took its mutex with it.
    if (!watch.Gone())
        PlatMutexUnlock(window->fWndMutex);
}

void QV_Wnd::HandleEvent(const PlatEvent& event)
{
    switch (event.type) {
    case PlatEventType::Gone:
    case PlatEventType::Close:
    case PlatEventType::Expose:
    case PlatEventType::WakeUp:
    case PlatEventType::Resized:
    case PlatEventType::FocusGained:
    case PlatEventType::FocusLost:
    case PlatEventType::MouseLeft:
        HandleWindowEvent(event);
        break;
    case PlatEventType::KeyDown:
    case PlatEventType::KeyUp:
    case PlatEventType::Char:
    case PlatEventType::Text:
        HandleKeyEvent(event);
        break;
    case PlatEventType::Timer:
        Timer(event.timerId);
        break;
    case PlatEventType::MouseMoved:
    case PlatEventType::MouseDown:
    case PlatEventType::MouseUp:
    case PlatEventType::MouseWheel:
    case PlatEventType::FileDropped:
        HandlePointerEvent(event);
        break;
    default:
        break;
    }
}

void QV_Wnd::HandleWindowEvent(const PlatEvent& event)
{
    switch (event.type) {
    case PlatEventType::Gone:
        // Nothing of the window is left to show: a modal loop on it ends as cancelled (a
        // dialog hears its Cancel), whatever its close box would allow; another window goes
        // without a question, which would ask about a window no longer there and could not keep it.
        if (fInModal) {
            CancelModal();
            break;
        }
        Vanished();
        break;
    case PlatEventType::Close:
        // A window waiting for an answer is answered Cancel by its close box, as by its Cancel.
        if (!QuitRequested())
            break;
        if (fInModal)
            CancelModal();
        else
            PlatWindowDestroy(fHwnd);
        break;
    case PlatEventType::Expose:
    case PlatEventType::WakeUp: {
        const QV_Rect bounds = Bounds();
        RedrawRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
        break;
    }
    case PlatEventType::Resized:
        // A minimised window reports no size: nothing follows it.
        if (event.width > 0 && event.height > 0)
            FollowClientSize(event.width, event.height);
        break;
    case PlatEventType::FocusGained:
        Activated(true);
        break;
    case PlatEventType::FocusLost:
        Activated(false);
        break;
    case PlatEventType::MouseLeft:
        fMouseInside = false;
        // No move of this window would take its tip away once the pointer is elsewhere.
        if (gCurrentToolTip && gCurrentToolTip->fTipWindow == this)
            gCurrentToolTip->Hide();
        break;
    default:
        break;
    }
}

void QV_Wnd::CancelModal()
{
    Watch watch(this);
    QV_Message cancel(MSG_CANCEL);
    HandleMessage(&cancel);
    if (!watch.Gone() && !fModalDone)
        EndModal(true, MSG_CANCEL);
}

void QV_Wnd::HandleKeyEvent(const PlatEvent& event)
{
    const int32_t modifiers = event.modifiers;
    switch (event.type) {
    case PlatEventType::KeyDown:
        if (DeliversKey(event.key, modifiers)) {
            if (const int32_t code = KeyCodeFromVirtualKey(event.key))
                KeyDown(code, modifiers);
        }
        break;
    case PlatEventType::KeyUp:
        if (DeliversKey(event.key, modifiers)) {
            int32_t code = KeyCodeFromVirtualKey(event.key);
            if (code == 0)
                code = VirtualKeyCode(event.key);
            if (code != 0)
                KeyUp(code, modifiers);
        }
        break;
    case PlatEventType::Char:
        CharTyped(event.key, modifiers);
        break;
    case PlatEventType::Text: {
        // Characters are delivered as UTF-16 units, one KeyDown each.
        std::vector<char16_t> units(event.text.size() + 1);
        const char* source = event.text.data();
        char16_t* target = units.data();
        ConvertUTF8toUTF16(
            &source, event.text.data() + event.text.size(), &target, units.data() + units.size());
        Watch watch(this);
        for (const char16_t* unit = units.data(); unit < target && !watch.Gone(); ++unit)
            CharTyped(*unit, modifiers);
        break;
    }
    default:
        break;
    }
}

void QV_Wnd::HandlePointerEvent(const PlatEvent& event)
{
    const int32_t modifiers = event.modifiers;
    switch (event.type) {
    case PlatEventType::MouseMoved: {
        QV_Message record;
        FillMouseRecord(record, event.x, event.y, modifiers, CurrentPressure());
        fMouseInside = true;
        Watch watch(this);
        MouseMoved(modifiers, &record, event.x, event.y);
        if (!watch.Gone())
            UpdateCursor();
        break;
    }
    case PlatEventType::MouseDown: {
        QV_Message record;
        FillMouseRecord(record, event.x, event.y, modifiers, CurrentPressure());
        MouseDown(event.x, event.y, event.button, modifiers, &record, &event.time);
        PlatCaptureMouse(true);
        break;
    }
    case PlatEventType::MouseUp: {
        QV_Message record;
        FillMouseRecord(record, event.x, event.y, modifiers, 0.0f);
        MouseUp(event.x, event.y, event.button, modifiers, &record, &event.time);
        PlatCaptureMouse(false);
        break;
    }
    case PlatEventType::MouseWheel: {
        QV_Message record;
        record.AddFloat("wheelDistance", event.wheel);
        FillMouseRecord(record, event.x, event.y, modifiers, CurrentPressure());
        MouseWheel(event.wheel, modifiers, &record, event.x, event.y);
        break;
    }
    case PlatEventType::FileDropped:
        FileDropped(event.text.c_str(), event.x, event.y, modifiers);
        break;
    default:
        break;
    }
}

void QV_Wnd::Activated(bool active)
{
    // The pen reports pressure to the program only while the window the
    // tablet was opened on is active. Window managers draw the captions of
    // inactive windows themselves.
    if (gApp && gTabletContext && fHwnd == gTabletWindow)
        PlatTabletEnable(active);
}

void QV_Wnd::UpdateCursor()
{
    if (!gCursorsDisabled && fMouseInside && fCursor)
        PlatCursorShow(fCursor->fHandle);
    else
        PlatCursorShowArrow();
}

void QV_Wnd::FollowClientSize(int32_t width, int32_t height)
{
    if (width == fLaidOutWidth && height == fLaidOutHeight)
        return;
    const int32_t oldWidth = fLaidOutWidth;
    const int32_t oldHeight = fLaidOutHeight;
    fLaidOutWidth = width;
    fLaidOutHeight = height;
    FrameResized(oldWidth, oldHeight, width, height);
    Bounds();
}
