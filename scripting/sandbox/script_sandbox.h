#pragma once

#include <cstdint>

struct lua_State;

// The kinds of script one state runs that the host tells apart: layer code (a document's layer
// scripts, on rendering threads while a frame is made, and whatever their code made, wherever it
// runs) and the scripts of the interface thread (menu and tool scripts and what the console
// runs, which share one thread, one budget and one set of rights).
enum ScriptKind : uint8_t {
    kLayerScripts = 1,
    kInterfaceScripts = 2,
    kEveryScript = 3,
};

// What a script meets when it calls one of the functions the Lua libraries give it.
enum class ScriptReachKind : uint8_t {
    // The library's own function: its work in C is short or looks at the budget already (it
    // calls back into Lua, where the hook runs).
    kKept,
    // The host's own version: it bounds the work in C the library's could do without end, or
    // guards the files and programs it would reach.
    kBounded,
    // A function that refuses, for every script, with its reason.
    kRefused,
};

struct ScriptReach {
    // As a script names it: "print", "string.find", "file:read", "package.loaders[2]".
    const char* fName;
    ScriptReachKind fKind;
    // The kinds of script the function refuses, with one console line, though it works for the
    // others.
    uint8_t fRefusedIn;
};

// Every function a script of any kind can reach in the Lua libraries, host functions of the
// libraries (print, _ALERT) included; the host's own API (QV and the application's tables) is
// described elsewhere. A function a script could reach that is not here is a fault.
const ScriptReach* ScriptReachTable(int32_t& count);

// Opens the Lua libraries in a new state and makes them the ones the table lists: what is
// refused taken out, what is bounded put in its place, the budget's hook guarded. The order is
// fixed here: the trimming first (so that what the guards wrap is what stays), the handler
// guards last (they wrap getmetatable and the debug functions the trimming kept).
void OpenScriptLibraries(lua_State* state);
