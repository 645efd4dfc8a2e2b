/*
 * Blocks SIGPIPE on the calling thread, then drains any newly pending one before restoring the old
 * mask, so construction and destruction belong on one thread.
 */
#include "plat_pipe_signal.h"

#include <cerrno>
#include <pthread.h>
#include <time.h>

PlatPipeSignalHeld::PlatPipeSignalHeld()
{
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    fWasPending = sigismember(&pending, SIGPIPE) == 1;
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &fOld);
}

PlatPipeSignalHeld::~PlatPipeSignalHeld()
{
    const int saved = errno;
    // A SIGPIPE already pending at construction is not ours to take.
    if (!fWasPending) {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        const timespec none = { 0, 0 };
        while (sigtimedwait(&pipe, nullptr, &none) < 0 && errno == EINTR) { }
    }
    // Restored only after the drain, since unblocking a pending SIGPIPE would deliver it.
    pthread_sigmask(SIG_SETMASK, &fOld, nullptr);
    errno = saved;
}
