#pragma once

struct lua_State;

// Puts the host's own reading in the state: file:read, file:lines, io.read and io.lines. The
// library's reads one whole number, line or file in one call of C that nothing interrupts (a
// number of a billion digits took 40 seconds and more memory than the state may hold, outside
// its count). These read in pieces of 64 kilobytes, looking at the call's budget between two,
// so that a spent budget or a quit signal stops a read within a piece; a line, a whole file or
// a count of bytes larger than a string may be (64 MB) is refused with an error saying so, and
// a number is read as Lua reads one, at most 200 characters long (a longer one reads as nil).
// io.lines given a name opens it as io.open does. After InstallHeldFiles.
void InstallBoundedReads(lua_State* state);
