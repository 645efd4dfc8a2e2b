#pragma once

struct lua_State;

// The bindings' own machinery, as a script can reach it: every class table of a module holds
// the events Lua calls on its objects (__index, __newindex, __gc, the operators) and the
// collector that frees an object, and the tolua table offers casting. Called directly, with
// arguments Lua itself never passes, each would read memory that is not an object's or free
// one that is still used.

// Whether the value at the index is an object the bindings made: a userdata holding one
// pointer, whose metatable the bindings registered under a type name.
bool IsBoundObject(lua_State* state, int index);

// Whether the object at the index holds a peer (its fields, tolua.getpeer) that layer code did not
// make: a menu script's fields, which layer code neither writes nor replaces.
bool HoldsPeerOfAnother(lua_State* state, int index);
// Whether layer code may give the object at the index fields (a peer): one it made itself, which
// Lua owns, and whose peer, if any, is its own. An object handed to it (the document, a layer) is
// every script's.
bool LayerCodeMayGiveFields(lua_State* state, int index);

// Whether the table at the index is the metatable of objects of the program (a bound class, or
// the Lua library's files): a script may not give it to another value, nor take it from one.
bool IsHostMetatable(lua_State* state, int index);

// Whether the value at the index is a class's or a module's event as guarded here.
bool IsGuardedBindingEvent(lua_State* state, int index);

// Guards the events and collectors of every class of the module table at the index, and of
// the module's own metatable: an event runs only on the arguments Lua gives it, a collector
// only when the event that frees the object calls it, and the object's userdata is emptied
// once freed, so that later use raises the self error.
void GuardBindingEvents(lua_State* state, int module);

// tolua.cast takes an object only to a type it is (its own or one it derives from), and
// tolua.inherit, which would let a table stand for any object, refuses.
void GuardToluaLibrary(lua_State* state);
