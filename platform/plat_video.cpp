#include "plat_video.h"

#include "plat_sdl_internal.h"
#include "plat_tablet.h"
#include "plat_x11_internal.h"

#include <cstdlib>
#include <cstring>

// After the layer's own headers: Xlib's macros would clash with their names.
#include <X11/Xlib.h>

namespace {

bool gVideoRunning = false;
std::string gVideoError;

// Why no window can be opened, in words that tell a person what to look at.
std::string NoVideoReason()
{
    const char* driver = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (!driver || std::strcmp(driver, "x11") != 0)
        return SDL_GetError();
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return "no X display is set: DISPLAY is empty";
    return std::string("the X display \"") + display + "\" cannot be reached";
}

} // namespace

bool PlatVideoStart()
{
    if (gVideoRunning)
        return true;
    // Interrupts end the process as usual instead of arriving as quit events
    // that nothing here asks for.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The press that activates a window is a press like any other.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Closing the last window is the application's business.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // The layer speaks X11 itself (focus, clipboard, tablet, window state): without a display the
    // program must say so and end, not run on a driver that draws nowhere and quits on nothing.
    // A driver named in the environment (tests without a display) still wins over this.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // Window surfaces are plain memory copied to the window: no OpenGL
    // driver is loaded for them.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The clipboard and the tablet speak to the X server from threads of
    // their own; Xlib must know before the first connection is made.
    XInitThreads();
    X11FilterErrors();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        gVideoError = NoVideoReason();
        return false;
    }
    PlatRegisterWakeUpEvent();
    X11StartNotingPressTimes();
    gVideoError.clear();
    gVideoRunning = true;
    return true;
}

void PlatVideoStop()
{
    if (!gVideoRunning)
        return;
    PlatDestroyAllWindows();
    PlatTabletClose();
    X11StopClipboardServer();
    PlatReleaseSystemCursors();
    PlatClearSimulatedModifiers();
    X11StopNotingPressTimes();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    gVideoRunning = false;
}

bool PlatVideoRunning()
{
    return gVideoRunning;
}

std::string PlatVideoError()
{
    return gVideoError;
}

int32_t PlatScreenBitsPerPixel()
{
    SDL_DisplayMode mode;
    if (!gVideoRunning || SDL_GetCurrentDisplayMode(0, &mode) != 0)
        return 32;
    return static_cast<int32_t>(SDL_BITSPERPIXEL(mode.format));
}

bool PlatScreenRect(PlatRect& rect)
{
    SDL_Rect bounds;
    if (!gVideoRunning || SDL_GetDisplayBounds(0, &bounds) != 0)
        return false;
    rect = { bounds.x, bounds.y, bounds.x + bounds.w - 1, bounds.y + bounds.h - 1 };
    return true;
}

bool PlatUsableScreenRect(PlatRect& rect)
{
    SDL_Rect bounds;
    if (!gVideoRunning || SDL_GetDisplayUsableBounds(0, &bounds) != 0)
        return false;
    rect = { bounds.x, bounds.y, bounds.x + bounds.w - 1, bounds.y + bounds.h - 1 };
    return true;
}
