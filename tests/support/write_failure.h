#pragma once

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "plat_unblocking_output.h"

// Targets a writer cannot complete, made in a test's scratch folder, for showing that every road
// out of the program fails the same clean way.

// Before a fork: the program's own lines written and their writer at rest. A line said just
// before starts the writer's thread, and a fork while it is still setting itself up (or writing)
// leaves the child a memory allocator locked for good.
inline void SettleBeforeFork()
{
    std::fflush(nullptr);
    PlatDrainUnblockingOutput(1, 1000);
    PlatDrainUnblockingOutput(2, 1000);
}

// A read-only file holding "old", as its owner would lock it.
inline std::string LockedFile(const std::string& folder, const char* name)
{
    const std::string path = folder + "/" + name;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fputs("old", f);
        std::fclose(f);
    }
    chmod(path.c_str(), 0444);
    return path;
}

// A link under that name to /dev/full, where every write fails as on a full disk.
inline std::string LinkToFullDisk(const std::string& folder, const char* name)
{
    const std::string path = folder + "/" + name;
    if (symlink("/dev/full", path.c_str()) != 0)
        return std::string();
    return path;
}

// Runs the step in a child process whose files cannot grow past `bytes` (SIGXFSZ ignored, so a
// write past it fails with EFBIG as a full disk would), and answers the line the step returns,
// or "child failed" when the child did not finish.
inline std::string WithFileSizeLimit(long bytes, const std::function<std::string()>& step)
{
    int out[2];
    if (pipe(out) != 0)
        return "no pipe";
    SettleBeforeFork();
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit { rlim_t(bytes), rlim_t(bytes) };
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string line = step();
        const ssize_t ignored = write(out[1], line.data(), line.size());
        (void)ignored;
        _exit(0);
    }
    close(out[1]);
    std::string line;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        line.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? line : "child failed";
}

// How a command run under a file-size limit ended: its wait status and what it wrote to its
// standard output and error.
struct LimitedRun {
    int status = -1;
    std::string output;
};

// Runs the shell command in a child whose files cannot grow past `bytes`, with SIGXFSZ at its
// default action as a user's shell leaves it: a program that does not ignore the signal is ended
// by it at the first write past the limit.
inline LimitedRun RunWithFileSizeLimit(long bytes, const std::string& command)
{
    LimitedRun run;
    int out[2];
    if (pipe(out) != 0)
        return run;
    SettleBeforeFork();
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(out[1]);
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit { rlim_t(bytes), rlim_t(bytes) };
        setrlimit(RLIMIT_FSIZE, &limit);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, size_t(n));
    close(out[0]);
    waitpid(child, &run.status, 0);
    return run;
}
