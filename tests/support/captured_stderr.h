#pragma once
#include <gtest/gtest.h>
#include <string>

#include "plat_unblocking_output.h"

// What was written on the standard error since testing::internal::CaptureStderr, the program's
// own lines among it: they reach the descriptor from a writer of their own, which is waited for.
inline std::string CapturedStderr()
{
    PlatDrainUnblockingOutput(2, 2000);
    return testing::internal::GetCapturedStderr();
}
