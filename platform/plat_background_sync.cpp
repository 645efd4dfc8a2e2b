#include "plat_background_sync.h"

#include <cerrno>
#include <system_error>
#include <unistd.h>

PlatBackgroundSync::PlatBackgroundSync(int fd)
    : fFd(fd)
{
    try {
        fThread = std::thread(&PlatBackgroundSync::Run, this);
    } catch (const std::system_error&) {
        // No thread: the file's final sync does all the work, as without this class.
    }
}

PlatBackgroundSync::~PlatBackgroundSync()
{
    Stop(false);
}

void PlatBackgroundSync::Poke()
{
    if (!Running())
        return;
    std::lock_guard<std::mutex> guard(fLock);
    fPending = true;
    fWake.notify_one();
}

int PlatBackgroundSync::Stop(bool finish)
{
    if (Running()) {
        {
            std::lock_guard<std::mutex> guard(fLock);
            fStopping = true;
            fFinish = finish;
            fWake.notify_one();
        }
        fThread.join();
    }
    return fError;
}

void PlatBackgroundSync::Run()
{
    std::unique_lock<std::mutex> guard(fLock);
    for (;;) {
        fWake.wait(guard, [this] { return fPending || fStopping; });
        if (fStopping && !(fPending && fFinish))
            return;
        fPending = false;
        guard.unlock();
        int result = 0;
        do {
            result = fdatasync(fFd);
        } while (result != 0 && errno == EINTR);
        const int error = result != 0 ? errno : 0;
        guard.lock();
        if (error != 0 && fError == 0)
            fError = error;
    }
}
