#pragma once

struct lua_State;

// Puts the host's own table.sort, table.concat, table.insert and table.remove in the state's
// table library. They keep the library's behaviour, but work that runs in C, where the budget's
// hook never runs, looks at the call's budget as it goes and stops with the script when it has
// run out: sorting many long strings compares them in C for minutes, joining thousands of long
// strings copies them again and again, and inserting at a position far below a table's start
// moves its entries billions of times. concat works out the length of its result first and
// takes it in one block, so that a result larger than the script's memory fails at once.
void InstallBoundedTableFunctions(lua_State* state);
