#pragma once

struct lua_State;

// The modules layer code loads are its own. Its `package` (a field of the layer scripts'
// globals) has a loaded, a preload and a loaders table of its own, and reads the rest (the path,
// seeall) through to the shared one. require, called by layer code, looks in that loaded table
// and loads a module a script wrote anew there; called by any other script it is the library's,
// with the shared package.loaded. So a module a layer script changes, or one it made, never
// reaches a menu or tool script's require, and a module a menu script loaded is loaded anew for
// layer code rather than handed over (layer code could not change it, and the same layer
// script would fail or not by what the user ran before). Lua's libraries and the program's
// modules are every script's, read-only to layer code.

// Puts the layer's require in place of the library's and makes the layer scripts' package
// table. After TrimScriptLibraries (whose searchers the layer's loaders take).
void InstallLayerModules(lua_State* state);

// Pushes the layer scripts' package table, or nil in a state without one.
void PushLayerPackage(lua_State* state);
