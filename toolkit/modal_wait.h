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

// The same for the program's own long work that a script asked for through a binding (an import
// that runs Ghostscript over a drawing): that work answers to limits of its own, and to a quit
// signal, and is no more the script's time than the user's answer to a dialog is. Counted with
// the modal waits, so that one inside the other counts once.
class QV_ProgramWorkScope {
public:
    QV_ProgramWorkScope();
    ~QV_ProgramWorkScope();
    QV_ProgramWorkScope(const QV_ProgramWorkScope&) = delete;
    QV_ProgramWorkScope& operator=(const QV_ProgramWorkScope&) = delete;

private:
    QV_ModalWaitScope fWait;
};
