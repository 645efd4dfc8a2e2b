#pragma once

enum class PlatThreadPriority {
    Normal,
    BelowNormal, // nice +5 on the thread, best effort
};

using PlatThreadEntry = void (*)(void* arg);

// Starts a detached thread that runs entry(arg) at the given priority and
// then ends. False when no thread could be started (entry never runs).
bool PlatStartThread(PlatThreadEntry entry, void* arg, PlatThreadPriority priority);

// Lowers the calling thread one step (nice +5) below where it runs, best effort: a thread that
// must give way to another of its process when processors are short.
void PlatLowerThisThreadPriority();
