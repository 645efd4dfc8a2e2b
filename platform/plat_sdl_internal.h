#pragma once
// Shared by the files of the video layer only; SDL stays inside this folder.
#include <SDL.h>

#include <vector>

#include "plat_window.h"

struct PlatWindow {
    SDL_Window* sdl = nullptr;
    uint32_t id = 0;
    PlatWindowHandler handler = nullptr;
    void* user = nullptr;
    bool destroying = false;
    PlatWindow* owner = nullptr;
    bool enabled = true;
    // Shown for a modal loop: input that reaches a disabled window is its.
    bool modal = false;
    // Asked for the keyboard before the system could give it (the window was not yet on the
    // screen); asked again once it shows, until it has it, the user clicks somewhere, or a
    // moment has passed (a window that never gets it must not keep taking it back).
    bool wantsKeyboard = false;
    uint32_t keyboardAskedAt = 0;
    // The pointer's last position over the window (client coordinates):
    // where dropped files land.
    int32_t pointerX = 0;
    int32_t pointerY = 0;
    // Presents copied while held (PlatWindowHoldPresents), waiting for their one push.
    int32_t presentHolds = 0;
    PlatRegion heldRegion;
    // Pushes to the screen so far, and the rectangles of the latest.
    uint64_t pushes = 0;
    std::vector<PlatRect> lastPush;
};

// The live window with that SDL window id, or null.
PlatWindow* PlatWindowFromSdlId(uint32_t id);
// Destroys every live window, in order of creation.
void PlatDestroyAllWindows();
// Every live window, in order of creation.
const std::vector<PlatWindow*>& PlatLiveWindows();

// The PlatKey of a key without a character of its own, or 0 (plat_keys.cpp); and back, or
// SDLK_UNKNOWN. Left and right Shift, Ctrl and Alt are one key each.
int32_t PlatKeyOfSdlKey(SDL_Keycode code);
SDL_Keycode PlatSdlKeyOf(int32_t key);

// The modal window in front of the disabled ones (the latest shown and enabled), or null.
PlatWindow* PlatModalInFront();
// Whether input to the window belongs to the modal window in front instead: the window is
// disabled, or it is of the family (the same outermost owner) of that modal window without being
// it or owned by it.
bool PlatWindowClosedToInput(PlatWindow* window);
// Follows a window event of SDL for the keyboard a window asked for.
void PlatFollowKeyboardRequest(const SDL_WindowEvent& event);
// A press of a mouse button: the user chooses where the keyboard goes, and no window asks again.
void PlatForgetKeyboardRequests();

// Pushes what the window's held presents copied so far (PlatWindowHoldPresents), still holding;
// for every live window before the pump waits, so that a loop run while presents are held (a
// modal one) never leaves its window stale.
void PlatShowHeld(PlatWindow* window);
void PlatShowAllHeld();

// Hands the event to the window's handler, when it has one.
void PlatDeliver(PlatWindow* window, const PlatEvent& event);

// The pump's timers of a window that is going.
void PlatDropTimers(uint32_t windowId);
// The user event type of wake-ups, registered when video starts.
uint32_t PlatWakeUpEventType();
void PlatRegisterWakeUpEvent();

// Frees the video layer's part of every cursor before it stops; the cursor
// objects stay and show nothing any more.
void PlatReleaseSystemCursors();

// Mouse events queued by PlatSimulate* carry this device id; their modifiers
// wait here, in queue order, as SDL's mouse events have no room for them.
constexpr uint32_t kPlatSimulatedMouse = 0xC31A0001u;
void PlatPushSimulatedModifiers(int32_t modifiers);
// The modifiers of the oldest simulated mouse event not yet translated.
int32_t PlatPopSimulatedModifiers();
void PlatClearSimulatedModifiers();
