#pragma once

#include <cstdint>

#include "qv_string.h"

class GenericProgress;
class QV_Wnd;

// Long work on the interface thread that may end at once or take seconds (opening or saving a
// document): the progress pane comes over the owner only once the work has run for the delay,
// so a quick one shows nothing, and a window not on the screen yet is shown for it. From then
// on the pane is driven as a loop drives it (GenericProgressUpdate): only repaints and timers
// are let through, never input. The pane goes with this.
class DelayedProgress {
public:
    static constexpr uint32_t kDelayMs = 500;

    DelayedProgress(QV_Wnd* owner, const char* message, uint32_t delayMs = kDelayMs);
    ~DelayedProgress();
    DelayedProgress(const DelayedProgress&) = delete;
    DelayedProgress& operator=(const DelayedProgress&) = delete;

    // How far the work came, 0 to 1. Cheap enough to call thousands of times a second: the
    // clock decides whether anything is done.
    void Report(float fraction);
    // The pane is on the window.
    bool Shown() const { return fPane != nullptr; }
    // Work of more than one pass says which one is under way, from now on and on the pane once it
    // comes; the delay runs on from the start of the first.
    void SetMessage(const char* message);

private:
    QV_Wnd* fOwner;
    QV_String fMessage;
    uint32_t fDelayMs;
    uint32_t fStart;
    uint32_t fLastStep = 0;
    GenericProgress* fPane = nullptr;
};
