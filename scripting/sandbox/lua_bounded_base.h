#pragma once

struct lua_State;

// Puts the host's own unpack and collectgarbage in the state, and its own os.exit and
// os.setlocale (which reads the locale and changes nothing: it is the whole program's).
// unpack counts what it is asked for in 64 bits and refuses more than the stack can hold (the
// library's count overflows and writes past the stack). collectgarbage works in small steps
// that look at the call's budget, so that a full collection of a large heap cannot hold a call
// past it; a step multiplier is kept small for the same reason. os.exit never ends the process:
// a layer script is refused it, any other script asks the program to quit as its Quit command
// does (which asks to save what is unsaved) and ends there. setfenv refuses layer code any
// function it did not make, and the thread's environment.
void InstallBoundedBaseFunctions(lua_State* state);
