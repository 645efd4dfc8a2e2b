#pragma once

#include <cstdint>

// Time a thread spends in modal loops belongs to the user who answers them, not to the code
// that opened them: the script host leaves it out of a script's time budget.
// Nanoseconds this thread has spent in modal loops so far.
int64_t QV_ModalWaitNanos();

// Adds its own lifetime to the thread's modal wait time.
class QV_ModalWaitScope {
public:
    QV_ModalWaitScope();
    ~QV_ModalWaitScope();
    QV_ModalWaitScope(const QV_ModalWaitScope&) = delete;
    QV_ModalWaitScope& operator=(const QV_ModalWaitScope&) = delete;

private:
    int64_t fStart;
};
