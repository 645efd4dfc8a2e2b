#pragma once
#include <vector>

#include "qv_string.h"

// The program's entry behind main: keeps the command line, starts the
// toolkit, runs the application's main routine (which builds the application
// object and runs it) and shuts the toolkit down. Returns the exit status: 0, or 1 when no
// window can be opened (the application is then not run).
int ToolkitMain(int argc, char** argv, void (*runApplication)());

// gCommandLine: the arguments joined with single spaces, trimmed;
// gLongCommandLine: the absolute path of the untrimmed text when it names an
// existing file, the text itself when it names a folder or a device, else empty.
void SetCommandLine(int argc, char** argv);

// The further documents named when the command line is a list of them rather than one path (the
// first is gLongCommandLine); the program holds one document at a time.
extern std::vector<QV_String> gOtherCommandLinePaths;
