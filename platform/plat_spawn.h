#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Starts a program found on the PATH with these arguments, directly (never
// through a shell), its standard input from /dev/null. Waits at most waitMs
// for it: true when it exited with status 0 or still runs (it is reaped by
// a later call); false when it could not start, failed or was killed.
bool PlatStartProgram(const std::vector<std::string>& args, uint32_t waitMs);

// Starts the program at that path (args[0], not looked up on the PATH) with these arguments,
// directly, and hands it the input on its standard input, which then ends. Does not wait for it.
// 0 when it runs, or the system's error number when it could not be started (ENOENT for a missing
// program, EACCES for one that may not be run) or the input could not be handed over.
int PlatLaunchProgram(const std::vector<std::string>& args, const std::string& input);
