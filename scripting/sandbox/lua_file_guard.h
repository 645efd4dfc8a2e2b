#pragma once

struct lua_State;

// Keeps every way a script names a file to open (io.open, io.lines, io.input, io.output, dofile,
// loadfile, require and package.loadlib) from opening a FIFO, a device or a folder: reading or
// writing one would block the program for ever. Nor does any open a file of the system's own
// trees (/proc, /sys, /dev), wherever the name's links lead: /proc/self/mem would let a script
// rewrite the program, and its refusals with it. Such a path is refused in the function's own
// way (nil and the reason where the function returns failures, a Lua error where it raises
// them), with the reason in words: "PATH is not a regular file", "PATH is a folder" or "PATH lies
// in /proc, ...". Scripts have no standard input either: io.read, io.lines and io.stdin read an
// empty file, and dofile and loadfile without a path are refused. What they write to io.stdout
// and io.stderr is queued for the program's writers of them (PlatUnblockingOutput), never waited
// for. After the libraries open.
void GuardLuaFileOpeners(lua_State* state);

// Whether the value at the index is a handle of the program's standard output or error, or the
// empty standard input scripts are given.
bool IsStandardStream(lua_State* state, int index);
