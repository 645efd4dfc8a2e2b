#include "plat_kept_program.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <new>
#include <mutex>
#include <vector>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include "plat_kept_orphans.h"
#include "plat_pipe_signal.h"

extern char** environ;

namespace {

struct Kept {
    pid_t fKeeper;
    int fControl;
};

std::mutex gKeptLock;
std::map<std::FILE*, Kept> gKept;
// The keepers of os.execute's commands and their control ends, by the call that ran them: the
// control closed when that call ends, which ends whatever the command left running.
struct Leftover {
    int fControl;
    pid_t fKeeper;
};
std::multimap<const void*, Leftover> gLeftovers;
// How long the end of a call waits for its leftovers to be gone.
constexpr int64_t kLeftoversEndMs = 2000;

// The quit signals caught, counted in memory shared with every keeper (it survives their fork):
// the handler only adds to it, and a keeper that sees it change ends its program.
std::atomic<std::atomic<uint32_t>*> gSharedQuits { nullptr };

std::atomic<uint32_t>* SharedQuits()
{
    std::atomic<uint32_t>* quits = gSharedQuits.load();
    if (quits)
        return quits;
    void* page = mmap(nullptr, sizeof(std::atomic<uint32_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED)
        return nullptr;
    auto* made = new (page) std::atomic<uint32_t>(0);
    std::atomic<uint32_t>* none = nullptr;
    if (!gSharedQuits.compare_exchange_strong(none, made)) {
        munmap(page, sizeof(std::atomic<uint32_t>));
        return none;
    }
    return made;
}

int64_t NowNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void PauseMs(int ms)
{
    const timespec pause = { 0, long(ms) * 1000000 };
    nanosleep(&pause, nullptr);
}

// Everything below runs in the keeper, a fork of a program with many threads: system calls only,
// nothing that allocates or locks.

void CloseRange(unsigned first, unsigned last)
{
    if (first > last)
        return;
#ifdef SYS_close_range
    if (syscall(SYS_close_range, first, last, 0) == 0)
        return;
#endif
    rlimit limit {};
    unsigned most = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536 ? unsigned(limit.rlim_cur) : 65536;
    for (unsigned fd = first; fd <= last && fd < most; fd++)
        close(int(fd));
}

// Closes every descriptor from 3 on but the two kept.
void CloseAllBut(int a, int b)
{
    const unsigned low = unsigned(a < b ? a : b);
    const unsigned high = unsigned(a < b ? b : a);
    CloseRange(3, low - 1);
    CloseRange(low + 1, high - 1);
    CloseRange(high + 1, ~0u);
}

// Collects every child that has ended, noting the shell's status; what waitpid last answered.
pid_t Reap(pid_t shell, pid_t& shellEnded, int& shellStatus)
{
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(-1, &status, WNOHANG)) > 0) {
        if (ended == shell) {
            shellEnded = shell;
            shellStatus = status;
        }
    }
    return ended;
}

// Kills every child of the keeper (the shell and, reparented to the keeper as their reaper, all
// that the shell's programs started and left) until none is left to collect.
void EndAll(pid_t shell, pid_t& shellEnded, int& shellStatus)
{
    kill(-shell, SIGKILL);
    for (int round = 0; round < 2000; round++) {
        PlatEachChildListed("/proc/thread-self/children", [](pid_t pid) { kill(pid, SIGKILL); });
        const pid_t ended = Reap(shell, shellEnded, shellStatus);
        if (ended < 0 && errno == ECHILD)
            return;
        PauseMs(1);
    }
}

