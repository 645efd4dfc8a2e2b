#include "lua_print.h"

#include <cstring>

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
const char* PrintForm(lua_State* state, int index, size_t& length)
{
    const char* form = nullptr;
    switch (lua_type(state, index)) {
    case LUA_TSTRING:
    case LUA_TNUMBER:
        // Up to the first zero byte, as the console takes it.
        form = lua_tolstring(state, index, &length);
        if (const void* zero = std::memchr(form, 0, length))
            length = size_t(static_cast<const char*>(zero) - form);
        return form;
    case LUA_TBOOLEAN:
        form = lua_toboolean(state, index) ? "true" : "false";
        length = std::strlen(form);
        return form;
    case LUA_TNIL:
        length = 3;
        return "nil";
    default:
        return nullptr;
    }
}

// What one print or alert hands the console at most: more than the console window keeps.
constexpr size_t kMaxPrintBytes = 16384;
constexpr int kMaxPrintLines = 128;

} // namespace

void CutTextOnTop(lua_State* state, size_t maxBytes, int maxLines, size_t alreadyLeftOut)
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
    if (cut == length && alreadyLeftOut == 0)
        return;
    // Not inside a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80)
        cut--;
    const size_t left = length - cut + alreadyLeftOut;
    lua_pushlstring(state, text, cut);
    lua_pushfstring(state, "... (%d bytes more)", int(left > 2000000000 ? 2000000000 : left));
    lua_concat(state, 2);
    lua_remove(state, -2);
}

int LuaPrint(lua_State* state)
{
    // A value with a __tostring prints as what it gives; an error there is the print's error,
    // not a value silently left out. Done before the buffer below takes the stack.
    const int values = lua_gettop(state);
    for (int i = 1; i <= values; i++) {
        if (luaL_callmeta(state, i, "__tostring")) {
            if (!lua_isstring(state, -1))
                return luaL_error(state, "'__tostring' must return a string to 'print'");
            lua_replace(state, i);
        }
    }
    // Lua's own buffer: a memory error while joining unwinds past nothing that needs freeing.
    // It copies byte by byte, so no more is put in than the console is given.
    const int count = lua_gettop(state);
    luaL_Buffer text;
    luaL_buffinit(state, &text);
    size_t room = kMaxPrintBytes + 1;
    size_t skipped = 0;
    for (int i = 1; i <= count; i++) {
        size_t length = 0;
        const char* form = PrintForm(state, i, length);
        if (!form)
            continue;
        const size_t separator = i > 1 ? 1 : 0;
        const size_t taken = length + separator < room ? length + separator : room;
        skipped += length + separator - taken;
        room -= taken;
        if (separator && taken > 0)
            luaL_addchar(&text, '\t');
        if (taken > separator)
            luaL_addlstring(&text, form, taken - separator);
    }
    luaL_pushresult(&text);
    CutTextOnTop(state, kMaxPrintBytes, kMaxPrintLines, skipped);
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
