#pragma once
// Where a test program finds the source tree and the build's programs (macros such as
// CELVANE_SOURCE_DIR call this): the build writes the paths into one source file of the
// program, so that no other object holds them.
const char* CelvaneTestPath(const char* name);
