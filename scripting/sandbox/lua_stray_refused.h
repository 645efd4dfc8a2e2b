#pragma once

#include <string>

struct lua_State;

// The library functions refused in layer scripts (os.execute, io.popen, os.exit) carry no mark
// of who put them where: a function of a layer script's, called by a menu script, can put one
// in a slot the menu script calls unawares (dofile, the string metatable's __index, a loader of
// require, a global of its own), where it would run with the menu script's rights. So each of
// them has one home slot (os.execute in os), and held anywhere else a script reaches it is a
// stray: put back as it was, or emptied.

// Records the function now in library[name] as refused in layer scripts, at home there.
void NoteRefusedHome(lua_State* state, const char* library, const char* name);

// Whether the value at the index is a refused function away from its home: not the table at
// `table` under the key at `key`. Cheap: one look-up for a function, none for other values.
bool IsStrayRefused(lua_State* state, int table, int key, int value);

// Walks everything a script reaches (the globals and all they hold, at any depth, the modules,
// the metatables of every type, of the tables and objects met, of the program's classes, the
// environments of library functions and the objects' own fields) and puts every stray back:
// the value the shared slots last recorded there when that is no stray, else nil. `found` gets
// the names of the slots, comma-separated. False when none was found; true also when the look
// could not finish (the call's budget ran out), as nothing is then known to be sound. A state
// no layer code was ever loaded in is not walked.
bool PutBackStrayRefused(lua_State* state, std::string& found);

// Asked by a refused function called outside layer code: when any stray is found it is put
// back and the call is refused (it may have come through one), with one console line.
bool RefusedAsStray(lua_State* state, const char* call);
