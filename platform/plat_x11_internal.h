#pragma once
// Shared by the files of the layer that speak to the X server directly:
// beeps, the clipboard's image and the pen tablet. SDL keeps its own
// connection; the clipboard and the tablet open private ones, served by
// threads of their own, so that nothing here depends on how SDL reads its
// events. Every function degrades to nothing where no X server is in use
// (another video driver, no display).
#include <cstdint>
#include <vector>

// Xlib's own declaration, so that this header brings in none of Xlib's
// macros (they clash with names of ours such as Expose).
typedef struct _XDisplay Display;
struct PlatWindow;
union SDL_Event;

// True when the video layer runs on X11.
bool X11InUse();
// Keeps X errors that mean no harm from ending the program (an event sent to a
// window that has just closed); called before video starts, so that SDL's
// handlers pass those errors on to it.
void X11FilterErrors();
// Notes the server's time of every press and release of a mouse button, for the button event SDL
// makes of it (SDL stamps its events when it reads them, which a busy program makes late). Started
// once video runs, stopped before it stops.
void X11StartNotingPressTimes();
void X11StopNotingPressTimes();
// The server's time of the X event that SDL made this button event of; false when none was noted
// (another video driver, a press the program made itself).
bool X11PressTime(const SDL_Event& button, uint32_t& serverTime);
// True when the window's X window no longer exists (destroyed by another client).
bool X11WindowGone(PlatWindow* window);
// Before the library lets go of a window another client destroyed: it withdraws a window it
// believes shown and waits for the server to say it was unmapped, which for a window no longer
// there never comes. The word is put in front of the queue; true when the window was gone.
bool X11LetGoOfGoneWindow(PlatWindow* window);
// The window manager keeps the window iconified (its WM_STATE says so): put away by the user, not
// withdrawn. False without X11.
bool X11WindowIconic(PlatWindow* window);
// SDL's connection of the window, or null.
Display* X11DisplayOfWindow(PlatWindow* window);
// Restacks the window above its siblings (a window manager sees a request to restack it);
// false where no X server is in use.
bool X11RaiseWindow(PlatWindow* window);
// A connection of our own to the server SDL uses. X errors on it are ignored
// (a requestor that vanished mid-transfer must not end the program). Null
// when none can be made.
Display* X11OpenPrivateConnection();
void X11ClosePrivateConnection(Display* display);

// Makes a window of a private connection the owner of the clipboard, serving
// the bytes as "image/png" (large ones in increments) until another program
// takes the clipboard. False where that is impossible.
bool X11OfferClipboardPng(std::vector<uint8_t> png);
// True while the clipboard's image is ours.
bool X11OwnsClipboardPng();
// Stops serving and closes the connection; called when video stops.
void X11StopClipboardServer();
