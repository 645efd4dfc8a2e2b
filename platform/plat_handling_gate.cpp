/*
 * Passes a flag for waiting input to an installed callback, and answers whether input waits, how
 * long ago it was noted and how many handlers run. The gate and the input time are atomics, so
 * threads can share them; the handler count is per thread, raised and lowered by nested scopes.
 * Waiting events are only peeked at, so they stay queued for their normal handling.
 */
#include "plat_handling_gate.h"

#include <atomic>

#include "plat_quit_signals.h"
#include "plat_sdl_internal.h"
#include "plat_time.h"

namespace {

std::atomic<PlatHandlingGate> gGate { nullptr };
std::atomic<uint32_t> gLastInput { PlatTickCount() };
thread_local int32_t tHandlersRunning = 0;

// A window's close box waits among the window events, which are mostly no input.
bool CloseWaiting()
{
    SDL_Event events[64];
    const int count = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < count; i++)
        if (events[i].window.event == SDL_WINDOWEVENT_CLOSE)
            return true;
    return false;
}

} // namespace

void PlatSetHandlingGate(PlatHandlingGate gate)
{
    gGate.store(gate);
}

void PlatPassHandlingGate(bool input)
{
    // One load serves both the test and the call, so clearing the gate meanwhile cannot make this
    // call null.
    if (const PlatHandlingGate gate = gGate.load())
        gate(input);
}

bool PlatInputWaiting(uint32_t quitSignals)
{
    if (PlatQuitSignalsCaught() != quitSignals)
        return true;
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        return false;
    SDL_PumpEvents();
    // Without an array SDL only counts matches; the range from key to wheel also spans text input.
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0
        || SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_MOUSEWHEEL) > 0
        || SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_DROPFILE, SDL_DROPCOMPLETE) > 0 || CloseWaiting();
}

bool PlatIsInput(PlatEventType type)
{
    switch (type) {
    case PlatEventType::Close:
    case PlatEventType::MouseMoved:
    case PlatEventType::MouseDown:
    case PlatEventType::MouseUp:
    case PlatEventType::MouseWheel:
    case PlatEventType::MouseLeft:
    case PlatEventType::KeyDown:
    case PlatEventType::KeyUp:
    case PlatEventType::Char:
    case PlatEventType::Text:
    case PlatEventType::FileDropped:
        return true;
    default:
        return false;
    }
}

uint32_t PlatMsSinceInput()
{
    // Unsigned subtraction survives a wrap of the counter: from 0xFFFFFFF0 to 0x10 gives 32.
    return PlatTickCount() - gLastInput.load(std::memory_order_relaxed);
}

void PlatNoteInput()
{
    gLastInput.store(PlatTickCount(), std::memory_order_relaxed);
}

int32_t PlatHandlersRunning()
{
    return tHandlersRunning;
}

PlatHandlerScope::PlatHandlerScope()
{
    tHandlersRunning++;
}

PlatHandlerScope::~PlatHandlerScope()
{
    tHandlersRunning--;
}
