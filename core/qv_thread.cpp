#include "qv_thread.h"

#include <memory>
#include <new>

void ThreadStart(void* record)
{
    // Freed also when the callback ends by a throw, which the thread's start catches.
    const std::unique_ptr<QV_ThreadRecord> start(static_cast<QV_ThreadRecord*>(record));
    start->callback(start->userData);
}

bool StartWorkerThread(QV_ThreadCallback callback, void* userData, PlatThreadPriority priority)
{
    if (!callback)
        return false;
    QV_ThreadRecord* record = new (std::nothrow) QV_ThreadRecord { callback, userData };
    if (!record)
        return false;
    if (!PlatStartThread(ThreadStart, record, priority)) {
        delete record;
        return false;
    }
    return true;
}
