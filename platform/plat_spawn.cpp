/*
 * Starts other programs with posix_spawn and follows them by polling waitpid. A child that ends
 * while a function here waits is collected there; one that runs on is either the caller's, to be
 * polled, stopped or forgotten by its id, or is listed in gRunningChildren. Finished children
 * leave that list only when PlatStartWatchedProgram or PlatLaunchProgram next runs. The list has
 * no lock, so the calls that use it belong on one thread.
 */
#include "plat_spawn.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {

// Children that outlived their wait; collected so that none stays a zombie.
std::vector<pid_t> gRunningChildren;

void ReapFinished()
{
    for (size_t i = 0; i < gRunningChildren.size();) {
        int status = 0;
        // An error also drops the entry, as a child that cannot be waited for would stay listed
        // for good. After an erase the next child has moved to index i, so i stays.
        if (waitpid(gRunningChildren[i], &status, WNOHANG) != 0)
            gRunningChildren.erase(gRunningChildren.begin() + long(i));
        else
            ++i;
    }
}

// Writes the whole text into the pipe without waiting (it was made large enough) and without the
// process being killed by SIGPIPE when the reader has gone: 0, or the error. A reader that ended
// without reading is no error: the program was started and chose not to listen.
int WriteWithoutSignal(int fd, const std::string& text)
{
    if (text.empty())
        return 0;
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    sigset_t pipeSignal;
    sigset_t previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    // Blocked, a SIGPIPE from the write stays pending instead of ending the process. It must be
    // taken by sigtimedwait before the old mask returns, or it would be delivered then.
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    ssize_t written;
    do {
        written = write(fd, text.data(), text.size());
    } while (written < 0 && errno == EINTR);
    // A partial write is a failure too: 65,536 bytes taken out of 100,000 give EMSGSIZE.
    const int error = written < 0 ? errno : (size_t(written) < text.size() ? EMSGSIZE : 0);
    if (error == EPIPE) {
        const timespec none = { 0, 0 };
        sigtimedwait(&pipeSignal, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return error == EPIPE ? 0 : error;
}

// The null-ended argument vector the spawn calls take; it points into args.
std::vector<char*> ArgVector(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

} // namespace

// On kRunning the child passes to the caller, who must see it end with PlatProgramEnded or hand
// its id to PlatStopProgram or PlatForgetProgram. The child is checked before each 5 ms pause:
// waitMs 12 means checks at 0, 5, 10 and 15, and waitMs 0 a single check.
PlatStarted PlatStartWatchedProgram(
    const std::vector<std::string>& args, uint32_t waitMs, int64_t& running, const std::string& outputPath)
{
    ReapFinished();
    running = -1;
    if (args.empty())
        return PlatStarted::kFailed;
    std::vector<char*> argv = ArgVector(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!outputPath.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Comes after the open, so that errors share the file and its write position with normal
        // output.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return PlatStarted::kFailed;
    for (uint32_t waited = 0;; waited += 5) {
        const int ended = PlatProgramEnded(pid);
        if (ended != 0)
            return ended > 0 ? PlatStarted::kSucceeded : PlatStarted::kFailed;
        if (waited >= waitMs) {
            running = pid;
            return PlatStarted::kRunning;
        }
        const timespec pause = { 0, 5 * 1000 * 1000 };
        nanosleep(&pause, nullptr);
    }
}

// Gives 0 while the program runs, 1 once it has exited with status 0, and -1 for any other end or
// a failed wait. The answer that reports the end also collects the child, so the id must not be
// used again.
int PlatProgramEnded(int64_t id)
{
    int status = 0;
    const pid_t done = waitpid(pid_t(id), &status, WNOHANG);
    if (done == 0)
        return 0;
    if (done != pid_t(id))
        return -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : -1;
}

void PlatForgetProgram(int64_t id)
{
    if (id > 0)
        gRunningChildren.push_back(pid_t(id));
}

void PlatStopProgram(int64_t id)
{
    // To kill, 0 means the caller's own process group and -1 every process it may signal, so the
    // -1 that stands for no program must not get through.
    if (id <= 0)
        return;
    kill(pid_t(id), SIGKILL);
    int status = 0;
    while (waitpid(pid_t(id), &status, 0) < 0 && errno == EINTR) {
    }
}

bool PlatStartProgram(const std::vector<std::string>& args, uint32_t waitMs)
{
    int64_t running = -1;
    const PlatStarted started = PlatStartWatchedProgram(args, waitMs, running);
    if (started == PlatStarted::kRunning)
        gRunningChildren.push_back(pid_t(running));
    return started != PlatStarted::kFailed;
}

int PlatLaunchProgram(const std::vector<std::string>& args, const std::string& input)
{
    ReapFinished();
    if (args.empty() || args[0].empty())
        return ENOENT;
    int fds[2];
    // Close-on-exec keeps the write end out of the child, which would otherwise hold its own input
    // open and never see it end. The copy made on descriptor 0 stays open.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return errno;
    // The whole input must fit in the pipe at once: the program may read it late or never, and
    // the caller must not wait for it.
    const int capacity = fcntl(fds[1], F_GETPIPE_SZ);
    // No more than 1,048,576 bytes are asked for; whether the input went in whole is judged by the
    // write.
    if (capacity >= 0 && input.size() > size_t(capacity))
        fcntl(fds[1], F_SETPIPE_SZ, int(std::min<size_t>(input.size(), 1 << 20)));
    std::vector<char*> argv = ArgVector(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    pid_t pid = 0;
    // Unlike posix_spawnp above, this does not search PATH: args[0] must be a path.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Closed before the write, since a read end still open here would hide that the program has
    // gone.
    close(fds[0]);
    if (spawned != 0) {
        close(fds[1]);
        return spawned;
    }
    // Listed before the write, so that even a program killed below is collected by a later start
    // and needs no wait here.
    gRunningChildren.push_back(pid);
    const int written = WriteWithoutSignal(fds[1], input);
    close(fds[1]);
    if (written != 0) {
        // Half a message is worse than none: the program is stopped.
        kill(pid, SIGKILL);
        return written;
    }
    return 0;
}

// Returns the raw status of waitpid, not the exit code: on Linux a command ending with exit 3
// gives 768. It is -1 when the shell could not be started or waited for.
int PlatRunShellCommand(const char* command, bool (*keepWaiting)(void* context), void* context, bool& stopped)
{
    stopped = false;
    char shell[] = "sh";
    char option[] = "-c";
    char* argv[] = { shell, option, const_cast<char*>(command), nullptr };
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The shell leads a new process group whose id is its pid, so that kill(-pid) below also
    // reaches the programs it started.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/bin/sh", nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        return -1;
    int status = 0;
    for (;;) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid || (ended < 0 && errno != EINTR))
            return ended == pid ? status : -1;
        // Asked about every 20 ms, and only after the check above, so a command already found
        // ended is not reported as stopped.
        if (!keepWaiting(context)) {
            kill(-pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
            stopped = true;
            return status;
        }
        const timespec pause = { 0, 20 * 1000 * 1000 };
        nanosleep(&pause, nullptr);
    }
}
