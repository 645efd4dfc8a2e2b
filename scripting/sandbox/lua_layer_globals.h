#pragma once

struct lua_State;

// Layer scripts keep their globals in a table of their own, shared by every layer script and
// made as theirs (lguest.h): what they set there is theirs to change from frame to frame, and
// what they read there and do not hold comes from the globals menu and tool scripts share, which
// layer code reads but never writes; `package` is theirs (lua_layer_modules.h). Pushes that table, made on first use.
void PushLayerGlobals(lua_State* state);
