#pragma once
#include <csignal>

// While one lives on a thread, a write there to a pipe whose reader has gone fails with EPIPE
// instead of ending the whole program with SIGPIPE; a SIGPIPE the writes raised is taken when it
// ends. Nothing may jump past its end (a Lua error): the mask would stay.
class PlatPipeSignalHeld {
public:
    PlatPipeSignalHeld();
    ~PlatPipeSignalHeld();
    PlatPipeSignalHeld(const PlatPipeSignalHeld&) = delete;
    PlatPipeSignalHeld& operator=(const PlatPipeSignalHeld&) = delete;

private:
    sigset_t fOld;
    bool fWasPending = false;
};