// With a pipe (io.popen), childEnd is its end the shell gets as `target`, and everything ends once
// the caller closed its end and the shell ended. Without one (os.execute, target < 0), childEnd
// is where the shell's wait status is written when it ends; what it left running goes on until
// the caller closes the control's end (the call that ran it ended, or the program is gone), the
// deadline or a quit.
[[noreturn]] void RunKeeper(int childEnd, int parentEnd, int target, int control, char* const argv[],
    int64_t deadline, std::atomic<uint32_t>* quits)
{
    const bool reportStatus = target < 0;
    const uint32_t quitsAtStart = quits ? quits->load() : 0;
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, nullptr);
    close(parentEnd);
    CloseAllBut(childEnd, control);
    setpgid(0, 0);
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    PlatMarkKeptProcess();
    const pid_t shell = fork();
    if (shell == 0) {
        setpgid(0, 0);
        if (!reportStatus)
            dup2(childEnd, target);
        close(childEnd);
        close(control);
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        for (int s = 1; s < NSIG; s++)
            sigaction(s, &plain, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve("/bin/sh", argv, environ);
        _exit(127);
    }
    if (!reportStatus)
        close(childEnd);
    pid_t shellEnded = 0;
    int shellStatus = 0;
    bool closed = false;
    bool reported = false;
    while (shell > 0) {
        if (quits && quits->load() != quitsAtStart)
            break;
        const int64_t left = deadline - NowNs();
        if (left <= 0)
            break;
        const int waitMs = left < 10000000 ? int(left / 1000000) + 1 : 10;
        if (!closed || reportStatus) {
            pollfd asked = { control, POLLIN, 0 };
            if (poll(&asked, 1, waitMs) > 0) {
                char said = 0;
                const ssize_t got = read(control, &said, 1);
                // The caller gone (its end closed) or asking: everything ends now.
                if ((got <= 0 && !(got < 0 && errno == EINTR)) || said == 'k')
                    break;
                if (said == 'c')
                    closed = true;
            }
        } else {
            PauseMs(waitMs);
        }
        const pid_t ended = Reap(shell, shellEnded, shellStatus);
        const bool none = ended < 0 && errno == ECHILD;
        if (reportStatus && shellEnded && !reported) {
            (void)!write(childEnd, &shellStatus, sizeof shellStatus);
            close(childEnd);
            reported = true;
            closed = true;
        }
        if (shellEnded && closed && (!reportStatus || none))
            break;
    }
    if (shell > 0)
        EndAll(shell, shellEnded, shellStatus);
    if (reportStatus && !reported) {
        const int status = shellEnded ? shellStatus : SIGKILL;
        (void)!write(childEnd, &status, sizeof status);
    }
    if (!shellEnded || WIFSIGNALED(shellStatus))
        _exit(128 + (shellEnded ? WTERMSIG(shellStatus) : SIGKILL));
    _exit(WEXITSTATUS(shellStatus));
}

} // namespace

