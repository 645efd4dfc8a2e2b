#pragma once
#include <memory>
#include <thread>

#include "plat_thread.h"

// Makes the data written to a file so far durable on a thread of its own while the writer goes
// on. A large file written in one go otherwise leaves everything to its final sync, and the
// writer waits there for the whole file to reach the disk.
//
// The kernel reports a write-back error to one sync call on a file only once: the error a
// background sync met is kept here and handed to the writer by Stop, so that the file's final
// sync cannot pass over it.
class PlatBackgroundSync {
public:
    // Syncs through a duplicate of fd, so that a thread left to finish a sync never touches a
    // descriptor the writer has closed.
    explicit PlatBackgroundSync(int fd);
    // Stops as Stop(false) does.
    ~PlatBackgroundSync();
    PlatBackgroundSync(const PlatBackgroundSync&) = delete;
    PlatBackgroundSync& operator=(const PlatBackgroundSync&) = delete;

    // Whether the thread runs; without it Poke does nothing and the final sync does the work.
    bool Running() const { return fThread.Started(); }
    // Asks for a sync of what was written until now; a sync under way is followed by one more.
    void Poke();
    // For a file about to be committed (`finish`): waits for the sync under way and the one asked
    // for. For a file about to be discarded: returns at once, and a sync under way ends on its
    // own, since a slow disk must not hold up a cancelled export.
    // The error number of the first background sync that failed, or 0.
    int Stop(bool finish);

private:
    struct Shared;
    static void Run(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> fShared;
    PlatThread fThread;
};
