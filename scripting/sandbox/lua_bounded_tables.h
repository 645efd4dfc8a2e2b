#pragma once

struct lua_State;

// Puts the host's own table.sort and table.concat in the state's table library. They keep the
// library's behaviour, but work that runs in C, where the budget's hook never runs, looks at the
// call's budget as it goes and stops with the script when it has run out: sorting many long
// strings compares them in C for minutes, and joining thousands of long strings copies them
// again and again. concat works out the length of its result first and takes it in one block,
// so that a result larger than the script's memory fails at once.
void InstallBoundedTableFunctions(lua_State* state);
