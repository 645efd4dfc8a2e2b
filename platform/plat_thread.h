#pragma once
#include <functional>
#include <thread>

enum class PlatThreadPriority {
    Normal,
    BelowNormal, // nice +5 on the thread, best effort
};

// The one way the program starts a thread of its own (docs/architecture.md). The thread runs its
// body at the priority asked; a throw out of the body ends the body, never the program: it is
// said on the standard error with the thread's name, and the thread ends as if the body had
// returned (an owner that waits for a result sees none). The owner keeps the object and joins
// it before what the body touches goes; destroyed unjoined, it joins.
class PlatThread {
public:
    PlatThread() = default;
    ~PlatThread() { Join(); }
    PlatThread(const PlatThread&) = delete;
    PlatThread& operator=(const PlatThread&) = delete;

    // False when no thread could be started (the body never runs) or one runs already.
    bool Start(const char* name, std::function<void()> body, PlatThreadPriority priority = PlatThreadPriority::Normal);
    bool Started() const { return fThread.joinable(); }
    // Waits for the body to end; at once when none runs.
    void Join();
    // Lets the thread end on its own: for bodies that end by themselves and touch nothing their
    // starter owns (the render worker's launch, the quit waker and watchdog, the pool's servers).
    void Detach();

private:
    std::thread fThread;
};

using PlatThreadEntry = void (*)(void* arg);

// Starts a detached thread that runs entry(arg) at the given priority and
// then ends. False when no thread could be started (entry never runs).
bool PlatStartThread(PlatThreadEntry entry, void* arg, PlatThreadPriority priority);

// Lowers the calling thread one step (nice +5) below where it runs, best effort: a thread that
// must give way to another of its process when processors are short.
void PlatLowerThisThreadPriority();
