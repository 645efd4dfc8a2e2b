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
// How many looks with nothing to watch the watch waits for more.
constexpr int kIdleLooks = 50;

struct KeptSets {
    std::mutex lock;
    // The keepers forked and not yet collected: children of the program that carry the mark.
    std::set<pid_t> keepers;
    // Keepers nobody waits for.
    std::set<pid_t> released;
    // What was killed and is still to be collected.
    std::set<pid_t> ending;
    // Keepers seen killed, whose escaped were looked after.
    std::set<pid_t> killedSeen;
};
// Never destroyed: the watch runs on a detached thread that may still be looking while the
// program ends, and must not find the sets it reads gone under it.
KeptSets& gKept = *new KeptSets;
std::mutex& gLock = gKept.lock;
std::set<pid_t>& gKeepers = gKept.keepers;
std::set<pid_t>& gReleased = gKept.released;
std::set<pid_t>& gEnding = gKept.ending;
std::set<pid_t>& gKilledSeen = gKept.killedSeen;
bool gWatching = false;
bool gMarkChosen = false;
// The program is the reaper of its descendants' orphans only while keepers run: at other times an
// orphan of a program it started for itself (a browser xdg-open left) goes to the system's reaper,
// which collects it when it ends.
bool gReaper = false;

// The mark: the hard value of a limit, lowered by one in each keeper, that every process started
// under it inherits through fork, exec, a new session or process group, and that an
// unprivileged process can lower but never raise again. Limits whose lowering by one changes
// nothing a program would notice, in the order they are tried: one already at 0 cannot be
// lowered (ulimit -x 0), and the next is taken.
struct LimitMark {
    int resource;
    // Its line in /proc/PID/limits.
    const char* name;
};
constexpr LimitMark kLimitMarks[] = {
    // No longer enforced by the kernel.
    { RLIMIT_LOCKS, "Max file locks" },
    // Microseconds a real-time task may run without a blocking call.
    { RLIMIT_RTTIME, "Max realtime timeout" },
    // Bytes of POSIX message queues.
    { RLIMIT_MSGQUEUE, "Max msgqueue size" },
    // Bytes of a core dump.
    { RLIMIT_CORE, "Max core file size" },
};
// The limit chosen (an index into kLimitMarks; -1 for none), the program's own hard value of it
// and what the keepers lower it to; read in a fork, so set before the first keeper is forked.
int gMarkLimit = -1;
rlim_t gOwnHard = RLIM_INFINITY;
rlim_t gKeptHard = RLIM_INFINITY;
// With every one of those limits at 0, the mark is the bit no process can clear that keeps a
// program from gaining privileges at exec (a setuid command a script starts then runs as the
// user): a shell started with every such limit at 0 is asked for no less.
bool gMarkNoNewPrivs = false;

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

// The text of a file of the process's folder in /proc (every user may read a setuid program's
// limits and status too), cut to what fits in text; false when it cannot be read.
bool ReadProcessFile(pid_t pid, const char* file, char* text, size_t size)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/%s", int(pid), file);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t got = read(fd, text, size - 1);
    close(fd);
    if (got <= 0)
        return false;
    text[got] = '\0';
    return true;
}

// The hard value of the chosen limit of the process; the program's own when it cannot be read.
rlim_t HardLimitOf(pid_t pid)
{
    char text[4096];
    if (!ReadProcessFile(pid, "limits", text, sizeof text))
        return gOwnHard;
    const char* name = kLimitMarks[gMarkLimit].name;
    const char* line = std::strstr(text, name);
    if (!line)
        return gOwnHard;
    // The name, the soft limit, then the hard one.
    const char* at = line + std::strlen(name);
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

// Whether the process may not gain privileges at exec, from its status; false when that cannot
// be read.
bool NoNewPrivsOf(pid_t pid)
{
    char text[8192];
    if (!ReadProcessFile(pid, "status", text, sizeof text))
        return false;
    const char* line = std::strstr(text, "NoNewPrivs:");
    if (!line)
        return false;
    line += std::strlen("NoNewPrivs:");
    while (*line == ' ' || *line == '\t')
        line++;
    return *line == '1';
}

bool Marked(pid_t pid)
{
    if (gMarkLimit >= 0)
        return HardLimitOf(pid) < gOwnHard;
    return gMarkNoNewPrivs && NoNewPrivsOf(pid);
}

// Chooses the mark, once, before the first keeper is forked.
void ChooseMark()
{
    if (gMarkChosen)
        return;
    gMarkChosen = true;
    for (int i = 0; i < int(sizeof kLimitMarks / sizeof kLimitMarks[0]); i++) {
        rlimit own {};
        if (getrlimit(kLimitMarks[i].resource, &own) == 0 && own.rlim_max > 0) {
            gMarkLimit = i;
            gOwnHard = own.rlim_max;
            gKeptHard = own.rlim_max - 1;
            return;
        }
    }
    gMarkNoNewPrivs = prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) == 0;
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
        PlatEachChildListed(path, [&](pid_t pid) { children.push_back(pid); });
    }
    closedir(tasks);
    return children;
}

