#pragma once

#include <string>

#include <sys/wait.h>

#include "../graphics/image_test_support.h"

// What the script test utility printed (standard error included) and its exit status; -1 when
// it did not run or did not end by itself.
struct Result {
    int status;
    std::string output;
};

// Runs the script test utility (or a copy of it) with the arguments.
inline Result RunScriptHarness(const std::string& arguments, const std::string& harness = SCRIPT_HARNESS)
{
    const CommandResult run = RunCommand(harness + " " + arguments);
    return Result { WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1, run.output };
}

// How many times the part stands in the text (a reason said once is counted once).
inline size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        count++;
    return count;
}
