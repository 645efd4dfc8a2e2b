/*
 * Adds up, for each thread, the time spent inside wait scopes, measured with a steady clock so
 * that changes to the system time do not distort it.
 */
#include "modal_wait.h"

#include <chrono>

namespace {

thread_local int64_t tModalWait = 0;
// Nested loops count once: only the outermost scope adds its time.
thread_local int32_t tModalDepth = 0;

int64_t NowNanos()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// A scope still open is not counted until it ends.
int64_t QV_ModalWaitNanos()
{
    return tModalWait;
}

QV_ModalWaitScope::QV_ModalWaitScope()
    : fStart(NowNanos())
{
    tModalDepth++;
}

QV_ModalWaitScope::~QV_ModalWaitScope()
{
    if (--tModalDepth == 0)
        tModalWait += NowNanos() - fStart;
}

QV_ProgramWorkScope::QV_ProgramWorkScope() = default;

QV_ProgramWorkScope::~QV_ProgramWorkScope() = default;
