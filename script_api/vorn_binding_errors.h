#pragma once

#include <cstdio>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include "tolua++.h"

#include "binding_conventions.h"

// Raises the argument error of a binding for the argument at the index, which should have been
// of the type (see QV_LuaRaiseArgumentError).
[[noreturn]] inline void VornRaiseArgumentError(
    lua_State* state, const char* function, int index, const char* type)
{
    QV_LuaRaiseArgumentError(state, function, index, type);
}

// Raises the error of a binding whose layer argument at the index is a layer, but not one of the
// document's: never one, or taken out of it since.
[[noreturn]] inline void VornRaiseLayerNotInDocument(lua_State* state, const char* function, int index)
{
    luaL_error(state, "error in function '%s'. argument #%d is a layer that is not, or no longer, in the document",
        function, index);
    __builtin_unreachable();
}
