#pragma once

#include <cstddef>

struct lua_State;

// Takes out of the standard libraries what would let a script get past the host's limits:
// native code (package.loadlib and the C-library searchers of require, which could bring back
// an unguarded debug library), precompiled chunks (string.dump, and binary chunks given to
// load, loadstring, loadfile, dofile or require, whose byte code can read and write any
// memory), and the debug functions that reach into closures, locals, environments and the
// hook. debug keeps traceback and getinfo, and the metatable functions the handler guards put
// there. Right after the libraries open, before the other guards wrap what is left.
void TrimScriptLibraries(lua_State* state);

// As luaL_loadbuffer, for the host's own loads: source text only, a first line starting with
// '#' skipped as luaL_loadfile does. A binary chunk is refused with a message naming it.
int LoadScriptText(lua_State* state, const char* text, size_t size, const char* chunkName);
// As luaL_loadfile, text only; without a path it is refused (scripts have no standard input).
int LoadScriptFile(lua_State* state, const char* path);
