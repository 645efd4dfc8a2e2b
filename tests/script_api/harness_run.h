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

// Runs the script test utility with the arguments.
inline Result RunScriptHarness(const std::string& arguments)
{
    const CommandResult run = RunCommand(std::string(SCRIPT_HARNESS) + " " + arguments);
    return Result { WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1, run.output };
}
