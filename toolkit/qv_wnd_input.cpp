// Mouse and keyboard input of a window: the routing to its layers.
#include <cstdlib>

#include "key_translation.h"
#include "plat_time.h"
#include "qv_keys.h"
#include "qv_layer.h"
#include "qv_message.h"
#include "qv_stopwatch.h"
#include "qv_view.h"
#include "qv_wnd.h"
#include "qv_wnd_kind.h"

namespace {

// Two presses this close in time and place make a double-click, whatever
// their buttons.
constexpr float kDoubleClickSeconds = 0.5f;
// Both limits are exclusive: a shift of 2 on either axis still counts, a shift of 3 does not.
constexpr int32_t kDoubleClickDistance = 3;

// Only the exact values 1, 2 and 4 change a flag; a combined value such as 3 changes none.
void SetButton(QV_Wnd& window, int32_t button, bool down)
{
    switch (button) {
    case 1:
        window.fLeftDown = down;
        break;
    case 2:
        window.fRightDown = down;
        break;
    case 4:
        window.fMiddleDown = down;
        break;
    default:
        break;
    }
}

// The character of a key typed with Alt (and without Ctrl): printable ones
// arrive as they are, the control keys as their KEY_ code, others not at all.
int32_t SystemCharacterCode(int32_t code)
{
    if (code >= 32 && code <= 126)
        return code;
    switch (code) {
    case 8:
        return KEY_BACKSPACE;
    case 9:
        return KEY_TAB;
    case 13:
        return KEY_RETURN;
    case 27:
        return KEY_ESCAPE;
    default:
        // Zero tells CharTyped to drop the character.
        return 0;
    }
}

} // namespace

void QV_Wnd::MouseDown(
    int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message, const PlatEventTime* when)
{
    // Fixed once, so that the parent's press below carries the same time as this one.
    const PlatEventTime pressed = when ? *when : PlatEventTimeNow();
    Watch watch(this);
    if (QV_Wnd* parent = fParent) {
        // A press anywhere in an owned window lets go of everything in its
        // parent: open menus and popups close, pressed widgets release.
        Watch parentWatch(parent);
        QV_Message outside;
        // The parent does the same to its own parent first, so the release climbs the whole chain
        // of owners. It also records its last click at -100, -100, so its next real press does not
        // pair with an earlier one.
        parent->MouseDown(-100, -100, 1, 0, &outside, &pressed);
        // Handlers of the parent may have destroyed either window. This one is checked first,
        // because without it nothing is left to do.
        if (watch.Gone())
            return;
        if (!parentWatch.Gone()) {
            parent->fModifiers = 0;
            parent->fMouseX = -100;
            parent->fMouseY = -100;
            parent->fLeftDown = false;
            if (parent->fLayerCount > 0) {
                // Looked up only now, as the press may have closed layers or changed the capture.
                QV_Layer* layer = parent->fCaptureLayer ? parent->fCaptureLayer
                                                        : parent->fLayers[parent->fLayerCount - 1];
                const QV_Rect frame = layer->Frame();
                layer->MouseUp(-100 - frame.left, -100 - frame.top, 1, 0, &outside);
            }
            if (watch.Gone())
                return;
            if (!parentWatch.Gone())
                parent->fCaptureLayer = nullptr;
        }
    }

    fModifiers = modifiers;
    bool doubleClick = false;
    // The first press has no earlier one to be measured against.
    if (fHasClick) {
        fClickAge = PlatSecondsBetween(fClickTime, pressed);
        // After a press at 10, 10, one at 12, 8 made 0.3 seconds later is a double-click; one at
        // 13, 10 is not. Each press becomes the reference for the next, so a quick third press
        // counts as double again.
        doubleClick = fClickAge < kDoubleClickSeconds && std::abs(x - fClickX) < kDoubleClickDistance
            && std::abs(y - fClickY) < kDoubleClickDistance;
    }
    // Added before any layer is told, so that handlers can read it from the message.
    if (message)
        message->AddBool("doubleclick", doubleClick);
    fClickTime = pressed;
    fClickAge = 0;
    fHasClick = true;
    fClickX = fMouseX = x;
    fClickY = fMouseY = y;
    fCaptureLayer = nullptr;

    if (fLayerCount > 0) {
        QV_Layer* top = fLayers[fLayerCount - 1];
        const QV_Rect frame = top->Frame();
        if (frame.Contains(x, y)) {
            // Set before the call, so that code run by the handler already finds the capture in
            // place.
            fCaptureLayer = top;
            top->MouseDown(x - frame.left, y - frame.top, button, modifiers, message);
        } else {
            top->MouseDownOutside(x - frame.left, y - frame.top, button, modifiers, message);
            if (watch.Gone())
                return;
            // The layers below, from the top down; the popup that was told
            // may have closed meanwhile.
            for (int32_t i = fLayerCount - 1; i >= 0; --i) {
                QV_Layer* layer = fLayers[i];
                const QV_Rect below = layer->Frame();
                // The former top layer is only compared by address here, since it may no longer
                // exist.
                if (layer == top || !below.Contains(x, y))
                    continue;
                fCaptureLayer = layer;
                layer->MouseDown(x - below.left, y - below.top, button, modifiers, message);
                break;
            }
        }
        if (watch.Gone())
            return;
    }
    // Set after the handlers have run: during a press they still see the earlier state of the
    // button.
    SetButton(*this, button, true);
}

