#pragma once

#include <string>

struct lua_State;

// What every kind of script reaches in one state: the tables the globals hold (the Lua
// libraries, the program's modules and classes, the shared utilities' tables), the tables
// within them, their metatables, the classes' metatables, the string metatable, and the
// functions and tables the global table itself held before a layer script ran. A layer script
// that puts a library's own C function in another's place (io.open = os.remove) would have it
// run, unmarked, with the rights of the menu script that next calls it; so what a layer script
// changes there is put back when its step ends.
//
// Taking the snapshot walks the shared tables once; checking after a step compares their slots
// with it (one look per slot, nothing allocated unless something changed). Globals a layer
// script makes are its own, kept between frames and never taken into a snapshot.

// Takes the snapshot afresh: what is there now is what the next PutBackSharedSlots puts back.
// False when the state had no memory for it (then nothing is put back until the next taking).
bool TakeSharedSlots(lua_State* state);
// Puts every shared slot a step changed back as it was at the last taking; `changed` gets the
// names of what was put back, comma-separated (empty when nothing changed). False when the
// state had no memory to finish (what could be put back was).
bool PutBackSharedSlots(lua_State* state, std::string& changed);
// Pushes what the last taking found in the shared table at `table` under the key at `key`: nil
// when it found nothing there or did not take that table.
void PushRecordedSlot(lua_State* state, int table, int key);
// Whether the table at the index is one the last taking took as shared; `open` tells whether it is
// the global table or package.loaded, where the keys a layer script makes are its own.
bool SharedTableAt(lua_State* state, int table, bool& open);
// Pushes the name the console gives the shared table at the index ("string", "getmetatable('')").
void PushSharedTableName(lua_State* state, int table);
