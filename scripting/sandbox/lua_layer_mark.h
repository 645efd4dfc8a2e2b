#pragma once

#include <cstddef>
#include <string>

struct lua_State;

// Code a layer script loads keeps where it came from in its chunk name, which nothing a script
// can do changes (setfenv changes what a function sees, not where it was loaded from): every
// chunk loaded for a layer script, or while its code runs, is named with this mark, and no other
// load's name begins with it. A function made from such a chunk is the layer script's wherever
// it later runs: in a menu script's call of a library function it replaced, as a metamethod, in
// a coroutine.
extern const char kLayerChunkMark[];

// The marked name of a chunk a layer script's code loads under the name asked for, which is
// shown after the mark as Lua shows chunk names.
std::string LayerChunkName(const char* asked);
// Pushes the name a chunk a script loads is given: marked when layer code loads it, else the
// name asked for, except that one forging the mark loses it.
void PushChunkName(lua_State* state, const char* asked, bool layerCode);
bool IsLayerChunkName(const char* source);
// A script finding its own file (debug.getinfo(1, 'S').source:sub(2)) is given it without the
// mark: the source and short_src of the debug.getinfo table at the (absolute) index are put
// without it.
void HideLayerMark(lua_State* state, int info);

// The Lua states this thread runs Lua on now, from the outermost call into Lua to the coroutine
// resumed last: every one has frames still running. Entering one gives back what to hand
// LeaveLuaState, which forgets it and any entered after it.
size_t EnterLuaState(lua_State* state);
void LeaveLuaState(size_t mark);

class LuaStateEntered {
public:
    explicit LuaStateEntered(lua_State* state)
        : fMark(EnterLuaState(state))
    {
    }
    ~LuaStateEntered() { LeaveLuaState(fMark); }
    LuaStateEntered(const LuaStateEntered&) = delete;
    LuaStateEntered& operator=(const LuaStateEntered&) = delete;

private:
    size_t fMark;
};

// Whether a Lua function a layer script's code made runs now on this thread: on the given
// state's stack (may be null) or on any state entered and not left.
bool LayerCodeOnStack(lua_State* state);

// coroutine.resume and coroutine.wrap that enter the coroutine they run, so that the layer
// code on its stack is seen.
void InstallEnteringCoroutines(lua_State* state);
