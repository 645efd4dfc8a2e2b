/*
 * Keeps infinities and NaN out of the numbers that scripts hand to documents, in two ways. Single
 * arguments are checked as they are converted, and vector and colour values by their components.
 * Members that change a value object in place are replaced by a closure that calls the original,
 * looks at the object afterwards and puts its old bytes back if the result is not finite. Both
 * ways end in the same error text, built from the generated binding's name.
 */
#include "finite_arguments.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include "tolua++.h"

#include "qv_color.h"
#include "qv_vector.h"

namespace {

// NaN and infinity are spelled out because printf's words for them differ between platforms. Nine
// significant digits are enough to tell any two floats apart.
std::string NumberWords(double value)
{
    char text[40];
    if (std::isnan(value))
        std::snprintf(text, sizeof text, "nan");
    else if (std::isinf(value))
        std::snprintf(text, sizeof text, value < 0 ? "-inf" : "inf");
    else
        std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// "error in function 'SetValue'. argument #3: " or "error in variable 'fLength'. ", from the
// generated names "tolua_<package>_<module>_<class>_<method><overload>" and
// "tolua_set_<class>_<variable>".
std::string Where(const char* function, int index)
{
    std::string name = function ? function : "";
    while (!name.empty() && name.back() >= '0' && name.back() <= '9')
        name.pop_back();
    // Tested before the erase below removes the prefix. "tolua_QV_Vector2_Set00" loses its digits
    // and then all up to the last underscore, leaving "Set"; "tolua_set_QV_Vector2_x" leaves "x"
    // and counts as a variable, whose message has no argument number.
    const bool variable = name.rfind("tolua_set_", 0) == 0;
    const size_t last = name.rfind('_');
    if (last != std::string::npos)
        name.erase(0, last + 1);
    if (variable)
        return "error in variable '" + name + "'. ";
    return "error in function '" + name + "'. argument #" + std::to_string(index) + ": ";
}

// Leaves the error's words on the stack; the texts are gone before lua_error jumps past them.
void PushWords(lua_State* state, const char* function, int index, const std::string& what)
{
    const std::string words = Where(function, index) + what + " is beyond " + NumberWords(-FLT_MAX) + " to "
        + NumberWords(FLT_MAX) + ", the numbers a document keeps";
    // Lua makes its own copy, so the string may be destroyed on return.
    lua_pushstring(state, words.c_str());
}

bool Finite(std::initializer_list<float> numbers)
{
    for (float number : numbers) {
        if (!std::isfinite(number))
            return false;
    }
    return true;
}

// Returns normally only when every number is finite. The inner block ends the life of the string
// before lua_error leaves the function without running destructors. For 1 and infinity the text
// starts "the value (1, inf)".
void CheckNumbers(lua_State* state, std::initializer_list<float> numbers, int index, const char* function)
{
    if (Finite(numbers))
        return;
    {
        std::string what = "the value (";
        for (float number : numbers)
            what += (what.back() == '(' ? "" : ", ") + NumberWords(number);
        PushWords(state, function, index, what + ")");
    }
    lua_error(state);
}

} // namespace

// The range is tested while the number is still a double: 1e39 is finite there but has no float to
// convert to. The fallback passes through the same test.
float QV_LuaFiniteFloat(lua_State* state, int index, double fallback, const char* function)
{
    const double number = tolua_tonumber(state, index, fallback);
    if (std::isfinite(number) && std::fabs(number) <= FLT_MAX)
        return float(number);
    PushWords(state, function, index, "the number " + NumberWords(number));
    lua_error(state);
    // Not reached, since lua_error does not return; it only satisfies the compiler.
    return 0;
}

void QV_LuaCheckFinite(lua_State* state, const QV_Vector2& value, int index, const char* function)
{
    CheckNumbers(state, { value.x, value.y }, index, function);
}

void QV_LuaCheckFinite(lua_State* state, const QV_Vector3& value, int index, const char* function)
{
    CheckNumbers(state, { value.x, value.y, value.z }, index, function);
}

void QV_LuaCheckFinite(lua_State* state, const QV_ColorVector& value, int index, const char* function)
{
    CheckNumbers(state, { value.r, value.g, value.b, value.a }, index, function);
}

namespace {

// The value classes of QV whose objects documents hold, with the members that change them.
struct GuardedValue {
    const char* type;
    size_t size;
    bool (*finite)(const void* value);
    void (*check)(lua_State* state, const void* value, const char* function);
};

// Has no general body, so a class added to kGuardedValues needs its own specialisation.
template <typename Value> bool IsFinite(const void* value);

template <> bool IsFinite<QV_Vector2>(const void* value)
{
    const auto& v = *static_cast<const QV_Vector2*>(value);
    return Finite({ v.x, v.y });
}

template <> bool IsFinite<QV_Vector3>(const void* value)
{
    const auto& v = *static_cast<const QV_Vector3*>(value);
    return Finite({ v.x, v.y, v.z });
}

template <> bool IsFinite<QV_ColorVector>(const void* value)
{
    const auto& v = *static_cast<const QV_ColorVector*>(value);
    return Finite({ v.r, v.g, v.b, v.a });
}

// Raises the error for self; the name is made as the generated bindings' names are.
template <typename Value> void CheckSelf(lua_State* state, const void* value, const char* function)
{
    QV_LuaCheckFinite(state, *static_cast<const Value*>(value), 1, function);
}

// Guarded finds its row by position, through the number that Guard stored in the closure.
const GuardedValue kGuardedValues[] = {
    { "QV_Vector2", sizeof(QV_Vector2), IsFinite<QV_Vector2>, CheckSelf<QV_Vector2> },
    { "QV_Vector3", sizeof(QV_Vector3), IsFinite<QV_Vector3>, CheckSelf<QV_Vector3> },
    { "QV_ColorVector", sizeof(QV_ColorVector), IsFinite<QV_ColorVector>, CheckSelf<QV_ColorVector> },
};

// The methods that change self; the variables' setters are all guarded.
const char* const kChangingMethods[] = { "Set", "Rotate", "NormMe", "Normalize", "Invert" };

// Size of the byte buffers in Guarded; the assertion must name each class in the table, or a
// larger one could overrun them.
constexpr size_t kLargestValue = 16;
static_assert(sizeof(QV_Vector2) <= kLargestValue && sizeof(QV_Vector3) <= kLargestValue
    && sizeof(QV_ColorVector) <= kLargestValue);

// Upvalues: the member, the row of kGuardedValues, the member's name as the generated bindings
// name theirs ("tolua_set_QV_Vector2_x", "tolua_QV_Vector2_Set").
int Guarded(lua_State* state)
{
    const GuardedValue& row = kGuardedValues[lua_tointeger(state, lua_upvalueindex(2))];
    tolua_Error error;
    // When self is not an object of the row's class it stays null, and the member runs unwatched
    // and deals with the bad self itself.
    void* self = tolua_isusertype(state, 1, row.type, 0, &error) ? tolua_tousertype(state, 1, nullptr) : nullptr;
    unsigned char before[kLargestValue];
    if (self)
        std::memcpy(before, self, row.size);
    // Puts the original member below its arguments, as lua_call expects. With three arguments the
    // top is then 4, so 3 are passed.
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    // A value that was not finite before (made by arithmetic) may go on being used as it is.
    if (self && !row.finite(self) && std::memcmp(before, self, row.size) != 0) {
        const size_t length = row.size;
        unsigned char after[kLargestValue];
        // The rejected bytes are kept for the message, and the object gets its old ones back
        // before the error is raised, so a script that catches the error finds the value
        // unchanged. Plain arrays need no destructor when lua_error jumps.
        std::memcpy(after, self, length);
        std::memcpy(self, before, length);
        // The words are made from the value the member left.
        row.check(state, after, lua_tostring(state, lua_upvalueindex(3)));
    }
    // The call consumed the member and its arguments, so what remains on the stack is exactly its
    // results.
    return lua_gettop(state);
}

// Wraps the function under the key of the table at the top of the stack.
void Guard(lua_State* state, int row, const char* key, const char* name)
{
    // An absolute index, which stays valid while the pushes below move the top.
    const int table = lua_gettop(state);
    lua_pushstring(state, key);
    lua_rawget(state, table);
    // A class need not have every method of kChangingMethods; a missing one is left missing.
    if (!lua_isfunction(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    lua_pushinteger(state, row);
    lua_pushstring(state, name);
    // Takes the function, row and name off the stack as upvalues 1, 2 and 3, the order in which
    // Guarded reads them.
    lua_pushcclosure(state, Guarded, 3);
    lua_pushstring(state, key);
    // lua_rawset wants the key below the value, so the key slides under the closure, which then
    // replaces the original.
    lua_insert(state, -2);
    lua_rawset(state, table);
}

} // namespace

// Must run after the classes are registered, because a class without a metatable is skipped. A
// second run would wrap the wrappers again.
void QV_LuaGuardFiniteValues(lua_State* state)
{
    const int rows = int(sizeof kGuardedValues / sizeof kGuardedValues[0]);
    for (int row = 0; row < rows; row++) {
        luaL_getmetatable(state, kGuardedValues[row].type);
        if (!lua_istable(state, -1)) {
            lua_pop(state, 1);
            continue;
        }
        for (const char* method : kChangingMethods) {
            const std::string name = std::string("tolua_") + kGuardedValues[row].type + "_" + method;
            Guard(state, row, method, name.c_str());
        }
        lua_pushstring(state, ".set");
        lua_rawget(state, -2);
        if (lua_istable(state, -1)) {
            std::vector<std::string> keys;
            lua_pushnil(state);
            while (lua_next(state, -2)) {
                // The type is tested first because lua_tostring turns a number key into a string
                // in place, which would confuse lua_next.
                if (lua_type(state, -2) == LUA_TSTRING)
                    keys.push_back(lua_tostring(state, -2));
                lua_pop(state, 1);
            }
            for (const std::string& key : keys)
                Guard(state, row, key.c_str(), ("tolua_set_" + std::string(kGuardedValues[row].type) + "_" + key).c_str());
        }
        // Drops the ".set" value, table or nil, together with the metatable, so each row starts
        // with the stack as it was.
        lua_pop(state, 2);
    }
}
