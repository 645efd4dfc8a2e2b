#include "lua_layer_mark.h"

#include <cstring>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

const char kLayerChunkMark[] = "@[layer] ";

namespace {

// The entered states, outermost first. A call into Lua returns to the one who entered it (a
// protected call, a resume), so each leave finds its own entry on top.
thread_local std::vector<lua_State*> tEntered;

// How much of a chunk's own text (loadstring names a chunk by its text) is kept in its name.
constexpr size_t kShownText = 40;

// The part of a chunk's text shown in its name: its first line, at most kShownText bytes.
size_t ShownLength(const char* text)
{
    const size_t length = std::strcspn(text, "\r\n");
    return length > kShownText ? kShownText : length;
}

bool MarkedFrameIn(lua_State* state)
{
    lua_Debug frame;
    for (int level = 0; lua_getstack(state, level, &frame); level++) {
        if (lua_getinfo(state, "S", &frame) && IsLayerChunkName(frame.source))
            return true;
    }
    return false;
}

// Upvalue: the library's resume. Called in a protected call of its own, so that an error it
// raises (a bad argument) leaves the coroutine's entry behind in no case.
int EnteringResume(lua_State* state)
{
    lua_State* coroutine = lua_tothread(state, 1);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    const size_t mark = coroutine ? EnterLuaState(coroutine) : tEntered.size();
    const int status = lua_pcall(state, lua_gettop(state) - 1, LUA_MULTRET, 0);
    LeaveLuaState(mark);
    if (status != 0)
        return lua_error(state);
    return lua_gettop(state);
}

// What coroutine.wrap gives; upvalues: the coroutine and the entering resume. Fails as the
// library's does: the coroutine's error, a string one prefixed with where it was called.
int WrappedCall(lua_State* state)
{
    const int args = lua_gettop(state);
    luaL_checkstack(state, 2, "too many arguments to resume");
    lua_pushvalue(state, lua_upvalueindex(2));
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_insert(state, 1);
    lua_call(state, args + 1, LUA_MULTRET);
    if (!lua_toboolean(state, 1)) {
        lua_settop(state, 2);
        if (lua_isstring(state, 2)) {
            luaL_where(state, 1);
            lua_insert(state, 2);
            lua_concat(state, 2);
        }
        return lua_error(state);
    }
    lua_remove(state, 1);
    return lua_gettop(state);
}

// Upvalue: the entering resume.
int EnteringWrap(lua_State* state)
{
    // As the library's: a library function wrapped in layer code would run, resumed by a menu
    // script, with no frame of layer code on any stack.
    luaL_argcheck(state, lua_isfunction(state, 1) && !lua_iscfunction(state, 1), 1, "Lua function expected");
    lua_State* coroutine = lua_newthread(state);
    lua_pushvalue(state, 1);
    lua_xmove(state, coroutine, 1);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_pushcclosure(state, WrappedCall, 2);
    return 1;
}

} // namespace

std::string LayerChunkName(const char* asked)
{
    std::string name = kLayerChunkMark;
    if (!asked)
        return name;
    if (*asked == '@' || *asked == '=')
        return name + (asked + 1);
    // A chunk named by its own text: its first line, cut short.
    const size_t length = ShownLength(asked);
    name += "[string \"";
    name.append(asked, length);
    return name + (asked[length] != '\0' ? "...\"]" : "\"]");
}

void PushChunkName(lua_State* state, const char* asked, bool layerCode)
{
    if (!asked)
        asked = "";
    if (!layerCode) {
        // Shown the same, but as a name Lua shows as given: no longer the mark.
        if (IsLayerChunkName(asked))
            lua_pushfstring(state, "=%s", asked + 1);
        else
            lua_pushstring(state, asked);
        return;
    }
    if (*asked == '@' || *asked == '=') {
        lua_pushfstring(state, "%s%s", kLayerChunkMark, asked + 1);
        return;
    }
    const size_t length = ShownLength(asked);
    lua_pushfstring(state, "%s[string \"", kLayerChunkMark);
    lua_pushlstring(state, asked, length);
    lua_pushstring(state, asked[length] != '\0' ? "...\"]" : "\"]");
    lua_concat(state, 3);
}

bool IsLayerChunkName(const char* source)
{
    return source && std::strncmp(source, kLayerChunkMark, sizeof kLayerChunkMark - 1) == 0;
}

void HideLayerMark(lua_State* state, int info)
{
    // What the mark adds after the '@' of a file's name.
    const char* const added = kLayerChunkMark + 1;
    const size_t addedLength = sizeof kLayerChunkMark - 2;
    lua_getfield(state, info, "source");
    const char* source = lua_tostring(state, -1);
    if (IsLayerChunkName(source)) {
        lua_pushfstring(state, "@%s", source + 1 + addedLength);
        lua_setfield(state, info, "source");
    }
    lua_pop(state, 1);
    lua_getfield(state, info, "short_src");
    const char* shown = lua_tostring(state, -1);
    if (shown && std::strncmp(shown, added, addedLength) == 0) {
        lua_pushstring(state, shown + addedLength);
        lua_setfield(state, info, "short_src");
    }
    lua_pop(state, 1);
}

size_t EnterLuaState(lua_State* state)
{
    const size_t mark = tEntered.size();
    tEntered.push_back(state);
    return mark;
}

void LeaveLuaState(size_t mark)
{
    if (mark < tEntered.size())
        tEntered.resize(mark);
}

bool LayerCodeOnStack(lua_State* state)
{
    if (state && MarkedFrameIn(state))
        return true;
    for (lua_State* entered : tEntered) {
        if (entered != state && MarkedFrameIn(entered))
            return true;
    }
    return false;
}

void InstallEnteringCoroutines(lua_State* state)
{
    const int top = lua_gettop(state);
    lua_getglobal(state, "coroutine");
    if (lua_istable(state, -1)) {
        const int coroutine = lua_gettop(state);
        lua_getfield(state, coroutine, "resume");
        if (lua_isfunction(state, -1)) {
            lua_pushcclosure(state, EnteringResume, 1);
            lua_pushvalue(state, -1);
            lua_setfield(state, coroutine, "resume");
            lua_pushcclosure(state, EnteringWrap, 1);
            lua_setfield(state, coroutine, "wrap");
        }
    }
    lua_settop(state, top);
}
