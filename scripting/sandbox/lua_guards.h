#pragma once

struct lua_State;

// Lua runs error handlers called from a hook, and finalisers always, with hooks off: a loop in
// one of them would never meet the time budget. These guards run the script's handlers and
// finalisers in a thread of their own, under the hook (LuaLimits::CallHooked).

// Replaces xpcall, getmetatable, debug.getmetatable, debug.setmetatable and debug.getregistry
// so that every finaliser a script gives a userdata is guarded. A script sees a userdata's
// metatable through a view that reads and writes the metatable itself; a "__gc" written through
// it is stored guarded. debug.setmetatable gives the userdata a copy of the table.
void InstallHandlerGuards(lua_State* state);

// Pushes a message for the error value at the index: a string or number as it is, a value whose
// __tostring gives a string that string (run under the hook), anything else a line naming its
// type; a text longer than 2000 bytes or 40 lines is cut there, the bytes left out counted.
// False when the call ran out of time while converting: then the stop error is pushed.
bool PushErrorText(lua_State* state, int index, const char* name);
