#pragma once

#include <cstdint>

#include "script_sandbox.h"

struct lua_State;

// The reach table is the policy the opener builds the libraries by: what a row says of a
// function is what a script meets, whatever the code that installs the libraries did.

// Keeps the library's own function of every row that names a slot (a global, "lib.name"), as
// the library opened it: what "kept" puts back and "bounded" must not leave.
void KeepLibraryFunctions(lua_State* state, const ScriptReach* rows, int32_t count);

// Makes each row's slot what the row says: kept holds the library's own function (put back when
// something else was put there); bounded holds the host's version (refused when none took the
// library's place: it never runs unbounded); refused holds a function that refuses, for every
// script. A row that refuses some kinds of script has its function refuse those, with one
// console line, and also when called by another name than its own. Rows naming no slot (an iterator
// given back, a file's method) and slots not there are left alone. Run again, it changes
// nothing it made before.
void ApplyScriptReach(lua_State* state, const ScriptReach* rows, int32_t count);
