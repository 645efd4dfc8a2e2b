// The X server's time of each press and release of a mouse button. SDL stamps its events when it
// reads them from the connection, and it reads them only when the program asks for the next
// event: behind a slow handler, presses made a moment apart come out with one stamp, long after
// they happened. The server stamped each when it happened, and SDL shows us the X event, just
// before it queues what it makes of it, to an event filter.
#include "plat_sdl_internal.h"
#include "plat_x11_internal.h"

// After the layer's own headers: Xlib's macros would clash with their names.
#include <SDL_syswm.h>

#include <deque>
#include <mutex>

namespace {

// An X button event that SDL is translating.
struct ServerButton {
    bool valid = false;
    bool down = false;
    uint8_t button = 0; // SDL's number for it
    uint32_t time = 0;
};

// SDL's event made of an X button event, and the server's time of that.
struct NotedButton {
    SDL_MouseButtonEvent event;
    uint32_t serverTime;
};

// Button events taken from the queue by other means than translation (presses taken while the
// program is busy) leave their notes behind; the oldest go.
constexpr size_t kMaxNoted = 64;

// The filter may run on any thread that pushes an event.
std::mutex gMutex;
ServerButton gTranslating;
std::deque<NotedButton> gNoted;
bool gNoting = false;

// X numbers the wheel's notches 4 to 7, and SDL makes no button of them.
uint8_t SdlButtonOf(unsigned int xButton)
{
    if (xButton <= 3)
        return static_cast<uint8_t>(xButton);
    return xButton >= 8 ? static_cast<uint8_t>(xButton - 8 + SDL_BUTTON_X1) : 0;
}

bool SameEvent(const SDL_MouseButtonEvent& a, const SDL_MouseButtonEvent& b)
{
    return a.type == b.type && a.timestamp == b.timestamp && a.windowID == b.windowID && a.which == b.which
        && a.button == b.button && a.x == b.x && a.y == b.y;
}

// Every X event SDL reads comes here first: a button event waits for SDL's translation, which
// SDL queues before it reads the next X event; any other ends the wait.
void NoteServerEvent(const SDL_SysWMmsg& message)
{
    gTranslating = {};
    if (message.subsystem != SDL_SYSWM_X11)
        return;
    const XEvent& event = message.msg.x11.event;
    if (event.type != ButtonPress && event.type != ButtonRelease)
        return;
    gTranslating.button = SdlButtonOf(event.xbutton.button);
    gTranslating.valid = gTranslating.button != 0;
    gTranslating.down = event.type == ButtonPress;
    // X times are milliseconds of 32 bits, whatever the width of the type.
    gTranslating.time = static_cast<uint32_t>(event.xbutton.time);
}

void NoteButton(const SDL_MouseButtonEvent& event)
{
    // Presses made up by SDL from touches, or by the program, have no X event.
    if (event.which == SDL_TOUCH_MOUSEID || event.which == kPlatSimulatedMouse || !gTranslating.valid)
        return;
    if (gTranslating.down != (event.type == SDL_MOUSEBUTTONDOWN) || gTranslating.button != event.button)
        return;
    gNoted.push_back({ event, gTranslating.time });
    gTranslating = {};
    if (gNoted.size() > kMaxNoted)
        gNoted.pop_front();
}

int FilterEvent(void*, SDL_Event* event)
{
    if (event->type == SDL_SYSWMEVENT) {
        std::lock_guard<std::mutex> lock(gMutex);
        if (event->syswm.msg)
            NoteServerEvent(*event->syswm.msg);
        // Noted; the queue need not carry it between the events the program reads.
        return 0;
    }
    if (event->type == SDL_MOUSEBUTTONDOWN || event->type == SDL_MOUSEBUTTONUP) {
        std::lock_guard<std::mutex> lock(gMutex);
        NoteButton(event->button);
    }
    return 1;
}

} // namespace

void X11StartNotingPressTimes()
{
    if (!X11InUse())
        return;
    // Setting the filter drops what is queued: called as video starts, before any window has
    // events.
    SDL_SetEventFilter(FilterEvent, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    std::lock_guard<std::mutex> lock(gMutex);
    gNoting = true;
}

void X11StopNotingPressTimes()
{
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (!gNoting)
            return;
        gNoting = false;
        gTranslating = {};
        gNoted.clear();
    }
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    SDL_SetEventFilter(nullptr, nullptr);
}

bool X11PressTime(const SDL_Event& button, uint32_t& serverTime)
{
    std::lock_guard<std::mutex> lock(gMutex);
    for (auto noted = gNoted.begin(); noted != gNoted.end(); ++noted) {
        if (!SameEvent(noted->event, button.button))
            continue;
        serverTime = noted->serverTime;
        // The queue keeps the order of button events: those noted before were taken otherwise.
        gNoted.erase(gNoted.begin(), noted + 1);
        return true;
    }
    return false;
}
