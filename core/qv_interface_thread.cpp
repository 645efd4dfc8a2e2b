/*
 * Keeps one thread's id behind a lock and compares callers with it; a later claim replaces the
 * earlier.
 */
#include "qv_interface_thread.h"

#include <mutex>
#include <thread>

namespace {

std::mutex gLock;
std::thread::id gInterfaceThread;
bool gClaimed = false;

} // namespace

void ClaimInterfaceThread()
{
    std::lock_guard<std::mutex> guard(gLock);
    gInterfaceThread = std::this_thread::get_id();
    gClaimed = true;
}

bool OnInterfaceThread()
{
    std::lock_guard<std::mutex> guard(gLock);
    // Tested and set under one lock, so two threads asking first cannot both get true.
    if (!gClaimed) {
        gInterfaceThread = std::this_thread::get_id();
        gClaimed = true;
    }
    return gInterfaceThread == std::this_thread::get_id();
}
