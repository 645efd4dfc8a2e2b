#pragma once

struct lua_State;

// A layer script starts no program: os.execute and io.popen would hold its frame for as long as
// the program runs, where the budget cannot stop them. Inside a layer script both are refused
// with one console line and give nil and the reason. Elsewhere they work as the library's, but
// no longer than the call's budget: a program os.execute runs is killed, with all it started in
// whatever group or session, when the call's time is up or the program is asked to quit, and what
// it left running ends when the call ends; one io.popen starts, with all it
// starts in whatever group, ends once the budget of the call that started it is spent or a quit
// is asked for (PlatOpenKeptProgram). A write to a program that ended fails with the write's
// error. Before InstallHeldFiles, which counts what io.popen opens.
void GuardProgramStarts(lua_State* state);
