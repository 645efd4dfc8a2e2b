#pragma once

struct lua_State;

// A layer script starts no program: os.execute and io.popen would hold its frame for as long as
// the program runs, where the budget cannot stop them. Inside a layer script both are refused
// with one console line and give nil and the reason; elsewhere they work as the library's.
// After the libraries open.
void GuardProgramStarts(lua_State* state);