// One look, under the lock: kills what carries the mark and is no keeper, and collects what
// ended. Whether the look found anything: a killed process's own children come back to the
// program once it ended, and the next look finds them; one that finds nothing is the last.
bool EndEscapedOnce()
{
    bool found = false;
    for (pid_t child : Children()) {
        if (gKeepers.count(child) || gEnding.count(child) || !Marked(child))
            continue;
        kill(child, SIGKILL);
        gEnding.insert(child);
        found = true;
    }
    for (auto it = gEnding.begin(); it != gEnding.end();) {
        int status = 0;
        const pid_t done = waitpid(*it, &status, WNOHANG);
        if (done == *it || (done < 0 && errno == ECHILD))
            it = gEnding.erase(it);
        else
            ++it;
        found = true;
    }
    return found;
}

// Collects the keepers nobody waits for that ended.
void CollectReleased()
{
    for (auto it = gReleased.begin(); it != gReleased.end();) {
        int status = 0;
        const pid_t done = waitpid(*it, &status, WNOHANG);
        if (done == *it || (done < 0 && errno == ECHILD)) {
            gKeepers.erase(*it);
            gKilledSeen.erase(*it);
            it = gReleased.erase(it);
        } else {
            ++it;
        }
    }
}

// Whether a keeper was killed (and not yet looked after) or stopped since the last look: only then
// can anything have escaped. A stopped keeper keeps no deadline, and a read from its program or
// the close of it would wait for ever: it is killed, and what it held escapes to the program.
bool KeeperFailed()
{
    bool failed = false;
    for (pid_t keeper : gKeepers) {
        siginfo_t info {};
        if (waitid(P_PID, id_t(keeper), &info, WEXITED | WSTOPPED | WNOHANG | WNOWAIT) != 0 || info.si_pid != keeper)
            continue;
        if (info.si_code == CLD_STOPPED) {
            kill(keeper, SIGKILL);
            failed = true;
        } else if ((info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED) && gKilledSeen.insert(keeper).second) {
            failed = true;
        }
    }
    return failed;
}

// While keepers run, what escapes one is ended within a few milliseconds, even while the caller
// waits in a read from the program's pipe that only those escaped hold open. A look costs a
// system call a keeper until one fails.
void Watch()
{
    // The watch stays a little while with none to watch: a script that starts one program often
    // starts the next at once.
    int idle = 0;
    bool ending = false;
    for (;;) {
        PauseMs(kWatchMs);
        std::lock_guard<std::mutex> guard(gLock);
        // A keeper seen killed has left what it held to the program by then.
        const bool failed = KeeperFailed();
        CollectReleased();
        // What the last look killed may have left children that come back only as it ends.
        ending = (failed || ending || !gEnding.empty()) && EndEscapedOnce();
        idle = !ending && gKeepers.empty() ? idle + 1 : 0;
        if (idle > kIdleLooks) {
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
    ChooseMark();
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
    if (gMarkLimit < 0) {
        if (gMarkNoNewPrivs)
            prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
        return;
    }
    const int resource = kLimitMarks[gMarkLimit].resource;
    rlimit limit {};
    if (getrlimit(resource, &limit) != 0)
        return;
    limit.rlim_max = gKeptHard;
    if (limit.rlim_cur > gKeptHard)
        limit.rlim_cur = gKeptHard;
    setrlimit(resource, &limit);
}

void PlatKeeperCollected(pid_t keeper)
{
    std::lock_guard<std::mutex> guard(gLock);
    gKeepers.erase(keeper);
    gReleased.erase(keeper);
    gKilledSeen.erase(keeper);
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
            if (!EndEscapedOnce())
                return;
        }
        if (NowMs() >= until)
            return;
        PauseMs(1);
    }
}
