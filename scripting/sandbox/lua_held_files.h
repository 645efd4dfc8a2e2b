#pragma once

#include <cstdint>

struct lua_State;

// The most files the scripts of one state may hold open at once, counted apart for layer code
// and for the other scripts (so the program holds at most twice as many for its scripts). Every open file is one of the
// process's descriptors, of which the system grants a fixed number: a script that opened all of
// them would leave the program unable to save, to write its frames, its recovery copy or its
// settings. Real scripts hold a handful.
constexpr int32_t kScriptMostOpenFiles = 128;

// Puts the host's own openings in the state: io.open, io.input and io.output given a name,
// io.popen and io.tmpfile. Each counts the files the state's scripts hold open (a file a script
// dropped without closing counts until it is collected: once the count is reached, the
// collector runs under the call's budget before a file is refused), and refuses one more with
// "too many files open at once". What io.open opened is asked where it really lies, so that a
// link swapped in after its name was looked at cannot reach the system's own trees (/proc, /sys,
// /dev); os.remove and os.rename refuse names there. After GuardLuaFileOpeners and
// GuardProgramStarts, whose functions these wrap.
void InstallHeldFiles(lua_State* state);

// How many files the state's scripts hold open now.
int32_t HeldScriptFiles(lua_State* state);
