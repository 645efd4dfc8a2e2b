#include "plat_forked_work.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A copy whose processor time stands still this long while it sleeps waits for something nobody
// in it will give: a lock held, at the moment of the copy, by a thread the copy does not have.
constexpr double kStuckSeconds = 15.0;
// The last guard, for a copy whose owner is gone and so cannot judge it.
constexpr unsigned kLongestSeconds = 1800;

double SteadySeconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Closes the files from..to; a loop up to the limit where the system has no close_range.
void CloseRange(unsigned from, unsigned to)
{
    if (from > to || close_range(from, to, 0) == 0)
        return;
    const long limit = sysconf(_SC_OPEN_MAX);
    const unsigned last = std::min<unsigned long>(to, limit > 0 && limit <= 65536 ? unsigned(limit - 1) : 65535u);
    for (unsigned fd = from; fd <= last; fd++)
        close(int(fd));
}

// Closes every file but `keep` (every one when it is negative).
void CloseAllBut(int keep)
{
    if (keep < 0) {
        CloseRange(0, ~0u);
        return;
    }
    if (keep > 0)
        CloseRange(0, unsigned(keep) - 1);
    CloseRange(unsigned(keep) + 1, ~0u);
}

// The copy's side: it answers through `reply` and ends, never returning.
[[noreturn]] void RunInCopy(const std::function<bool(std::string&)>& work, int reply)
{
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (int signal = 1; signal < NSIG; signal++) {
        if (signal != SIGKILL && signal != SIGSTOP)
            sigaction(signal, &byDefault, nullptr);
    }
    // An owner gone before the answer must not end the copy before its work is done.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
    // Nothing of the owner's stays open: its display, its terminal, the files a script holds.
    CloseAllBut(reply);
    for (;;) {
        const int fd = open("/dev/null", O_RDWR);
        if (fd > 2)
            close(fd);
        if (fd < 0 || fd > 2)
            break;
    }
    errno = 0;
    (void)nice(10);
    alarm(kLongestSeconds);

    std::string reason;
    bool done = false;
    try {
        done = work(reason);
    } catch (...) {
        _exit(3);
    }
    if (!done && reply >= 0 && !reason.empty()) {
        const ssize_t written = write(reply, reason.data(), reason.size() < 4000 ? reason.size() : 4000);
        (void)written;
    }
    _exit(done ? 0 : 1);
}

// The copy's state letter and processor time so far (all its threads), from the system's own
// table; false when it cannot be read.
bool ReadProgress(int64_t process, char& state, int64_t& ticks)
{
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/%lld/stat", static_cast<long long>(process));
    FILE* file = std::fopen(path, "r");
    if (!file)
        return false;
    char line[1024];
    const bool read = std::fgets(line, sizeof(line), file) != nullptr;
    std::fclose(file);
    // The name in parentheses may hold anything, spaces and parentheses too: the fields follow
    // the last ')'.
    const char* after = read ? std::strrchr(line, ')') : nullptr;
    unsigned long user = 0;
    unsigned long system = 0;
    if (!after || std::sscanf(after + 1, " %c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &state, &user, &system) != 3)
        return false;
    ticks = int64_t(user + system);
    return true;
}

std::string EndedWords(int status)
{
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        if (signal == SIGALRM)
            return "it ran out of time";
        const char* name = strsignal(signal);
        return std::string("it was ended by the signal ") + (name ? name : std::to_string(signal));
    }
    return std::string("it ended with the status ") + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

} // namespace

PlatForkedWork::~PlatForkedWork()
{
    Stop();
}

bool PlatForkedWork::Start(const std::function<bool(std::string& reason)>& work, std::string& problem)
{
    problem.clear();
    if (Running()) {
        problem = "a copy is at work already";
        return false;
    }
    // Without a way to answer (every file the process may open is in use), the work still runs:
    // the copy closes what it does not need, and only its reason for a failure is lost.
    int fds[2] = { -1, -1 };
    if (pipe2(fds, O_CLOEXEC) != 0)
        fds[0] = fds[1] = -1;
    const pid_t child = fork();
    if (child < 0) {
        problem = std::strerror(errno);
        if (fds[0] >= 0) {
            close(fds[0]);
            close(fds[1]);
        }
        return false;
    }
    if (child == 0)
        RunInCopy(work, fds[1]);
    if (fds[1] >= 0) {
        close(fds[1]);
        fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    }
    fChild = child;
    fReply = fds[0];
    fTicks = -1;
    fStillSince = SteadySeconds();
    return true;
}

bool PlatForkedWork::Stuck()
{
    char state = '?';
    int64_t ticks = 0;
    if (!ReadProgress(fChild, state, ticks))
        return false;
    const double now = SteadySeconds();
    if (ticks != fTicks || state != 'S') {
        fTicks = ticks;
        fStillSince = now;
        return false;
    }
    return now - fStillSince >= kStuckSeconds;
}

PlatForkedWork::State PlatForkedWork::Look(std::string& reason, bool wait)
{
    reason.clear();
    if (!Running())
        return State::kNone;
    int status = 0;
    for (;;) {
        const pid_t ended = waitpid(pid_t(fChild), &status, WNOHANG);
        if (ended < 0 && errno == EINTR)
            continue;
        if (ended != 0)
            break;
        if (Stuck()) {
            Stop();
            reason = "it stopped making progress";
            return State::kLost;
        }
        if (!wait)
            return State::kRunning;
        const timespec pause = { 0, 20 * 1000 * 1000 };
        nanosleep(&pause, nullptr);
    }
    char said[4096];
    ssize_t got = fReply >= 0 ? read(fReply, said, sizeof(said) - 1) : -1;
    if (fReply >= 0)
        close(fReply);
    fReply = -1;
    fChild = 0;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return State::kSucceeded;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 1) {
        reason = got > 0 ? std::string(said, size_t(got)) : std::string("it could not be written");
        return State::kFailed;
    }
    reason = EndedWords(status);
    if (WIFSIGNALED(status)) {
        switch (WTERMSIG(status)) {
        case SIGSEGV:
        case SIGBUS:
        case SIGILL:
        case SIGFPE:
        case SIGABRT:
            return State::kCrashed;
        default:
            break;
        }
    }
    return State::kLost;
}

void PlatForkedWork::Stop()
{
    if (!Running())
        return;
    kill(pid_t(fChild), SIGKILL);
    int status = 0;
    while (waitpid(pid_t(fChild), &status, 0) < 0 && errno == EINTR) {
    }
    if (fReply >= 0)
        close(fReply);
    fReply = -1;
    fChild = 0;
}
