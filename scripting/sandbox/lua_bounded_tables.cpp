#include "lua_bounded_tables.h"

#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "lua_limits.h"

namespace {

// Work between two looks at the clock, in units of about one short comparison; comparing or
// copying long strings counts a unit for every 4 KiB.
constexpr long kWorkBetweenLooks = 1024;
constexpr int kBytesPerUnit = 4096;

struct Sorter {
    lua_State* fState;
    int fTable;
    bool fOwnOrder;
    long fWork;
};

void Spend(Sorter& sorter, size_t units)
{
    sorter.fWork += long(units > size_t(kWorkBetweenLooks) ? kWorkBetweenLooks : units);
    if (sorter.fWork >= kWorkBetweenLooks) {
        sorter.fWork = 0;
        LuaLimits::StopIfSpent(sorter.fState);
    }
}

// Whether t[a] sorts before t[b].
bool Before(Sorter& sorter, int a, int b)
{
    lua_State* state = sorter.fState;
    lua_rawgeti(state, sorter.fTable, a);
    lua_rawgeti(state, sorter.fTable, b);
    size_t units = 1;
    bool before = false;
    if (sorter.fOwnOrder) {
        lua_pushvalue(state, 2);
        lua_insert(state, -3);
        lua_call(state, 2, 1);
        before = lua_toboolean(state, -1) != 0;
        lua_pop(state, 1);
    } else {
        if (lua_type(state, -1) == LUA_TSTRING && lua_type(state, -2) == LUA_TSTRING) {
            const size_t first = lua_objlen(state, -1);
            const size_t second = lua_objlen(state, -2);
            units += (first < second ? first : second) / kBytesPerUnit;
        }
        // The same string is never before itself, however long (Lua keeps one copy of each).
        before = !lua_rawequal(state, -2, -1) && lua_lessthan(state, -2, -1);
        lua_pop(state, 2);
    }
    Spend(sorter, units);
    return before;
}

void Swap(Sorter& sorter, int a, int b)
{
    lua_State* state = sorter.fState;
    lua_rawgeti(state, sorter.fTable, a);
    lua_rawgeti(state, sorter.fTable, b);
    lua_rawseti(state, sorter.fTable, a);
    lua_rawseti(state, sorter.fTable, b);
}

// Moves t[root] down the heap of the first `count` entries (1-based) until both its children
// sort before it.
void SiftDown(Sorter& sorter, int root, int count)
{
    for (;;) {
        int largest = root;
        const int left = 2 * root;
        const int right = left + 1;
        if (left <= count && Before(sorter, largest, left))
            largest = left;
        if (right <= count && Before(sorter, largest, right))
            largest = right;
        if (largest == root)
            return;
        Swap(sorter, root, largest);
        root = largest;
    }
}

// A heap sort: n log n comparisons whatever the order given, and it ends even when the order
// function contradicts itself.
int Sort(lua_State* state)
{
    luaL_checktype(state, 1, LUA_TTABLE);
    const int count = int(lua_objlen(state, 1));
    const bool own = !lua_isnoneornil(state, 2);
    if (own)
        luaL_checktype(state, 2, LUA_TFUNCTION);
    lua_settop(state, 2);
    luaL_checkstack(state, 8, "too many nested calls");
    Sorter sorter { state, 1, own, 0 };
    for (int root = count / 2; root >= 1; root--)
        SiftDown(sorter, root, count);
    for (int last = count; last > 1; last--) {
        Swap(sorter, 1, last);
        SiftDown(sorter, 1, last - 1);
    }
    return 0;
}

int Concat(lua_State* state)
{
    size_t separatorLength = 0;
    const char* separator = luaL_optlstring(state, 2, "", &separatorLength);
    luaL_checktype(state, 1, LUA_TTABLE);
    const int first = luaL_optint(state, 3, 1);
    const int last = lua_isnoneornil(state, 4) ? int(lua_objlen(state, 1)) : luaL_checkint(state, 4);
    lua_settop(state, 4);
    if (first > last) {
        lua_pushliteral(state, "");
        return 1;
    }
    // The length first: a result too large is refused before anything is copied.
    size_t total = 0;
    long work = 0;
    for (int i = first;; i++) {
        lua_rawgeti(state, 1, i);
        if (!lua_isstring(state, -1))
            return luaL_error(state, "invalid value (at index %d) in table for 'concat'", i);
        size_t length = 0;
        lua_tolstring(state, -1, &length);
        lua_pop(state, 1);
        const size_t more = length + (i < last ? separatorLength : 0);
        if (more > size_t(-1) / 2 - total)
            return luaL_error(state, "resulting string too large");
        total += more;
        if (++work >= kWorkBetweenLooks) {
            work = 0;
            LuaLimits::StopIfSpent(state);
        }
        if (i == last)
            break;
    }
    // Taken through the state's allocator: over the memory ceiling it fails as any allocation.
    auto* block = static_cast<char*>(lua_newuserdata(state, total > 0 ? total : 1));
    size_t done = 0;
    size_t copied = 0;
    for (int i = first;; i++) {
        lua_rawgeti(state, 1, i);
        size_t length = 0;
        const char* text = lua_tolstring(state, -1, &length);
        // A number turned into text takes as long as it did when measured; a table changed
        // since (an __index cannot run: reads are raw) cannot be.
        if (length > total - done)
            length = total - done;
        std::memcpy(block + done, text, length);
        done += length;
        lua_pop(state, 1);
        if (i < last && separatorLength <= total - done) {
            std::memcpy(block + done, separator, separatorLength);
            done += separatorLength;
        }
        copied += length + separatorLength + 1;
        if (copied >= size_t(kWorkBetweenLooks) * kBytesPerUnit) {
            copied = 0;
            LuaLimits::StopIfSpent(state);
        }
        if (i == last)
            break;
    }
    lua_pushlstring(state, block, done);
    return 1;
}

// Moves t[from] to t[to], looking at the budget now and then: a position far below the table's
// start (a wrapped count, a negative number) asks the library for billions of moves in C.
void Move(lua_State* state, int from, int to, long& work)
{
    lua_rawgeti(state, 1, from);
    lua_rawseti(state, 1, to);
    if (++work >= kWorkBetweenLooks) {
        work = 0;
        LuaLimits::StopIfSpent(state);
    }
}

// The library's insert, move for move, under the budget.
int Insert(lua_State* state)
{
    luaL_checktype(state, 1, LUA_TTABLE);
    int end = int(lua_objlen(state, 1)) + 1;
    int position = end;
    switch (lua_gettop(state)) {
    case 2:
        break;
    case 3: {
        position = luaL_checkint(state, 2);
        if (position > end)
            end = position;
        long work = 0;
        for (int i = end; i > position; i--)
            Move(state, i - 1, i, work);
        break;
    }
    default:
        return luaL_error(state, "wrong number of arguments to 'insert'");
    }
    lua_rawseti(state, 1, position);
    return 0;
}

// The library's remove, move for move, under the budget.
int Remove(lua_State* state)
{
    luaL_checktype(state, 1, LUA_TTABLE);
    const int end = int(lua_objlen(state, 1));
    int position = luaL_optint(state, 2, end);
    if (position < 1 || position > end)
        return 0;
    lua_rawgeti(state, 1, position);
    long work = 0;
    for (; position < end; position++)
        Move(state, position + 1, position, work);
    lua_pushnil(state);
    lua_rawseti(state, 1, end);
    return 1;
}

} // namespace

void InstallBoundedTableFunctions(lua_State* state)
{
    lua_getglobal(state, "table");
    if (lua_istable(state, -1)) {
        lua_pushcfunction(state, Sort);
        lua_setfield(state, -2, "sort");
        lua_pushcfunction(state, Concat);
        lua_setfield(state, -2, "concat");
        lua_pushcfunction(state, Insert);
        lua_setfield(state, -2, "insert");
        lua_pushcfunction(state, Remove);
        lua_setfield(state, -2, "remove");
    }
    lua_pop(state, 1);
}
