#include "lua_layer_code.h"

extern "C" {
#include <lguest.h>
}

bool LayerCodeRunning(lua_State* state)
{
    return lua_guestrunning(state) != 0;
}

LayerGuestMode::LayerGuestMode(lua_State* state)
    : fState(state)
    , fWasOn(lua_setguestmode(state, 1))
{
}

LayerGuestMode::~LayerGuestMode()
{
    lua_setguestmode(fState, fWasOn);
}
