#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Work done in a copy of this process taken at the moment it starts. The copy's memory stands as
// it was then, whatever the program does meanwhile, so a large document can be written from it at
// leisure while the window goes on answering; taking the copy costs the caller about what the
// system needs to share the memory's pages (milliseconds for hundreds of megabytes), not the work.
//
// Only the starting thread goes on in the copy. The work must therefore not wait for another
// thread, nor for a lock another thread may have held at the moment the copy was taken, and must
// not touch the display. It runs with every signal at its default, with nothing open but the
// null device for its standard files and what it opens itself, at a low priority, and it ends
// without the program's own ending (no settings written, no files flushed but its own).
//
// A copy that ends some other way than by its work's answer (killed, crashed, stuck asleep with
// no progress, out of memory) is "lost": its owner does the work another way.
class PlatForkedWork {
public:
    enum class State {
        // Nothing was started, or its end was taken already.
        kNone,
        kRunning,
        // The work answered true.
        kSucceeded,
        // The work answered false; the reason is its own.
        kFailed,
        // The copy ended without the work's answer (killed, stuck, out of time); the reason says how.
        kLost,
        // The work ended by a fault of its own (a crash signal): done again in the owner, it would
        // end the owner the same way.
        kCrashed,
    };

    PlatForkedWork() = default;
    // Stops a copy still running.
    ~PlatForkedWork();
    PlatForkedWork(const PlatForkedWork&) = delete;
    PlatForkedWork& operator=(const PlatForkedWork&) = delete;

    // Takes the copy and starts the work in it; the work sets its reason when it answers false.
    // False, with the system's reason in `problem`, when no copy could be taken (the work then
    // never runs); false too while an earlier copy runs.
    bool Start(const std::function<bool(std::string& reason)>& work, std::string& problem);
    // How the copy stands; with `wait`, waits for its end. An ended copy is collected by the
    // call that first sees its end, which gets its state and reason; later calls answer kNone.
    State Look(std::string& reason, bool wait);
    bool Running() const { return fChild > 0; }
    // The copy's process number while it runs; 0 when none runs.
    int64_t Process() const { return fChild > 0 ? fChild : 0; }
    // Kills a copy still running and collects it; its work's files are left as they stand.
    void Stop();

private:
    // Whether the copy has been asleep, its processor time standing still, for long enough to
    // call it stuck (a lock it waits for that nobody in it will give up).
    bool Stuck();

    int64_t fChild = 0;
    int fReply = -1;
    // The copy's processor time when last looked at, and since when it has stood still.
    int64_t fTicks = -1;
    double fStillSince = 0;
};
