#pragma once

struct lua_State;

// math.random and math.randomseed draw from generators of the state's own instead of the C
// library's one for the whole process: one for layer code and one for every other script, so
// that a layer step seeding its numbers leaves the numbers menu and tool scripts draw as they
// were. Each draws the sequence the C library's rand() gives after the same seed (and an
// unseeded one as after seed 1), so that a seeded script draws what it always drew.
void InstallScriptRandom(lua_State* state);
