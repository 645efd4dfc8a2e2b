#include "qv_lua_context.h"

#include "script_object_record.h"

#include <cstdio>
#include <mutex>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#include "tolua++.h"

#include "binding_conventions.h"
#include "console_model_sink.h"
#include "lua_guards.h"
#include "lua_layer_globals.h"
#include "lua_trimmed_libraries.h"
#include "plat_files.h"
#include "qv_arraylist.h"
#include "qv_lua_console.h"
#include "script_sandbox.h"

namespace {

std::mutex gContextListLock;

QV_ArrayList& ContextList()
{
    static QV_ArrayList list;
    return list;
}

// Room for the handler, the object, the method and self, with some to spare.
constexpr int kCallSlots = 8;

void PrintLuaError(lua_State* state, int index)
{
    const int type = lua_type(state, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
        QV_LuaConsole::Print(lua_tostring(state, index), kScriptErrorColor);
}

// A file whose text stops inside a statement is most often a copy broken off: the parser's
// "'end' expected near '<eof>'" is said as that, with the line it stopped at. True when said.
bool SayCutShort(lua_State* state, int status, const char* kind, const char* path)
{
    if (status != LUA_ERRSYNTAX || !path || !lua_isstring(state, -1))
        return false;
    const std::string message = lua_tostring(state, -1);
    if (message.find("'<eof>'") == std::string::npos)
        return false;
    // The parser names the chunk (shortened when long) and then ":LINE:".
    std::string line;
    for (size_t colon = message.find(':'); colon != std::string::npos && line.empty();
         colon = message.find(':', colon + 1)) {
        size_t end = colon + 1;
        while (end < message.size() && message[end] >= '0' && message[end] <= '9')
            end++;
        if (end > colon + 1 && end < message.size() && message[end] == ':')
            line = message.substr(colon + 1, end - colon - 1);
    }
    if (line.empty())
        return false;
    const std::string said = std::string("The ") + (kind ? kind : "script") + " " + path
        + " could not be loaded: its text stops in the middle of a statement at line " + line
        + "; the file may be cut short.";
    QV_LuaConsole::Print(said.c_str(), kScriptErrorColor);
    return true;
}

// The look-ups of a call run as a protected call of their own: a script may give the global
// table or its script table an __index that raises, and an error outside a protected call would
// end the program. Arguments: the table name (nil for a global) and the member name. Results:
// the handler _ALERT, the object (nil for a global) and the member.
int LookUpCall(lua_State* state)
{
    lua_settop(state, 2);
    lua_getglobal(state, "_ALERT");
    if (lua_isnil(state, 1)) {
        lua_pushnil(state);
        lua_getglobal(state, lua_tostring(state, 2));
        return 3;
    }
    lua_getglobal(state, lua_tostring(state, 1));
    const int type = lua_type(state, -1);
    if (type == LUA_TTABLE || type == LUA_TUSERDATA || type == LUA_TLIGHTUSERDATA)
        lua_getfield(state, -1, lua_tostring(state, 2));
    else
        lua_pushnil(state);
    return 3;
}

// The registry key of the look-up function, made once per state.
char gLookUpKey;

// lua_pushlstring makes the core's own test of the allocation count against the collector's
// threshold, and its step when the threshold is reached; the empty string is interned, so the
// push allocates nothing of its own.
int StepWhenDue(lua_State* state)
{
    lua_pushlstring(state, "", 0);
    return 0;
}

int CollectAll(lua_State* state)
{
    lua_gc(state, LUA_GCCOLLECT, 0);
    return 0;
}

// Registry keys of the host's native steps, made once per state: pushing them allocates
// nothing, so stepping the collector makes no garbage of its own.
char gStepKey;
char gCollectKey;
char gHandlerKey;
char gKeptChunksKey;

// The host's own pushes around a call are not the script's: the memory ceiling is lifted for
// them (a push refused outside a protected call would end the program).
class CeilingLift {
public:
    explicit CeilingLift(LuaLimits& limits)
        : fLimits(limits)
        , fEnforced(limits.LiftCeiling())
    {
    }
    ~CeilingLift() { fLimits.RestoreCeiling(fEnforced); }
    CeilingLift(const CeilingLift&) = delete;
    CeilingLift& operator=(const CeilingLift&) = delete;

private:
    LuaLimits& fLimits;
    bool fEnforced;
};

void CopyName(char* out, size_t size, const char* table, const char* member)
{
    if (table)
        std::snprintf(out, size, "%s:%s", table, member ? member : "");
    else
        std::snprintf(out, size, "%s", member ? member : "");
}

} // namespace

QV_LuaContext::QV_LuaContext()
    : fState(nullptr)
    , fDepth(0)
    , fSavedTops {}
    , fArgCount(0)
    , fHandlerIndex(0)
    , fCallNames {}
    , fCeilings {}
    , fLastCallStopped(false)
    , fCallSerial(0)
    , fHandlerAlerts(false)
    , fHandlerName("")
{
    {
        std::lock_guard<std::mutex> guard(gContextListLock);
        ContextList().Append(this);
    }
    QV_LuaConsole::OnInterfaceThread();
    AttachConsoleToModel();
    fState = fLimits.NewState();
    OpenScriptLibraries(fState);
    lua_pushlightuserdata(fState, &gLookUpKey);
    lua_pushcfunction(fState, LookUpCall);
    lua_rawset(fState, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(fState, &gStepKey);
    lua_pushcfunction(fState, StepWhenDue);
    lua_rawset(fState, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(fState, &gCollectKey);
    lua_pushcfunction(fState, CollectAll);
    lua_rawset(fState, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(fState, &gHandlerKey);
    lua_pushcfunction(fState, ErrorHandler);
    lua_rawset(fState, LUA_REGISTRYINDEX);
}

bool QV_LuaContext::LookUp(const char* tableName, const char* memberName)
{
    lua_pushlightuserdata(fState, &gLookUpKey);
    lua_rawget(fState, LUA_REGISTRYINDEX);
    if (tableName)
        lua_pushstring(fState, tableName);
    else
        lua_pushnil(fState);
    lua_pushstring(fState, memberName ? memberName : "");
    char name[kCallNameSize];
    CopyName(name, sizeof name, tableName, memberName);
    // A look-up is the first step of a call, which is counted when it runs.
    const uint64_t serial = fCallSerial;
    const int status = ProtectedCall(2, 3, 0, name);
    fCallSerial = serial;
    if (status == 0)
        return true;
    PrintLuaError(fState, -1);
    lua_pop(fState, 1);
    return false;
}

QV_LuaContext::~QV_LuaContext()
{
    fLimits.BeginClose();
    QV_LuaCollectScriptObjects(fState);
    // Objects that closing the state frees must not reach back into it.
    QV_ScriptObjectRecordForget(fState);
    lua_close(fState);
    if (fLimits.fSkippedAtClose > 0) {
        char line[160];
        std::snprintf(line, sizeof line,
            "__gc: %d finalisers not run: the finalisers at close ran longer than %g seconds",
            int(fLimits.fSkippedAtClose), fLimits.fBudgetMs / 1000.0);
        QV_LuaConsole::Print(line, kScriptErrorColor);
    }
    DetachConsoleFromModel();
    std::lock_guard<std::mutex> guard(gContextListLock);
    ContextList().Remove(this);
}

QV_LuaContext* QV_LuaContext::FromState(lua_State* state)
{
    std::lock_guard<std::mutex> guard(gContextListLock);
    QV_ArrayList& list = ContextList();
    for (int32_t i = 0; i < list.fCount; i++) {
        auto* context = static_cast<QV_LuaContext*>(list.fItems[i]);
        if (context->fState == state)
            return context;
    }
    return nullptr;
}

bool QV_LuaContext::IsLive(const QV_LuaContext* context)
{
    std::lock_guard<std::mutex> guard(gContextListLock);
    QV_ArrayList& list = ContextList();
    for (int32_t i = 0; i < list.fCount; i++) {
        if (list.fItems[i] == context)
            return true;
    }
    return false;
}

int QV_LuaContext::ErrorHandler(lua_State* state)
{
    lua_settop(state, 1);
    if (LuaLimits::IsStopError(state, 1) || LuaLimits::Of(state).OutOfTime()) {
        LuaLimits::PushStopError(state);
        return 1;
    }
    const QV_LuaContext* context = FromState(state);
    if (!PushErrorText(state, 1, context ? context->fHandlerName : ""))
        return 1;
    if (!context || !context->fHandlerAlerts)
        return 1;
    lua_getglobal(state, "_ALERT");
    if (!lua_isfunction(state, -1)) {
        lua_pop(state, 1);
        return 1;
    }
    lua_insert(state, -2);
    lua_pushvalue(state, -1);
    lua_insert(state, -3);
    if (LuaLimits::CallHooked(state, 1, 0) != 0) {
        if (LuaLimits::IsStopError(state, -1))
            return 1;
        // An error of C calls nested too deep leaves no room to call the alert: the console
        // gets the message as it is.
        lua_pop(state, 1);
        QV_LuaConsole::Print(lua_tostring(state, -1), kScriptErrorColor);
    }
    // The alert printed the message: the failed call's result is nil.
    return 0;
}

int QV_LuaContext::ProtectedCall(int args, int results, int handler, const char* name)
{
    fCallSerial++;
    // The call's own handler, below the function (made once: a call allocates nothing for it).
    const int function = lua_gettop(fState) - args;
    const bool handled = lua_checkstack(fState, 1);
    if (handled) {
        lua_pushlightuserdata(fState, &gHandlerKey);
        lua_rawget(fState, LUA_REGISTRYINDEX);
        lua_insert(fState, function);
    }
    const bool outerAlerts = fHandlerAlerts;
    const char* outerName = fHandlerName;
    fHandlerAlerts = handler != 0 && lua_isfunction(fState, handler);
    fHandlerName = name;
    const LuaLimits::Watch outer = fLimits.Arm();
    int status = 0;
    status = lua_pcall(fState, args, results, handled ? function : handler);
    const bool expired = fLimits.Disarm(outer);
    fHandlerAlerts = outerAlerts;
    fHandlerName = outerName;
    if (handled)
        lua_remove(fState, function);
    // A script that caught its stop where the hook had no look after it (coroutine.resume gives the
    // stop back as a value) and returned ran past its budget all the same: a stopped call.
    if (status == 0 && expired) {
        lua_settop(fState, function - 1);
        LuaLimits::PushStopError(fState);
        status = LUA_ERRRUN;
    }
    fLastCallStopped = status != 0 && (expired || status == LUA_ERRMEM);
    if (!fLastCallStopped)
        return status;
    const bool stopped = fLastCallStopped;
    CeilingLift lift(fLimits);
    QV_LuaConsole::Print(fLimits.StoppedLine(name, expired).CString(), kScriptErrorColor);
    lua_pop(fState, 1);
    lua_pushnil(fState);
    // What the script held only in its locals is garbage now: the next call has room again.
    if (status == LUA_ERRMEM)
        ProtectedNative(&gCollectKey, name);
    fLastCallStopped = stopped;
    return status;
}

void QV_LuaContext::ProtectedNative(const void* key, const char* name)
{
    CeilingLift lift(fLimits);
    if (!lua_checkstack(fState, 2))
        return;
    const int top = lua_gettop(fState);
    lua_pushlightuserdata(fState, const_cast<void*>(key));
    lua_rawget(fState, LUA_REGISTRYINDEX);
    if (ProtectedCall(0, 0, 0, name) != 0)
        PrintLuaError(fState, -1);
    lua_settop(fState, top);
}

int32_t QV_LuaContext::DoFile(const char* path, const char* kind)
{
    std::lock_guard<std::recursive_mutex> guard(fLock);
    CeilingLift lift(fLimits);
    QV_LuaConsole::FlushPending();
    const int top = lua_gettop(fState);
    int32_t result = kScriptOK;
    // A script named by a document or a setting may be a FIFO or a device: reading it would
    // block the program for ever, so only regular files load.
    const std::string problem = PlatRegularFileProblem(path ? path : "");
    if (!lua_checkstack(fState, kCallSlots)) {
        result = kScriptFailed;
    } else if (!problem.empty()) {
        QV_LuaConsole::Print(problem.c_str(), kScriptErrorColor);
        result = kScriptFailed;
    } else if (const int loaded = LoadScriptFile(fState, path ? path : ""); loaded != 0) {
        if (!SayCutShort(fState, loaded, kind, path))
            PrintLuaError(fState, -1);
        result = kScriptFailed;
    } else if (ProtectedCall(0, LUA_MULTRET, 0, path ? path : "") != 0) {
        PrintLuaError(fState, -1);
        result = kScriptFailed;
    }
    lua_settop(fState, top);
    return result;
}

int32_t QV_LuaContext::DoKeptText(const char* path, const char* chunkName, const std::string& text,
    const std::string& version, QV_String& error, bool layerGlobals)
{
    std::lock_guard<std::recursive_mutex> guard(fLock);
    CeilingLift lift(fLimits);
    QV_LuaConsole::FlushPending();
    const int top = lua_gettop(fState);
    error = "";
    if (!lua_checkstack(fState, kCallSlots)) {
        lua_settop(fState, top);
        return kScriptFailed;
    }
    // Kept chunks: chunks[path] is the function, chunks[version key] says which version it is.
    lua_pushlightuserdata(fState, &gKeptChunksKey);
    lua_rawget(fState, LUA_REGISTRYINDEX);
    if (!lua_istable(fState, -1)) {
        lua_pop(fState, 1);
        lua_newtable(fState);
        lua_pushlightuserdata(fState, &gKeptChunksKey);
        lua_pushvalue(fState, -2);
        lua_rawset(fState, LUA_REGISTRYINDEX);
    }
    const int chunks = lua_gettop(fState);
    const std::string versionKey = std::string(path ? path : "") + '\n' + version;
    lua_pushstring(fState, path ? path : "");
    lua_rawget(fState, chunks);
    lua_pushlstring(fState, versionKey.data(), versionKey.size());
    lua_rawget(fState, chunks);
    const bool kept = lua_isfunction(fState, -2) && lua_toboolean(fState, -1);
    lua_pop(fState, 1);
    int32_t result = kScriptOK;
    if (!kept) {
        lua_pop(fState, 1);
        if (LoadScriptText(fState, text.data(), text.size(), chunkName) != 0) {
            if (lua_isstring(fState, -1))
                error = lua_tostring(fState, -1);
            lua_settop(fState, top);
            return kScriptFailed;
        }
        // One version per file: the one before is garbage now.
        lua_pushstring(fState, path ? path : "");
        lua_pushvalue(fState, -2);
        lua_rawset(fState, chunks);
        lua_pushlstring(fState, versionKey.data(), versionKey.size());
        lua_pushboolean(fState, 1);
        lua_rawset(fState, chunks);
    }
    if (layerGlobals) {
        PushLayerGlobals(fState);
        lua_setfenv(fState, -2);
    }
    if (ProtectedCall(0, LUA_MULTRET, 0, path ? path : "") != 0) {
        if (!fLastCallStopped && lua_isstring(fState, -1))
            error = lua_tostring(fState, -1);
        result = kScriptFailed;
    }
    lua_settop(fState, top);
    return result;
}

int32_t QV_LuaContext::GetScriptName(QV_String& name)
{
    std::lock_guard<std::recursive_mutex> guard(fLock);
    CeilingLift lift(fLimits);
    const int top = lua_gettop(fState);
    name = "";
    int32_t result = kScriptNoGlobal;
    if (lua_checkstack(fState, kCallSlots) && LookUp(nullptr, "ScriptName")) {
        const int type = lua_type(fState, -1);
        if (type == LUA_TSTRING || type == LUA_TNUMBER) {
            name = lua_tostring(fState, -1);
            result = kScriptOK;
        }
    }
    lua_settop(fState, top);
    return result;
}

int32_t QV_LuaContext::BindLayerScript(const char* functionName)
{
    std::lock_guard<std::recursive_mutex> guard(fLock);
    CeilingLift lift(fLimits);
    const int top = lua_gettop(fState);
    int32_t result = kScriptOK;
    if (!lua_checkstack(fState, kCallSlots)) {
        result = kScriptFailed;
    } else {
        // The layer scripts' own, not one the shared globals would lend.
        PushLayerGlobals(fState);
        lua_pushliteral(fState, "LayerScript");
        lua_rawget(fState, -2);
        QV_String chunk(functionName ? functionName : "");
        chunk.Append(" = ...");
        if (lua_isnil(fState, -1)) {
            result = kScriptNoGlobal;
        } else if (luaL_loadbuffer(fState, chunk.CString(), size_t(chunk.Length()), chunk.CString()) != 0) {
            PrintLuaError(fState, -1);
            result = kScriptFailed;
        } else {
            lua_insert(fState, -2);
            if (ProtectedCall(1, LUA_MULTRET, 0, chunk.CString()) != 0) {
                PrintLuaError(fState, -1);
                result = kScriptFailed;
            }
        }
    }
    lua_settop(fState, top);
    return result;
}

bool QV_LuaContext::PrepareCall()
{
    fLock.lock();
    if (QV_LuaConsole::OnInterfaceThread())
        QV_LuaConsole::FlushPending();
    if (fDepth >= kMaxDepth) {
        fLock.unlock();
        QV_LuaConsole::Print("Script call refused: calls are nested more than 64 deep", kScriptErrorColor);
        return false;
    }
    if (!lua_checkstack(fState, kCallSlots)) {
        fLock.unlock();
        return false;
    }
    fArgCount = 0;
    fHandlerIndex = 0;
    fCallNames[fDepth][0] = 0;
    fCeilings[fDepth] = fLimits.LiftCeiling();
    fSavedTops[fDepth++] = lua_gettop(fState);
    return true;
}

void QV_LuaContext::RestoreTop()
{
    if (fDepth < 1)
        return;
    fDepth--;
    lua_settop(fState, fSavedTops[fDepth]);
    fLimits.RestoreCeiling(fCeilings[fDepth]);
    fLock.unlock();
}

int32_t QV_LuaContext::BeginScriptCall(const char* tableName, const char* methodName)
{
    if (!PrepareCall())
        return kScriptMissing;
    CopyName(fCallNames[fDepth - 1], kCallNameSize, tableName ? tableName : "", methodName);
    // handler, object, method
    if (LookUp(tableName ? tableName : "", methodName) && lua_isfunction(fState, -1)) {
        const int handler = lua_gettop(fState) - 2;
        if (lua_isfunction(fState, handler))
            fHandlerIndex = handler;
        lua_pushvalue(fState, -2);
        fArgCount = 1;
        return kScriptOK;
    }
    RestoreTop();
    return kScriptMissing;
}

int32_t QV_LuaContext::BeginFunctionCall(const char* functionName)
{
    if (!PrepareCall())
        return kScriptMissing;
    CopyName(fCallNames[fDepth - 1], kCallNameSize, nullptr, functionName);
    // handler, nil, function
    if (LookUp(nullptr, functionName) && lua_isfunction(fState, -1)) {
        lua_remove(fState, -2);
        const int handler = lua_gettop(fState) - 1;
        if (lua_isfunction(fState, handler))
            fHandlerIndex = handler;
        return kScriptOK;
    }
    RestoreTop();
    return kScriptMissing;
}

bool QV_LuaContext::PushObject(void* object, const char* typeName)
{
    if (!lua_checkstack(fState, 2))
        return false;
    luaL_getmetatable(fState, typeName);
    const bool declared = !lua_isnil(fState, -1);
    lua_pop(fState, 1);
    if (!declared) {
        tolua_open(fState);
        tolua_usertype(fState, typeName);
    }
    const int before = lua_gettop(fState);
    tolua_pushusertype(fState, object, typeName);
    if (lua_gettop(fState) == before)
        lua_pushnil(fState);
    fArgCount++;
    return true;
}

bool QV_LuaContext::PushNumber(double value)
{
    if (!lua_checkstack(fState, 1))
        return false;
    lua_pushnumber(fState, value);
    fArgCount++;
    return true;
}

bool QV_LuaContext::RunCall(int32_t results)
{
    return ProtectedCall(fArgCount, results, fHandlerIndex, fCallNames[fDepth - 1]) == 0;
}

void QV_LuaContext::CallScript()
{
    if (fDepth < 1)
        return;
    RunCall(0);
    RestoreTop();
}

bool QV_LuaContext::CallScriptCatching(QV_String& error)
{
    error = "";
    if (fDepth < 1)
        return true;
    const int status = ProtectedCall(fArgCount, 0, 0, fCallNames[fDepth - 1]);
    if (status != 0 && !fLastCallStopped && lua_isstring(fState, -1))
        error = lua_tostring(fState, -1);
    RestoreTop();
    return status == 0;
}

void QV_LuaContext::NameCall(const char* name)
{
    if (fDepth > 0)
        std::snprintf(fCallNames[fDepth - 1], kCallNameSize, "%s", name ? name : "");
}

int32_t QV_LuaContext::CallScriptBool(bool& result)
{
    if (fDepth < 1)
        return kScriptWrongResult;
    const bool ran = RunCall(1);
    int32_t code = kScriptWrongResult;
    if (ran && lua_isboolean(fState, -1)) {
        result = lua_toboolean(fState, -1) != 0;
        code = kScriptOK;
    }
    RestoreTop();
    return code;
}

int32_t QV_LuaContext::CallScriptString(QV_String& result)
{
    if (fDepth < 1)
        return kScriptWrongResult;
    const bool ran = RunCall(1);
    int32_t code = kScriptWrongResult;
    const int type = lua_type(fState, -1);
    if (ran && (type == LUA_TSTRING || type == LUA_TNUMBER)) {
        result = lua_tostring(fState, -1);
        code = kScriptOK;
    }
    RestoreTop();
    return code;
}

int32_t QV_LuaContext::CollectGarbageStep()
{
    std::lock_guard<std::recursive_mutex> guard(fLock);
    ProtectedNative(&gStepKey, "garbage collection");
    return kScriptOK;
}
