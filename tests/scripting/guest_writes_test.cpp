#include <memory>

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lguest.h>
#include <lobject.h>
#include <ltable.h>
#include <lua.h>
#include <lualib.h>
}

// The Lua core's refusal of guest code's writes, in a bare state: what guest code is refused
// leaves the table as it was, down to the slots a key takes that no loop over it shows.
namespace {

// The slots of the table's hash part that hold a key, a nil-valued one included (next() passes
// over those, so no script sees them, but they fill the table until its next resize).
int KeyedSlots(lua_State* state, int index)
{
    const auto* table = static_cast<const Table*>(lua_topointer(state, index));
    int keyed = 0;
    for (int i = 0; i < sizenode(table); i++) {
        if (!ttisnil(gkey(gnode(table, i))))
            keyed++;
    }
    return keyed;
}

struct StateCloser {
    void operator()(lua_State* state) const { lua_close(state); }
};

TEST(GuestWrites, ARefusedWriteLeavesNoKeyInTheTable)
{
    std::unique_ptr<lua_State, StateCloser> owned(luaL_newstate());
    lua_State* state = owned.get();
    luaL_openlibs(state);
    ASSERT_EQ(luaL_dostring(state, "Shared = { kept = 1 }"), 0);
    lua_getglobal(state, "Shared");
    const int before = KeyedSlots(state, -1);
    lua_pop(state, 1);
    // New keys of several kinds, and a key that is there already.
    lua_setguestmode(state, 1);
    ASSERT_EQ(luaL_dostring(state, "local refused = 0 "
                                   "for i = 1, 1000 do "
                                   "  for _, write in ipairs({ function() Shared['k' .. i] = i end, "
                                   "      function() Shared[i + 0.5] = true end, "
                                   "      function() Shared[{}] = i end, "
                                   "      function() Shared.kept = i end }) do "
                                   "    if not pcall(write) then refused = refused + 1 end "
                                   "  end "
                                   "end "
                                   "return refused"),
        0)
        << lua_tostring(state, -1);
    lua_setguestmode(state, 0);
    EXPECT_EQ(lua_tointeger(state, -1), 4000);
    lua_getglobal(state, "Shared");
    EXPECT_EQ(KeyedSlots(state, -1), before);
    lua_getfield(state, -1, "kept");
    EXPECT_EQ(lua_tointeger(state, -1), 1);
    lua_pop(state, 3);
}

// A table with __newindex hands a new key to it, as before: the metamethod decides.
TEST(GuestWrites, ANewKeyOfATableWithNewindexGoesToTheMetamethod)
{
    std::unique_ptr<lua_State, StateCloser> owned(luaL_newstate());
    lua_State* state = owned.get();
    luaL_openlibs(state);
    ASSERT_EQ(luaL_dostring(state, "Seen = {} Guarded = setmetatable({}, { __newindex = function(t, k, v) "
                                   "rawset(Seen, k, v) end })"),
        0);
    lua_setguestmode(state, 1);
    const int status = luaL_dostring(state, "Guarded.x = 5");
    lua_setguestmode(state, 0);
    ASSERT_EQ(status, 0) << lua_tostring(state, -1);
    ASSERT_EQ(luaL_dostring(state, "return Seen.x, rawget(Guarded, 'x')"), 0);
    EXPECT_EQ(lua_tointeger(state, -2), 5);
    EXPECT_TRUE(lua_isnil(state, -1));
}

} // namespace
