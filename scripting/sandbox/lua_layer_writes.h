#pragma once

struct lua_State;

// Layer code changes only what it made. Every library function that writes a table, a
// metatable or a setting all scripts share refuses layer code at the write, with an error naming
// what was refused and one console line: rawset and the table library's writers on a shared
// table (an open one's own keys aside), setmetatable on a shared table, debug.setmetatable on a
// shared table or on a value whose type shares one metatable (strings, numbers, functions...),
// the collector's settings, and the io library's default input and output. What it writes with
// plain assignment into shared tables is put back after its step (PutBackSharedSlots).
// Which functions refuse is read from the writable table's rows that layer code may not write
// (ScriptWritableTable, fRefusedBy). After the bounded functions are installed, whose versions
// these wrap.
void InstallLayerWriteRefusals(lua_State* state);
