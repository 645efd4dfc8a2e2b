#pragma once

struct lua_State;
struct QV_Vector2;
struct QV_Vector3;
struct QV_ColorVector;

// The number arguments of the document's bindings that the program keeps as floats. A document
// file holds finite numbers only (its writer would put 0 for NaN and the largest float for an
// infinity), so a number a float cannot hold as it is (NaN, an infinity, beyond the float range)
// raises an error naming the value and the range instead of being kept and changed at the save.
// `function` is the generated binding's own name (__func__), of which the words say the method
// or the variable.

// The number at the index as a float.
float QV_LuaFiniteFloat(lua_State* state, int index, double fallback, const char* function);

// Raises the error for the object argument at the index when one of its numbers is not finite.
void QV_LuaCheckFinite(lua_State* state, const QV_Vector2& value, int index, const char* function);
void QV_LuaCheckFinite(lua_State* state, const QV_Vector3& value, int index, const char* function);
void QV_LuaCheckFinite(lua_State* state, const QV_ColorVector& value, int index, const char* function);

// The object argument at the index as it was read, once checked.
template <typename Value> Value* QV_LuaFiniteObject(lua_State* state, Value* value, int index, const char* function)
{
    if (value)
        QV_LuaCheckFinite(state, *value, index, function);
    return value;
}

// The vectors and colours that document objects hold are reached by reference too (a channel's
// value, a point's position), where the value classes' own setters and in-place methods change
// them: each of those that leaves its object holding a number that is not finite puts the value
// back and raises the error. Applied once after the QV module is opened.
void QV_LuaGuardFiniteValues(lua_State* state);
