#pragma once

#include <cstdio>

extern "C" {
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
