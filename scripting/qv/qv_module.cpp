/*
 * Runs the generated QV opener first, then adds the ownership and finite-value guards over it.
 */
#include "qv_module.h"

#include "binding_conventions.h"
#include "finite_arguments.h"

// The opener generated from qv.pkg.
int tolua_qv_open(lua_State* state);

int OpenQVModule(lua_State* state)
{
    tolua_qv_open(state);
    QV_LuaGuardOwnership(state, "QV");
    QV_LuaGuardFiniteValues(state);
    return 1;
}