std::FILE* PlatOpenKeptProgram(const char* command, bool forWriting, int64_t deadlineMs)
{
    int data[2];
    if (pipe2(data, O_CLOEXEC) != 0)
        return nullptr;
    int control[2];
    if (pipe2(control, O_CLOEXEC) != 0) {
        const int error = errno;
        close(data[0]);
        close(data[1]);
        errno = error;
        return nullptr;
    }
    const int parentEnd = forWriting ? data[1] : data[0];
    const int childEnd = forWriting ? data[0] : data[1];
    std::atomic<uint32_t>* quits = SharedQuits();
    char shell[] = "sh";
    char option[] = "-c";
    char* argv[] = { shell, option, const_cast<char*>(command), nullptr };
    const int64_t deadline = NowNs() + (deadlineMs > 0 ? deadlineMs : 0) * 1000000;
    const pid_t keeper = PlatForkKeeper();
    if (keeper == 0)
        RunKeeper(childEnd, parentEnd, forWriting ? 0 : 1, control[0], argv, deadline, quits);
    const int error = errno;
    close(childEnd);
    close(control[0]);
    std::FILE* file = keeper > 0 ? fdopen(parentEnd, forWriting ? "w" : "r") : nullptr;
    if (!file) {
        const int failure = keeper > 0 ? errno : error;
        close(parentEnd);
        close(control[1]);
        if (keeper > 0) {
            int status = 0;
            while (waitpid(keeper, &status, 0) < 0 && errno == EINTR) { }
            PlatKeeperCollected(keeper);
        }
        errno = failure;
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(gKeptLock);
    gKept[file] = Kept { keeper, control[1] };
    return file;
}

int PlatRunKeptCommand(const char* command, int64_t deadlineMs, bool (*keepWaiting)(void* context), void* context,
    bool& stopped, const void* owner)
{
    stopped = false;
    int status[2];
    if (pipe2(status, O_CLOEXEC) != 0)
        return -1;
    int control[2];
    if (pipe2(control, O_CLOEXEC) != 0) {
        close(status[0]);
        close(status[1]);
        return -1;
    }
    std::atomic<uint32_t>* quits = SharedQuits();
    char shell[] = "sh";
    char option[] = "-c";
    char* argv[] = { shell, option, const_cast<char*>(command), nullptr };
    const int64_t deadline = NowNs() + (deadlineMs > 0 ? deadlineMs : 0) * 1000000;
    // The keeper may outlive the call: it ends what the command left running when the call ends.
    const pid_t keeper = PlatForkKeeper();
    if (keeper == 0)
        RunKeeper(status[1], -1, -1, control[0], argv, deadline, quits);
    close(status[1]);
    close(control[0]);
    int result = -1;
    bool keeperGone = false;
    while (keeper > 0) {
        pollfd asked = { status[0], POLLIN, 0 };
        if (poll(&asked, 1, 20) > 0) {
            int said = 0;
            const ssize_t got = read(status[0], &said, sizeof said);
            if (got < 0 && errno == EINTR)
                continue;
            // Every keeper says the status before it ends: one that did not was killed.
            keeperGone = got != ssize_t(sizeof said);
            result = keeperGone ? -1 : said;
            break;
        }
        if (!stopped && keepWaiting && !keepWaiting(context)) {
            PlatPipeSignalHeld held;
            const char now = 'k';
            (void)!write(control[1], &now, 1);
            stopped = true;
        }
    }
    close(status[0]);
    if (keeper > 0 && keeperGone) {
        // What the keeper held comes back to the program once the keeper is collected.
        close(control[1]);
        int ignored = 0;
        while (waitpid(keeper, &ignored, 0) < 0 && errno == EINTR) { }
        PlatKeeperCollected(keeper);
        PlatEndEscapedFromKeepers();
    } else if (keeper > 0 && owner && !stopped) {
        std::lock_guard<std::mutex> guard(gKeptLock);
        gLeftovers.emplace(owner, Leftover { control[1], keeper });
    } else {
        close(control[1]);
        if (keeper > 0)
            PlatReleaseKeeper(keeper);
    }
    return result;
}

void PlatEndKeptLeftovers(const void* owner)
{
    std::vector<Leftover> leftovers;
    {
        std::lock_guard<std::mutex> guard(gKeptLock);
        auto [first, last] = gLeftovers.equal_range(owner);
        for (auto it = first; it != last; ++it)
            leftovers.push_back(it->second);
        gLeftovers.erase(first, last);
    }
    if (leftovers.empty())
        return;
    PlatPipeSignalHeld held;
    for (const Leftover& leftover : leftovers) {
        const char now = 'k';
        (void)!write(leftover.fControl, &now, 1);
    }
    // Each keeper closes its end once all it kept is collected: the next call starts with none of
    // them left, up to a bound for a machine too busy to run the keepers.
    const int64_t until = NowNs() + kLeftoversEndMs * 1000000;
    bool killed = false;
    for (const Leftover& leftover : leftovers) {
        for (;;) {
            const int64_t left = until - NowNs();
            pollfd end = { leftover.fControl, 0, 0 };
            if (left <= 0)
                break;
            const int seen = poll(&end, 1, int(left / 1000000) + 1);
            if (seen > 0 || (seen < 0 && errno != EINTR))
                break;
        }
        close(leftover.fControl);
        int status = 0;
        if (waitpid(leftover.fKeeper, &status, WNOHANG) == leftover.fKeeper) {
            PlatKeeperCollected(leftover.fKeeper);
            killed = killed || WIFSIGNALED(status);
        } else {
            PlatReleaseKeeper(leftover.fKeeper);
        }
    }
    // A keeper its command killed after the shell ended left what it held to the program.
    if (killed)
        PlatEndEscapedFromKeepers();
}

int PlatCloseKeptProgram(std::FILE* file, bool (*keepWaiting)(void* context), void* context)
{
    Kept kept {};
    {
        std::lock_guard<std::mutex> guard(gKeptLock);
        auto found = gKept.find(file);
        if (found == gKept.end())
            return -1;
        kept = found->second;
        gKept.erase(found);
    }
    {
        // The program may have ended without reading what is still buffered for it.
        PlatPipeSignalHeld held;
        std::fclose(file);
        const char closed = 'c';
        (void)!write(kept.fControl, &closed, 1);
    }
    int status = 0;
    bool ended = false;
    for (;;) {
        const pid_t done = waitpid(kept.fKeeper, &status, WNOHANG);
        if (done == kept.fKeeper || (done < 0 && errno != EINTR))
            break;
        if (!ended && keepWaiting && !keepWaiting(context)) {
            PlatPipeSignalHeld held;
            const char now = 'k';
            (void)!write(kept.fControl, &now, 1);
            ended = true;
        }
        PauseMs(10);
    }
    close(kept.fControl);
    PlatKeeperCollected(kept.fKeeper);
    // A keeper its command killed left what it held to the program.
    if (WIFSIGNALED(status))
        PlatEndEscapedFromKeepers();
    return status;
}

void PlatEndKeptProgramsForQuit()
{
    if (std::atomic<uint32_t>* quits = gSharedQuits.load())
        quits->fetch_add(1);
}
