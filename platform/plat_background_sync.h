#pragma once
#include <condition_variable>
#include <mutex>
#include <thread>

// Makes the data written to a file so far durable on a thread of its own while the writer goes
// on. A large file written in one go otherwise leaves everything to its final sync, and the
// writer waits there for the whole file to reach the disk.
//
// The kernel reports a write-back error to one sync call on a file only once: the error a
// background sync met is kept here and handed to the writer by Stop, so that the file's final
// sync cannot pass over it.
class PlatBackgroundSync {
public:
    explicit PlatBackgroundSync(int fd);
    // Stops as Stop(false) does.
    ~PlatBackgroundSync();
    PlatBackgroundSync(const PlatBackgroundSync&) = delete;
    PlatBackgroundSync& operator=(const PlatBackgroundSync&) = delete;

    // Whether the thread runs; without it Poke does nothing and the final sync does the work.
    bool Running() const { return fThread.joinable(); }
    // Asks for a sync of what was written until now; a sync under way is followed by one more.
    void Poke();
    // Ends the thread after the sync under way, and after the one asked for when `finish` is
    // set (a file about to be committed); a file about to be discarded does not wait for it.
    // The error number of the first background sync that failed, or 0.
    int Stop(bool finish);

private:
    void Run();

    const int fFd;
    std::thread fThread;
    std::mutex fLock;
    std::condition_variable fWake;
    bool fPending = false;
    bool fStopping = false;
    bool fFinish = false;
    int fError = 0;
};
