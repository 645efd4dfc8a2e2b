#pragma once
#include <cstdint>
#include <cstdio>

// A program a script starts with a pipe to it (io.popen), kept to the script's deadline whatever
// it does: a keeper process of its own runs the command line through /bin/sh and is made the
// reaper of everything the command starts, so that a program that leaves the process group
// (setsid, a daemon's double fork) stays within reach. Everything is ended (SIGKILL) when the
// deadline passes, when the program is asked to quit (a caught quit signal), when the caller
// asks, or once the pipe was closed and the shell has ended. Since every holder of the pipe's
// other end ends then, a read from it or a write to it never waits past that moment. A command
// that kills its own keeper gains nothing: the program ends at once what the keeper held
// (plat_kept_orphans.h).

// Starts the command with its standard output (or, for writing, its standard input) on the pipe
// of the file returned; its deadline is `deadlineMs` from now. Null when it cannot be started
// (errno tells).
std::FILE* PlatOpenKeptProgram(const char* command, bool forWriting, int64_t deadlineMs);

// Runs the command line through /bin/sh under a keeper as above, with the program's own standard
// files, and gives back the shell's wait status (-1 when it could not run). `keepWaiting` is asked
// every 20 ms while the shell runs; when it answers false, everything the command started ends at
// once and `stopped` is set. What the command leaves running after the shell ends (a program put
// in the background, in a session of its own, whatever group it moves to) ends at the deadline,
// `deadlineMs` from now, at a quit, when this program is gone, or at PlatEndKeptLeftovers(owner)
// whichever comes first: the caller's call ends, and so does all it started.
int PlatRunKeptCommand(const char* command, int64_t deadlineMs, bool (*keepWaiting)(void* context), void* context,
    bool& stopped, const void* owner);

// Ends at once what the commands PlatRunKeptCommand ran for `owner` left running.
void PlatEndKeptLeftovers(const void* owner);

// Closes the file (never raising SIGPIPE) and waits for the shell to end, asking `keepWaiting`
// every 10 ms; when that answers false, everything the command started is ended at once. What
// the command left running after the shell ended is ended as well. Returns the shell's wait
// status as pclose gives it, or -1 when the file is not a kept program's (it is then left open).
int PlatCloseKeptProgram(std::FILE* file, bool (*keepWaiting)(void* context), void* context);

// Called by the quit signals' handler (safe there): every kept program ends at once.
void PlatEndKeptProgramsForQuit();
