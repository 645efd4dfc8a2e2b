#pragma once
#include <cstdint>
#include <string>

#include "plat_region.h"

// The video layer: windows, input and the event queue. Started once by the
// toolkit on the interface thread, which is the only thread that may use it
// (other threads only post wake-ups, plat_pump.h).

// True when running (also when it was running already). On failure the
// reason is in PlatVideoError and no window can be made.
bool PlatVideoStart();
// Destroys every window still open (each gets its Destroy event) and stops.
void PlatVideoStop();
bool PlatVideoRunning();
std::string PlatVideoError();

// When the connection to the display is lost (the server ended, or another client cut the
// program off, as a window killer does), no window can be shown or asked in again: the handler
// is called once, on the thread that found the loss, to keep what it can without a display, and
// the process then ends with status 1. A handler that has not returned 10 s later is cut off.
// Null removes it.
void PlatSetDisplayLostHandler(void (*handler)());

// Bits per pixel of the first display; 32 while the video layer is not running.
int32_t PlatScreenBitsPerPixel();
// The whole first display and its part that windows may use (without panels
// and docks). False, leaving the output alone, when they cannot be had.
bool PlatScreenRect(PlatRect& rect);
bool PlatUsableScreenRect(PlatRect& rect);
