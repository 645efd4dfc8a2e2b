#include "plat_kept_orphans.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// How long an ending waits for what it killed to be gone.
constexpr int64_t kEndingMs = 2000;
// How often the watch looks for what escaped while keepers run.
constexpr int kWatchMs = 10;

std::mutex gLock;
// The keepers forked and not yet collected: children of the program that carry the mark.
std::set<pid_t> gKeepers;
// Keepers nobody waits for.
std::set<pid_t> gReleased;
// What was killed and is still to be collected.
std::set<pid_t> gEnding;
bool gWatching = false;
bool gLimitRead = false;
// The program is the reaper of its descendants' orphans only while keepers run: at other times an
// orphan of a program it started for itself (a browser xdg-open left) goes to the system's reaper,
// which collects it when it ends.
bool gReaper = false;
// The program's own hard limit of file locks, which its keepers lower by one: a limit the kernel
// no longer enforces, and whose hard value an unprivileged process can lower but never raise.
rlim_t gOwnLocks = RLIM_INFINITY;
// What the keepers lower it to; read in a fork, so set before the first keeper is forked.
rlim_t gKeptLocks = RLIM_INFINITY;

void PauseMs(int ms)
{
    const timespec pause = { 0, long(ms) * 1000000 };
    nanosleep(&pause, nullptr);
}

int64_t NowMs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The hard limit of file locks of the process, from the file every user may read (a setuid
// program's too); the program's own when it cannot be read.
rlim_t HardLocksOf(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/limits", int(pid));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return gOwnLocks;
    char text[4096];
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0)
        return gOwnLocks;
    text[got] = '\0';
    const char* line = std::strstr(text, "Max file locks");
    if (!line)
        return gOwnLocks;
    // The name, the soft limit, then the hard one.
    const char* at = line + std::strlen("Max file locks");
    while (*at == ' ')
        at++;
    while (*at && *at != ' ')
        at++;
    while (*at == ' ')
        at++;
    if (std::strncmp(at, "unlimited", 9) == 0)
        return RLIM_INFINITY;
    return rlim_t(std::strtoull(at, nullptr, 10));
}

// Whether the process is stopped (or held by a tracer): a keeper stopped keeps no deadline.
bool Stopped(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[512];
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0)
        return false;
    text[got] = '\0';
    // The state follows the name, which may hold any character but ends at the last parenthesis.
    const char* end = std::strrchr(text, ')');
    return end && end[1] == ' ' && (end[2] == 'T' || end[2] == 't');
}

bool Marked(pid_t pid)
{
    return gKeptLocks != RLIM_INFINITY && HardLocksOf(pid) < gOwnLocks;
}

// The program's children: each thread has its own, and what comes back to the program as its
// reaper is the child of one of them.
std::vector<pid_t> Children()
{
    std::vector<pid_t> children;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return children;
    while (const dirent* task = readdir(tasks)) {
        if (task->d_name[0] < '0' || task->d_name[0] > '9')
            continue;
        char path[300];
        std::snprintf(path, sizeof path, "/proc/self/task/%s/children", task->d_name);
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char text[4096];
        long pid = 0;
        bool inNumber = false;
        for (;;) {
            const ssize_t got = read(fd, text, sizeof text);
            if (got <= 0)
                break;
            for (ssize_t i = 0; i < got; i++) {
                if (text[i] >= '0' && text[i] <= '9') {
                    pid = pid * 10 + (text[i] - '0');
                    inNumber = true;
                } else if (inNumber) {
                    children.push_back(pid_t(pid));
                    pid = 0;
                    inNumber = false;
                }
            }
        }
        if (inNumber)
            children.push_back(pid_t(pid));
        close(fd);
    }
    closedir(tasks);
    return children;
}

// One look, under the lock: kills what carries the mark and is no keeper, and a keeper that was
// stopped (by its own command, say), which would let all it holds outlive its deadline; collects
// what ended. Whether anything escaped is still to be collected. A killed process's own children
// come back to the program in turn and are found by the next look.
bool EndEscapedOnce()
{
    for (pid_t child : Children()) {
        if (gKeepers.count(child)) {
            if (Stopped(child))
                kill(child, SIGKILL);
            continue;
        }
        if (gEnding.count(child) || !Marked(child))
            continue;
        kill(child, SIGKILL);
        gEnding.insert(child);
    }
    for (auto it = gEnding.begin(); it != gEnding.end();) {
        int status = 0;
        const pid_t done = waitpid(*it, &status, WNOHANG);
        if (done == *it || (done < 0 && errno == ECHILD))
            it = gEnding.erase(it);
        else
            ++it;
    }
    for (auto it = gReleased.begin(); it != gReleased.end();) {
        int status = 0;
        const pid_t done = waitpid(*it, &status, WNOHANG);
        if (done == *it || (done < 0 && errno == ECHILD)) {
            gKeepers.erase(*it);
            it = gReleased.erase(it);
        } else {
            ++it;
        }
    }
    return !gEnding.empty();
}

// While keepers run, what escapes one is ended within a few milliseconds, even while the caller
// waits in a read from the program's pipe that only those escaped hold open.
void Watch()
{
    for (;;) {
        PauseMs(kWatchMs);
        std::lock_guard<std::mutex> guard(gLock);
        const bool ending = EndEscapedOnce();
        if (!ending && gKeepers.empty()) {
            gWatching = false;
            if (gReaper)
                gReaper = prctl(PR_SET_CHILD_SUBREAPER, 0) != 0;
            return;
        }
    }
}

} // namespace

pid_t PlatForkKeeper()
{
    gLock.lock();
    if (!gLimitRead) {
        rlimit own {};
        if (getrlimit(RLIMIT_LOCKS, &own) == 0 && own.rlim_max > 0) {
            gOwnLocks = own.rlim_max;
            gKeptLocks = own.rlim_max - 1;
        }
        gLimitRead = true;
    }
    if (!gReaper)
        gReaper = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    const pid_t keeper = fork();
    if (keeper == 0)
        return 0; // The keeper leaves the lock alone: only the program's copy is held.
    if (keeper > 0) {
        gKeepers.insert(keeper);
        if (!gWatching) {
            gWatching = true;
            std::thread(Watch).detach();
        }
    }
    gLock.unlock();
    return keeper;
}

void PlatMarkKeptProcess()
{
    rlimit limit {};
    if (gKeptLocks == RLIM_INFINITY || getrlimit(RLIMIT_LOCKS, &limit) != 0)
        return;
    limit.rlim_max = gKeptLocks;
    if (limit.rlim_cur > gKeptLocks)
        limit.rlim_cur = gKeptLocks;
    setrlimit(RLIMIT_LOCKS, &limit);
}

void PlatKeeperCollected(pid_t keeper)
{
    std::lock_guard<std::mutex> guard(gLock);
    gKeepers.erase(keeper);
    gReleased.erase(keeper);
}

void PlatReleaseKeeper(pid_t keeper)
{
    std::lock_guard<std::mutex> guard(gLock);
    if (gKeepers.count(keeper))
        gReleased.insert(keeper);
}

void PlatEndEscapedFromKeepers()
{
    const int64_t until = NowMs() + kEndingMs;
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(gLock);
            if (!EndEscapedOnce()) {
                // A look that killed nothing new and has nothing to collect: none is left.
                bool any = false;
                for (pid_t child : Children())
                    any = any || (!gKeepers.count(child) && Marked(child));
                if (!any)
                    return;
            }
        }
        if (NowMs() >= until)
            return;
        PauseMs(1);
    }
}
