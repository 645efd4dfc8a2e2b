#pragma once

struct lua_State;

// Puts the host's own string.find, string.match, string.gmatch, string.gsub and string.rep in
// the state's string library. They keep the library's behaviour, but their matching counts its
// steps and stops with the script when the call's time budget runs out (a pattern such as
// "a*a*a*...b" backtracks for hours inside one library call, where the budget's hook never
// runs), and repetition builds its result at once instead of one piece at a time.
void InstallBoundedStringFunctions(lua_State* state);
