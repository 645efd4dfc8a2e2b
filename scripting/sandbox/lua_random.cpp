/*
 * Replaces math.random and math.randomseed with closures over two generators held in Lua userdata.
 * Each call asks whether layer code is running and uses that side's generator, so both functions
 * must carry the same pair in the same order for a seed to reach later draws.
 */
#include "lua_random.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "lua_layer_code.h"

namespace {

// The generator's state in a userdata, which never moves: random_data points into the buffer.
struct Generator {
    random_data fData;
    char fState[128];
};

// Upvalues of both functions: the generator of layer code, then that of the other scripts.
Generator& GeneratorFor(lua_State* state)
{
    const int which = LayerCodeRunning(state) ? 1 : 2;
    return *static_cast<Generator*>(lua_touserdata(state, lua_upvalueindex(which)));
}

int Random(lua_State* state)
{
    int32_t drawn = 0;
    // Drawn before the arguments are checked, so a call that then raises still advances the
    // sequence.
    random_r(&GeneratorFor(state).fData, &drawn);
    // As the library's: the remainder keeps r below 1.
    const lua_Number r = lua_Number(drawn % RAND_MAX) / lua_Number(RAND_MAX);
    switch (lua_gettop(state)) {
    case 0:
        lua_pushnumber(state, r);
        break;
    case 1: {
        const int high = luaL_checkint(state, 1);
        luaL_argcheck(state, 1 <= high, 1, "interval is empty");
        lua_pushnumber(state, std::floor(r * high) + 1);
        break;
    }
    case 2: {
        const int low = luaL_checkint(state, 1);
        const int high = luaL_checkint(state, 2);
        luaL_argcheck(state, low <= high, 2, "interval is empty");
        // The width is computed in lua_Number, as high - low + 1 could overflow an int. For -2 and
        // 2, r = 0.5 gives floor(2.5) - 2 = 0.
        lua_pushnumber(state, std::floor(r * (lua_Number(high) - low + 1)) + low);
        break;
    }
    default:
        return luaL_error(state, "wrong number of arguments");
    }
    return 1;
}

int RandomSeed(lua_State* state)
{
    srandom_r(unsigned(luaL_checkint(state, 1)), &GeneratorFor(state).fData);
    return 0;
}

void PushGenerator(lua_State* state)
{
    auto* generator = static_cast<Generator*>(lua_newuserdata(state, sizeof(Generator)));
    // initstate_r needs the data's state pointer null beforehand.
    std::memset(generator, 0, sizeof *generator);
    initstate_r(1, generator->fState, sizeof generator->fState, &generator->fData);
}

} // namespace

void InstallScriptRandom(lua_State* state)
{
    const int top = lua_gettop(state);
    lua_getglobal(state, "math");
    if (lua_istable(state, -1)) {
        const int math = lua_gettop(state);
        PushGenerator(state);
        PushGenerator(state);
        // Copies go to the first closure; the originals left on the stack become the second's
        // upvalues.
        lua_pushvalue(state, math + 1);
        lua_pushvalue(state, math + 2);
        lua_pushcclosure(state, Random, 2);
        lua_setfield(state, math, "random");
        lua_pushcclosure(state, RandomSeed, 2);
        lua_setfield(state, math, "randomseed");
    }
    lua_settop(state, top);
}
