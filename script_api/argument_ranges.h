#pragma once

#include <string>

struct lua_State;

// The script doors to the stored values whose range the document's reader keeps
// (field_ranges.h): each binding argument named in the table is checked against its field's
// range before the binding runs, so that a script gets an error naming the value and the range
// instead of a document that would save as it does not read back. Applied once after the
// module is opened; the checks wrap the bindings as they stand (overloads included).
void CheckArgumentRanges(lua_State* state);

// Leaves "error in function 'FUNCTION'. WHY" on the stack for lua_error, which the caller raises
// once the texts it made are gone (the error jumps past their destructors).
void PushRangeError(lua_State* state, const char* function, const std::string& why);
