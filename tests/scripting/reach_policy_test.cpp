#include <string>

#include "lua_reach_policy.h"
#include "script_test_support.h"

// The reach table is the policy the libraries are built by: a row changed is what scripts meet.
namespace {

std::string Said(lua_State* state, const char* code)
{
    if (luaL_dostring(state, code) != 0) {
        const std::string error = lua_tostring(state, -1);
        lua_pop(state, 1);
        return "error: " + error;
    }
    const std::string said = lua_isstring(state, -1) ? lua_tostring(state, -1) : luaL_typename(state, -1);
    lua_pop(state, 1);
    return said;
}

TEST_F(HostTest, ARowOfTheReachTableChangedIsABehaviourChanged)
{
    lua_State* state = host.fState;
    using K = ScriptReachKind;
    const ScriptReach rows[] = {
        // Kept: the library's own, in place of the host's view of metatables.
        { "getmetatable", K::kKept, 0 },
        { "os.getenv", K::kRefused, 0 },
        // Bounded with no host version: refused rather than run unbounded.
        { "tostring", K::kBounded, 0 },
        { "os.time", K::kKept, kInterfaceScripts },
        { "no.such", K::kRefused, 0 },
    };
    EXPECT_EQ(Said(state, "return tostring(getmetatable(QV.Vector2:new_local()) == QV.Vector2)"), "true");
    EXPECT_EQ(Said(state, "return type(os.getenv('HOME'))"), "string");
    ApplyScriptReach(state, rows, int32_t(sizeof rows / sizeof rows[0]));
    const struct {
        const char* code;
        const char* said;
    } cases[] = {
        { "return type(getmetatable(QV.Vector2:new_local()).tolua_ubox)", "table" },
        { "return select(2, pcall(os.getenv, 'HOME'))", "os.getenv is not available to scripts" },
        { "return select(2, pcall(tostring, 1))", "tostring is not available to scripts" },
        { "return select(2, pcall(os.time))", "os.time refused: refused to scripts of this kind" },
        { "return type(os.clock())", "number" },
    };
    for (const auto& c : cases)
        EXPECT_NE(Said(state, c.code).find(c.said), std::string::npos) << c.code << "\n" << Said(state, c.code);
    // Applied again, it changes nothing it made.
    lua_getglobal(state, "os");
    lua_getfield(state, -1, "time");
    const void* before = lua_topointer(state, -1);
    lua_pop(state, 2);
    ApplyScriptReach(state, rows, int32_t(sizeof rows / sizeof rows[0]));
    lua_getglobal(state, "os");
    lua_getfield(state, -1, "time");
    EXPECT_EQ(lua_topointer(state, -1), before);
    lua_pop(state, 2);
}

} // namespace
