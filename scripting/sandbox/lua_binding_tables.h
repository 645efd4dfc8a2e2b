#pragma once

struct lua_State;

// The bindings' library keeps what it runs on in tables of its own: each class's metatable
// (which is also the class table a module holds), with its userdata cache (`tolua_ubox`), its
// field tables (`.get`, `.set`) and its collector; a module's metatable; each object's peer
// (its environment). The library reads them without looking at what they hold: a number where
// it expects the userdata cache, or an environment that is not a table, and the next object
// pushed crashes the program. So scripts never hold these tables, only stand-ins that read
// through and refuse writes, and peers are only tables, only on the program's objects.

// Whether the key at the index names one of the bindings' own slots (the userdata cache, a
// field table, the collector): never handed to a script, whatever it indexes.
bool IsBindingSlot(lua_State* state, int key);

// Whether the table at the index is one the bindings made and read: a class's metatable or a
// module's (one whose events the bindings run).
bool IsBindingTable(lua_State* state, int index);

// Pushes the stand-in of the bindings' table at the index, made once for each: a table with no
// slots of its own that reads through to the table (never its own slots), runs the static
// setters and calls of a class, refuses every other write, and hides its metatable. A class's
// stand-in is registered under the class's name, so that `Class:new()` takes it for the class.
void PushBindingStandIn(lua_State* state, int table);

// Pushes the function getmetatable asks what to show of a metatable: given one, it gives the
// stand-in of a table of the bindings', false for a stand-in's own metatable, and nothing for
// any other (shown as it is).
void PushShownMetatableFunction(lua_State* state);

// Replaces every class table the module at the index holds with its stand-in. Run after the
// module is opened and its events guarded; opening the module again puts the classes back,
// which the next run replaces again.
void StandInClassTables(lua_State* state, int module);

// tolua.setpeer gives a peer (a table, or nil for none) only to an object of the program;
// tolua.getpeer gives one only from such an object (nil when it has none).
void GuardPeers(lua_State* state);
