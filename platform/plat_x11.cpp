#include "plat_sdl_internal.h"
#include "plat_x11_internal.h"
#include "plat_video.h"

// After the layer's own headers: Xlib's macros would clash with their names.
#include <SDL_syswm.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace {

std::mutex gConnectionsMutex;
std::vector<Display*> gPrivateConnections;
// Xlib's own handler once the filter is installed (Xlib answers its default for none).
XErrorHandler gPreviousHandler = nullptr;

std::atomic<void (*)()> gDisplayLostHandler { nullptr };
std::atomic<bool> gDisplayLost { false };

// Xlib ends the process once this returns, and the connection can serve nothing more: what the
// program keeps, it keeps now, with no window to ask in.
int DisplayLost(Display*)
{
    // A second loss (another connection, or the handler's own work reaching the display) ends
    // at once: the first is keeping what can be kept.
    if (gDisplayLost.exchange(true))
        _exit(1);
    // Keeping the work must not hang the process for good (a lock held by the thread that was
    // cut off): the alarm's default action ends it.
    alarm(10);
    if (void (*handler)() = gDisplayLostHandler.load())
        handler();
    _exit(1);
}

int FilterErrors(Display* display, XErrorEvent* error)
{
    {
        std::lock_guard<std::mutex> lock(gConnectionsMutex);
        if (std::find(gPrivateConnections.begin(), gPrivateConnections.end(), display)
            != gPrivateConnections.end())
            return 0;
    }
    // A request about a window that is gone: an event sent to a window that closed meanwhile
    // (SDL wakes the waiting event loop by sending one to a window of ours), or the input
    // extension's selection on a window destroyed from outside (a window killer, a crashing
    // compositor). The window is simply gone; Xlib's default handler would end the program,
    // and its unsaved work with it.
    if (error->error_code == BadWindow || error->error_code == BadDrawable)
        return 0;
    // The keyboard asked for a window that is not on the screen at that moment (minimised, or
    // being brought back from the task bar while the window manager has not yet mapped it):
    // the request is only refused, and it is asked again once the window shows.
    if (error->error_code == BadMatch && error->request_code == X_SetInputFocus)
        return 0;
    return gPreviousHandler ? gPreviousHandler(display, error) : 0;
}

} // namespace

void X11FilterErrors()
{
    // Once only: SDL's video keeps the handler it finds as the one its own passes errors on
    // to, and puts it back when it stops. Installed under SDL, the filter stays in force for
    // as long as SDL's connections live, their closing included, where the errors of events
    // sent late arrive; installed over SDL's, it would hear its own errors back.
    std::lock_guard<std::mutex> lock(gConnectionsMutex);
    if (!gPreviousHandler) {
        gPreviousHandler = XSetErrorHandler(FilterErrors);
        XSetIOErrorHandler(DisplayLost);
    }
}

void PlatSetDisplayLostHandler(void (*handler)())
{
    gDisplayLostHandler.store(handler);
}

bool X11InUse()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "x11") == 0;
}

namespace {

// SDL's X11 facts of the window; false where it has none.
bool WindowInfo(PlatWindow* window, SDL_SysWMinfo& info)
{
    if (!window || !X11InUse())
        return false;
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(window->sdl, &info) && info.subsystem == SDL_SYSWM_X11;
}

} // namespace

Display* X11DisplayOfWindow(PlatWindow* window)
{
    SDL_SysWMinfo info;
    return WindowInfo(window, info) ? info.info.x11.display : nullptr;
}

bool X11WindowGone(PlatWindow* window)
{
    SDL_SysWMinfo info;
    if (!WindowInfo(window, info))
        return false;
    // The request fails with BadWindow, which the filter lets pass, when the window is gone.
    XWindowAttributes attributes;
    return XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0;
}

bool X11LetGoOfGoneWindow(PlatWindow* window)
{
    if (!X11WindowGone(window))
        return false;
    SDL_SysWMinfo info;
    if (!WindowInfo(window, info))
        return false;
    XEvent unmapped {};
    unmapped.xunmap.type = UnmapNotify;
    unmapped.xunmap.display = info.info.x11.display;
    unmapped.xunmap.event = info.info.x11.window;
    unmapped.xunmap.window = info.info.x11.window;
    XPutBackEvent(info.info.x11.display, &unmapped);
    return true;
}

bool X11WindowIconic(PlatWindow* window)
{
    SDL_SysWMinfo info;
    if (!WindowInfo(window, info))
        return false;
    Display* display = info.info.x11.display;
    const Atom state = XInternAtom(display, "WM_STATE", True);
    if (state == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(display, info.info.x11.window, state, 0, 2, False, state, &type, &format,
                          &items, &after, &data)
            == Success
        && data && format == 32 && items >= 1;
    const bool iconic = read && reinterpret_cast<const long*>(data)[0] == IconicState;
    if (data)
        XFree(data);
    return iconic;
}

bool X11RaiseWindow(PlatWindow* window)
{
    if (!window || !X11InUse())
        return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window->sdl, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    XRaiseWindow(info.info.x11.display, info.info.x11.window);
    XFlush(info.info.x11.display);
    return true;
}

Display* X11OpenPrivateConnection()
{
    if (!X11InUse())
        return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    std::lock_guard<std::mutex> lock(gConnectionsMutex);
    gPrivateConnections.push_back(display);
    return display;
}

void X11ClosePrivateConnection(Display* display)
{
    if (!display)
        return;
    XCloseDisplay(display);
    std::lock_guard<std::mutex> lock(gConnectionsMutex);
    std::erase(gPrivateConnections, display);
}
