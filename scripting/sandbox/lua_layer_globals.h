#pragma once

struct lua_State;

// Layer scripts keep their globals in a table of their own, shared by every layer script and
// made as theirs (lguest.h): what they set there is theirs to change from frame to frame, and
// what they read there and do not hold comes from the globals menu and tool scripts share, which
// layer code reads but never writes; `package` is theirs (lua_layer_modules.h). Pushes that table, made on first use.
void PushLayerGlobals(lua_State* state);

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
