#pragma once

#include <cmath>
#include <cstdint>

struct lua_State;

// A script number converted to a 32-bit integer: truncated toward zero, numbers beyond the
// range saturate and NaN gives 0. The generated bindings convert every integer through it.
struct QV_LuaInt {
    QV_LuaInt(double number)
    {
        if (std::isnan(number))
            value = 0;
        else if (number >= 2147483647.0)
            value = INT32_MAX;
        else if (number <= -2147483648.0)
            value = INT32_MIN;
        else
            value = int32_t(number);
    }
    operator int32_t() const { return value; }

    int32_t value;
};

// A script number converted to a byte: as an integer, of which the low 8 bits are kept (256
// gives 0, -1 gives 255).
struct QV_LuaByte {
    QV_LuaByte(double number)
        : value(uint8_t(uint32_t(QV_LuaInt(number).value) & 0xff))
    {
    }
    operator uint8_t() const { return value; }

    uint8_t value;
};

// A script text argument as the generated bindings take it (tolua_tostring). The program keeps
// texts as C strings, which end at a zero byte: a text holding one would lose what follows it
// unseen, so it raises the argument error instead.
const char* QV_LuaToText(lua_State* state, int index, const char* fallback);

// Whether the first argument is an object of the named type (given as "const T", which takes
// objects of T, of const T and of the classes derived from T). The generated getters and
// setters check their self with it: the class table hands them whatever a script passes.
bool QV_LuaSelfIs(lua_State* state, const char* constTypeName);

// Whether the argument at the index is an object that was emptied (deleted, or its owner gone):
// the generated checks refuse it, with this error, where they refuse nil, since the operation
// reads the object through its address.
bool QV_LuaIsEmptied(lua_State* state, int index, struct tolua_Error* error);

// Guards the ownership of the objects of a module's classes, applied once after the module is
// opened: `new` records the object as the script's; `delete` frees only objects that the
// script or Lua owns (releasing Lua's ownership first, so the collector never frees it again)
// and leaves the userdata empty, so later use raises the self error; `delete` of an object the
// application owns is refused. tolua.takeownership accepts only objects that the script made.
// A dotted name reaches a sub-module ("QV.GUI").
void QV_LuaGuardOwnership(lua_State* state, const char* moduleName);

// The application takes the object from here on: neither Lua's collector nor the script's
// `delete` frees it any more.
void QV_LuaReleaseObject(lua_State* state, void* object);

// Before the state closes: the objects that scripts made with `new` and never deleted are
// handed to Lua, so that closing the state frees them.
void QV_LuaCollectScriptObjects(lua_State* state);

// The application is about to destroy an object that may have reached Lua under the type
// name: its userdata is emptied (later use raises the self error) and Lua forgets it.
void QV_LuaInvalidateObject(lua_State* state, void* object, const char* typeName);

// Empties the userdata of a freed object at the index (later use raises the self error) and
// lets Lua forget it, so that an object made later at the same address gets a userdata of its own.
void QV_LuaEmptyUserdata(lua_State* state, int index);

// Pushes an application object as binding results and variables do, noting its address in the
// record of script objects (script_object_record.h): when the object is destroyed, its
// userdata is emptied and later use raises the self error. The document bindings push every
// object they hand out by pointer through here.
void QV_LuaPushObject(lua_State* state, void* object, const char* typeName);

// Raises the argument error of a binding ("#ferror in function 'NAME'.") for the argument at
// the index, which should have been of the type: for the nil that the generated checks let
// through where the operation needs an object.
[[noreturn]] void QV_LuaRaiseArgumentError(
    lua_State* state, const char* function, int index, const char* type);

// Puts the function under the name into a class's table of getters (".get") or setters
// (".set"), where the generated bindings keep theirs; nothing when the class has no such table.
void QV_LuaPutAccessor(
    lua_State* state, const char* type, const char* table, const char* name, int (*function)(lua_State*));
