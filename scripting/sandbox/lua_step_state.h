#pragma once

#include <vector>

struct lua_State;

// What a Lua state carries, outside its tables, that one script's choice changes for every
// script after it: the collector's settings (its pause, its step multiplier, whether it runs),
// the io library's default input and output, and the one metatable each of nil, booleans,
// numbers, functions, threads and light userdata share. A layer script that stops the
// collector, or sets its pause past reach, would leave every later script to run out of memory;
// one that sets the default output would have menu scripts write where it chose. Taken with
// the shared slots, put back when a layer step ends.

// Called once the libraries are open: where the io library keeps its default files.
void NoteIoLibrary(lua_State* state);

// collectgarbage("stop") and ("restart") say here whether scripts left the collector stopped:
// the state tells no one.
void NoteCollectorStopped(lua_State* state, bool stopped);

// Records the pieces as they are now. Raises Lua's memory error when it has no room.
void TakeStepState(lua_State* state);

// Puts back every piece changed since the last taking; `changed` gets the name of each, as a
// script would change it ("collectgarbage('setpause')", "io.output", "getmetatable(0)").
void PutBackStepState(lua_State* state, std::vector<const char*>& changed);
