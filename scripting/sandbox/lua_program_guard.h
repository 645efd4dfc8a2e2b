#pragma once

struct lua_State;

// A layer script starts no program: os.execute and io.popen would hold its frame for as long as
// the program runs, where the budget cannot stop them. Inside a layer script both are refused
// with one console line and give nil and the reason. Elsewhere they work as the library's, but
// no longer than the call's budget: a program os.execute runs is killed, with its process group,
// when the call's time is up or the program is asked to quit, and one io.popen starts is killed
// once the budget of the call that started it is spent. After the libraries open.
void GuardProgramStarts(lua_State* state);
