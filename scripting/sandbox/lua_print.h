#pragma once

#include <cstddef>

struct lua_State;

// The Lua global print: strings, numbers, booleans and nil joined by TABs (tables, functions
// and userdata are left out, with no TAB of their own) as one console print in the interface
// colour Text, cut after 16 KiB or 128 lines. A print, as an alert, is where a script spends its
// budget in C: the budget is looked at after each.
int LuaPrint(lua_State* state);
// The Lua global _ALERT, the handler of every script call: each string or number argument is
// its own console print in dark red. Returns nothing, so the failed call's result is nil.
int LuaAlert(lua_State* state);

// Cuts the text on top of the stack after `maxBytes` bytes or `maxLines` lines, whichever comes
// first, saying how many bytes were left out (with those the caller left out before): the
// console takes a while for every line, and a script could hand it hundreds of megabytes in one
// call.
void CutTextOnTop(lua_State* state, size_t maxBytes, int maxLines, size_t alreadyLeftOut = 0);
