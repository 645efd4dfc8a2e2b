/*
 * Runs fdatasync on a duplicated descriptor in a separate thread, steered by flags under one
 * mutex. Poke sets pending, Stop sets stopping and finish, and Run sleeps on the condition
 * variable until there is something to do. Object and thread each hold the shared state, and the
 * last one to let go closes the descriptor.
 */
#include "plat_background_sync.h"

#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <system_error>
#include <unistd.h>

// What the thread and the writer share; the thread keeps it alive while it finishes a sync the
// writer no longer waits for.
struct PlatBackgroundSync::Shared {
    int fd = -1;
    std::mutex lock;
    std::condition_variable wake;
    bool pending = false;
    bool stopping = false;
    bool finish = false;
    int error = 0;

    ~Shared()
    {
        if (fd >= 0)
            close(fd);
    }
};

PlatBackgroundSync::PlatBackgroundSync(int fd)
    : fShared(std::make_shared<Shared>())
{
    fShared->fd = fd >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    if (fShared->fd < 0)
        return;
    // Without a thread the file's final sync does all the work, as without this class.
    fThread.Start("background sync", [shared = fShared] { Run(shared); });
}

PlatBackgroundSync::~PlatBackgroundSync()
{
    Stop(false);
}

void PlatBackgroundSync::Poke()
{
    if (!Running())
        return;
    std::lock_guard<std::mutex> guard(fShared->lock);
    // A flag, not a count: several calls during one sync lead to a single further sync.
    fShared->pending = true;
    fShared->wake.notify_one();
}

int PlatBackgroundSync::Stop(bool finish)
{
    if (Running()) {
        {
            std::lock_guard<std::mutex> guard(fShared->lock);
            fShared->stopping = true;
            fShared->finish = finish;
            fShared->wake.notify_one();
        }
        if (finish)
            fThread.Join();
        else
            fThread.Detach();
    }
    // A detached thread may still be recording its error, hence the lock; the answer then covers
    // only the syncs that have ended by now.
    std::lock_guard<std::mutex> guard(fShared->lock);
    return fShared->error;
}

void PlatBackgroundSync::Run(std::shared_ptr<Shared> shared)
{
    Shared& s = *shared;
    std::unique_lock<std::mutex> guard(s.lock);
    for (;;) {
        s.wake.wait(guard, [&s] { return s.pending || s.stopping; });
        // A sync still pending at the stop is done only with finish set: Poke then Stop(true)
        // syncs once more, Poke then Stop(false) may drop it.
        if (s.stopping && !(s.pending && s.finish))
            return;
        // Cleared before the sync, which runs unlocked, so a Poke arriving meanwhile sets it again
        // and gets another round.
        s.pending = false;
        guard.unlock();
        int result = 0;
        do {
            result = fdatasync(s.fd);
        } while (result != 0 && errno == EINTR);
        const int error = result != 0 ? errno : 0;
        guard.lock();
        if (error != 0 && s.error == 0)
            s.error = error;
    }
}
