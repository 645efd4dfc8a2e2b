#pragma once

struct lua_State;

// Layer code changes only what it made. Plain assignment into a table it did not make is refused
// by the Lua core (lguest.h); every library function that writes a table, a metatable, a file or
// a setting refuses layer code the same, with an error naming what was refused and one console
// line: rawset, setmetatable, the table library's writers and package.seeall on a table it did
// not make, debug.setmetatable on such a table or object or on a value whose type shares one
// metatable (strings, numbers, functions...), the collector's settings, the io library's default
// input and output, and closing, writing, reading or moving in a file it did not open (the
// default input and output among them).
// Which functions refuse is read from the writable table's rows that layer code may not write
// (ScriptWritableTable, fRefusedBy). After the bounded functions are installed, whose versions
// these wrap.
void InstallLayerWriteRefusals(lua_State* state);

// rawset as layer code may use it, for the host's own Lua code: refused into what it did not make.
int CheckedRawSet(lua_State* state);

// Refuses layer code the use of the file handle at the index when layer code did not open it: a
// menu script's file written, read or moved in would not hold what that script left there. The
// program's standard output and error, and the empty standard input scripts are given, are for
// every script. `call` names the use, `what` the file ("the default output"; null: a file).
// Raises the error; no C++ object may live across the call.
void RefuseLayerFileUse(lua_State* state, const char* call, int file, const char* what);
