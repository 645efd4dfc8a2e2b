#include "plat_thread.h"
#include "plat_unblocking_output.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>

// On Linux the nice value is per thread when addressed by thread id. Raising
// it needs no privilege; a failure leaves the thread at normal priority.
void PlatLowerThisThreadPriority()
{
    const id_t tid = id_t(gettid());
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, tid);
    if (errno != 0)
        return;
    setpriority(PRIO_PROCESS, tid, std::min(nice + 5, 19));
}

bool PlatThread::Start(const char* name, std::function<void()> body, PlatThreadPriority priority)
{
    if (!body || fThread.joinable())
        return false;
    try {
        // The thread sets its own priority before the work starts, so there is no window in
        // which the starter must still find it.
        fThread = std::thread([label = std::string(name ? name : "thread"), body = std::move(body), priority] {
            if (priority == PlatThreadPriority::BelowNormal)
                PlatLowerThisThreadPriority();
            try {
                body();
            } catch (const std::exception& e) {
                PlatErrorLine("celvane: the %s thread stopped: %s\n", label.c_str(), e.what());
            } catch (...) {
                PlatErrorLine("celvane: the %s thread stopped\n", label.c_str());
            }
        });
    } catch (...) {
        return false;
    }
    return true;
}

void PlatThread::Join()
{
    if (!fThread.joinable())
        return;
    // A body that ends its own owner cannot wait for itself.
    if (fThread.get_id() == std::this_thread::get_id())
        fThread.detach();
    else
        fThread.join();
}

void PlatThread::Detach()
{
    if (fThread.joinable())
        fThread.detach();
}

bool PlatStartThread(PlatThreadEntry entry, void* arg, PlatThreadPriority priority)
{
    if (!entry)
        return false;
    PlatThread thread;
    if (!thread.Start("worker", [entry, arg] { entry(arg); }, priority))
        return false;
    thread.Detach();
    return true;
}
