#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Starts a program found on the PATH with these arguments, directly (never
// through a shell), its standard input from /dev/null. Waits at most waitMs
// for it: true when it exited with status 0 or still runs (it is reaped by
// a later call); false when it could not start, failed or was killed.
bool PlatStartProgram(const std::vector<std::string>& args, uint32_t waitMs);

// As PlatStartProgram, but a program still running after waitMs is not taken for a success: its
// id is handed back in `running`, and the caller watches it with PlatProgramEnded to its end.
// With an output path, what the program prints (its standard output and error) goes to that
// file, made anew, in place of the terminal.
enum class PlatStarted { kSucceeded, kFailed, kRunning };
PlatStarted PlatStartWatchedProgram(
    const std::vector<std::string>& args, uint32_t waitMs, int64_t& running, const std::string& outputPath = {});
// Without waiting: 0 while the watched program runs, 1 once it has exited with status 0, -1 once
// it failed or was killed (the answer for an id no longer watched). An ended program is
// collected by the call that first sees it end.
int PlatProgramEnded(int64_t id);
// Stops watching the program: it is collected once it ends, like one PlatStartProgram left.
void PlatForgetProgram(int64_t id);
// Kills the watched program and collects it: for one that ran past its time or is no longer wanted.
void PlatStopProgram(int64_t id);

// Starts the program at that path (args[0], not looked up on the PATH) with these arguments,
// directly, and hands it the input on its standard input, which then ends. Does not wait for it.
// 0 when it runs, or the system's error number when it could not be started (ENOENT for a missing
// program, EACCES for one that may not be run) or the input could not be handed over.
int PlatLaunchProgram(const std::vector<std::string>& args, const std::string& input);

// Runs the command line through /bin/sh, as system() does, in a process group of its own, and
// asks `keepWaiting` every 20 ms while it runs: when that answers false, the whole group (the
// shell and what it started) is killed and collected, and `stopped` is set. Returns the wait
// status as system() gives it, or -1 when the shell could not be started.
int PlatRunShellCommand(const char* command, bool (*keepWaiting)(void* context), void* context, bool& stopped);

