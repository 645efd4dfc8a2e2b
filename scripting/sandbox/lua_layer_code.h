#pragma once

struct lua_State;

// Whether layer code runs now on the state: the Lua core's guest flag (lguest.h). The core sets
// it while a layer step runs and carries it with every frame of a function layer code made, into
// what that frame calls (metamethods, handlers, the coroutines it starts or resumes, which are
// only those it made); a finaliser runs as its maker did. No name, environment or table a script
// gives changes it. Every binding that asks is handed the state it was called on.
bool LayerCodeRunning(lua_State* state);

// Guest mode (lguest.h) for the life of one: around every step of layer code.
class LayerGuestMode {
public:
    explicit LayerGuestMode(lua_State* state);
    ~LayerGuestMode();
    LayerGuestMode(const LayerGuestMode&) = delete;
    LayerGuestMode& operator=(const LayerGuestMode&) = delete;

private:
    lua_State* fState;
    int fWasOn;
};

// Inside layer code, a call that would make the frame being made again (setting the frame,
// redrawing, reading a document, duplicating a layer) is refused: true after the one console
// line naming the call (and the layer, when a layer step runs). False outside layer code. With a
// reason, the line gives that reason instead (calls layer code may never make: starting programs,
// opening windows, adding layers). Defined by the layer script runner, which says the line once
// per script.
bool RefusedInLayerScript(lua_State* state, const char* call, const char* reason = nullptr);
