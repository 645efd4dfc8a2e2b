#include "lua_layer_code.h"

extern "C" {
#include <lguest.h>
}

bool LayerCodeRunning(lua_State* state)
{
    if (!state)
        state = lua_callingstate();
    return state && lua_guestrunning(state);
}