// The capturing layer hears the move first, wherever the pointer is; then the others hear it from
// the top down, as far as the first whose frame holds the pointer.
void QV_Wnd::MouseMoved(int32_t modifiers, QV_Message* message, int32_t x, int32_t y)
{
    fModifiers = modifiers;
    fCursor = nullptr;
    fMouseX = x;
    fMouseY = y;
    if (fLayerCount == 0)
        return;
    Watch watch(this);
    QV_Layer* capture = fCaptureLayer;
    if (capture) {
        const QV_Rect frame = capture->Frame();
        capture->MouseMoved(x - frame.left, y - frame.top, modifiers, message);
        if (watch.Gone())
            return;
    }
    for (int32_t i = fLayerCount - 1; i >= 0; --i) {
        // Handlers can close layers during the walk. If three layers shrink to one while index 2
        // is served, index 1 is skipped and index 0 still gets its turn.
        if (i >= fLayerCount)
            continue;
        QV_Layer* layer = fLayers[i];
        // It has been told already, and being skipped here its frame does not end the walk either.
        if (layer == capture)
            continue;
        // Copied before the call, because the layer may be gone when the frame is tested
        // afterwards.
        const QV_Rect frame = layer->Frame();
        layer->MouseMoved(x - frame.left, y - frame.top, modifiers, message);
        if (watch.Gone())
            return;
        if (frame.Contains(x, y))
            break;
    }
    // The capture layer may have left the window meanwhile.
    if (fCaptureLayer && fCaptureLayer->fCaptureView)
        fCursor = fCaptureLayer->fCaptureView->fCursor;
}

// Capture plays no part here: layers are told from the top down, including those the pointer
// misses, until one lies under it.
void QV_Wnd::MouseWheel(float distance, int32_t modifiers, QV_Message* message, int32_t x, int32_t y)
{
    fModifiers = modifiers;
    fCursor = nullptr;
    fMouseX = x;
    fMouseY = y;
    Watch watch(this);
    for (int32_t i = fLayerCount - 1; i >= 0; --i) {
        if (i >= fLayerCount)
            continue;
        QV_Layer* layer = fLayers[i];
        const QV_Rect frame = layer->Frame();
        layer->MouseWheel(distance, x - frame.left, y - frame.top, modifiers, message);
        if (watch.Gone())
            return;
        if (frame.Contains(x, y))
            break;
    }
}

void QV_Wnd::MouseUp(
    int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message, const PlatEventTime* when)
{
    fReleaseTime = when ? *when : PlatEventTimeNow();
    fMouseX = x;
    fMouseY = y;
    fModifiers = modifiers;
    // Cleared before the layer is told, so its handler sees the button as up.
    SetButton(*this, button, false);
    if (fLayerCount > 0) {
        // The layer that took the press also gets the release, even when the pointer has left its
        // frame.
        QV_Layer* layer = fCaptureLayer ? fCaptureLayer : fLayers[fLayerCount - 1];
        const QV_Rect frame = layer->Frame();
        Watch watch(this);
        layer->MouseUp(x - frame.left, y - frame.top, button, modifiers, message);
        if (watch.Gone())
            return;
    }
    fCaptureLayer = nullptr;
}

// Asked after the layers have handled the key, with the layer count from before, so that a drop in
// the count shows that the key closed something.
bool QV_Wnd::PassesKeyOn(int32_t key, int32_t modifiers, int32_t layersBefore) const
{
    if (fKind != kToolWindow || !fParent)
        return false;
    // A key that closed popups (a menu with its open submenus) was theirs.
    const bool closedPopup = fLayerCount < layersBefore;
    const bool focused = fLayerCount > 0 && fLayers[fLayerCount - 1]->fFocusWidget;
    const bool shortcut = (modifiers & (MODIFIER_CTRL | MODIFIER_ALT)) && !IsEditingShortcutKey(key);
    // With a focused widget in the top layer a plain letter stays here, while a Ctrl or Alt
    // combination that is no editing shortcut goes on to the parent.
    return !closedPopup && !(focused && !shortcut);
}

void QV_Wnd::KeyDown(int32_t key, int32_t modifiers)
{
    fModifiers = modifiers;
    if (fLayerCount == 0)
        return;
    const int32_t before = fLayerCount;
    Watch watch(this);
    fLayers[fLayerCount - 1]->KeyDown(key, modifiers);
    // The window must be known to exist before PassesKeyOn reads its members. The parent applies
    // the same rule, so a key can climb through several tool windows.
    if (!watch.Gone() && PassesKeyOn(key, modifiers, before))
        fParent->KeyDown(key, modifiers);
}

void QV_Wnd::KeyUp(int32_t key, int32_t modifiers)
{
    fModifiers = modifiers;
    if (fLayerCount == 0)
        return;
    const int32_t before = fLayerCount;
    Watch watch(this);
    fLayers[fLayerCount - 1]->KeyUp(key, modifiers);
    if (!watch.Gone() && PassesKeyOn(key, modifiers, before))
        fParent->KeyUp(key, modifiers);
}

void QV_Wnd::CharTyped(int32_t code, int32_t modifiers)
{
    const int32_t character = TranslateCharacter(code, modifiers);
    // Ctrl together with Alt counts as ordinary typing; only Alt alone goes through the filter
    // below.
    if (!(modifiers & MODIFIER_ALT) || (modifiers & MODIFIER_CTRL)) {
        KeyDown(character, modifiers);
        return;
    }
    if (const int32_t key = SystemCharacterCode(character))
        KeyDown(key, modifiers);
}

// Without a window the answer is built from the stopwatch's present ticks.
PlatEventTime QV_PressTime(const QV_Wnd* window)
{
    return window ? window->fClickTime : PlatEventTime { QV_StopwatchTicks(), 0, false };
}

PlatEventTime QV_ReleaseTime(const QV_Wnd* window)
{
    return window ? window->fReleaseTime : PlatEventTime { QV_StopwatchTicks(), 0, false };
}
