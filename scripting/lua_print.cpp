#include "lua_print.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "interface_colors.h"
#include "lua_limits.h"
#include "qv_lua_console.h"
#include "qv_lua_context.h"

namespace {

bool Printable(lua_State* state, int index)
{
    const int type = lua_type(state, index);
    return type == LUA_TSTRING || type == LUA_TNUMBER;
}

// Strings and numbers in their Lua string form, booleans and nil by name as Lua's own print
// writes them; null for the values print leaves out.
const char* PrintForm(lua_State* state, int index)
{
    switch (lua_type(state, index)) {
    case LUA_TSTRING:
    case LUA_TNUMBER:
        return lua_tostring(state, index);
    case LUA_TBOOLEAN:
        return lua_toboolean(state, index) ? "true" : "false";
    case LUA_TNIL:
        return "nil";
    default:
        return nullptr;
    }
}

// What one print or alert hands the console at most: more than the console window keeps.
constexpr size_t kMaxPrintBytes = 16384;
constexpr int kMaxPrintLines = 128;

} // namespace

void CutTextOnTop(lua_State* state, size_t maxBytes, int maxLines)
{
    size_t length = 0;
    const char* text = lua_tolstring(state, -1, &length);
    if (!text)
        return;
    size_t cut = length < maxBytes ? length : maxBytes;
    int lines = 0;
    for (size_t i = 0; i < cut; i++) {
        if (text[i] == '\n' && ++lines >= maxLines) {
            cut = i;
            break;
        }
    }
    if (cut == length)
        return;
    // Not inside a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80)
        cut--;
    const size_t left = length - cut;
    lua_pushlstring(state, text, cut);
    lua_pushfstring(state, "... (%d bytes more)", int(left > 2000000000 ? 2000000000 : left));
    lua_concat(state, 2);
    lua_remove(state, -2);
}

int LuaPrint(lua_State* state)
{
    // Lua's own buffer: a memory error while joining unwinds past nothing that needs freeing.
    const int count = lua_gettop(state);
    luaL_Buffer text;
    luaL_buffinit(state, &text);
    for (int i = 1; i <= count; i++) {
        const char* form = PrintForm(state, i);
        if (!form)
            continue;
        if (i > 1)
            luaL_addchar(&text, '\t');
        luaL_addstring(&text, form);
    }
    luaL_pushresult(&text);
    CutTextOnTop(state, kMaxPrintBytes, kMaxPrintLines);
    QV_LuaConsole::Print(lua_tostring(state, -1), Text);
    LuaLimits::StopIfSpent(state);
    return 0;
}

int LuaAlert(lua_State* state)
{
    const int count = lua_gettop(state);
    for (int i = 1; i <= count; i++) {
        if (!Printable(state, i))
            continue;
        lua_pushvalue(state, i);
        CutTextOnTop(state, kMaxPrintBytes, kMaxPrintLines);
        QV_LuaConsole::Print(lua_tostring(state, -1), kScriptErrorColor);
        lua_pop(state, 1);
        LuaLimits::StopIfSpent(state);
    }
    return 0;
}
