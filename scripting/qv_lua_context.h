#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "lua_limits.h"
#include "qv_string.h"

struct lua_State;

// Result codes of the host operations.
constexpr int32_t kScriptOK = 0;
constexpr int32_t kScriptMissing = -3; // table, method or function missing (nothing prepared)
constexpr int32_t kScriptNoGlobal = -4; // ScriptName or LayerScript missing or of a wrong type
constexpr int32_t kScriptFailed = -5; // a file or chunk failed to load or to run
constexpr int32_t kScriptWrongResult = -10; // the result was not of the type asked for

// Owner of one Lua state and of the protocol every script call follows:
//   BeginScriptCall (or BeginFunctionCall); on 0, push the arguments (PushObject,
//   PushNumber); then CallScript, CallScriptBool or CallScriptString.
// Layer scripts also run on rendering threads, so one recursive lock is held from a successful
// Begin...Call to the end of its Call...; other threads wait for it. Lua errors are handed to
// the global _ALERT, which prints them in the console in dark red. Every call into Lua runs
// under the state's limits (lua_limits.h): one that runs out of time or memory is stopped with
// a console line naming it, and the next call runs as usual.
class QV_LuaContext {
public:
    static constexpr int32_t kMaxDepth = 64;

    QV_LuaContext();
    ~QV_LuaContext();
    QV_LuaContext(const QV_LuaContext&) = delete;
    QV_LuaContext& operator=(const QV_LuaContext&) = delete;

    // 0, or -5 after printing the Lua error; the stack is left as it was.
    // kind names the file for the person in what is said of it: "menu script" and the like.
    int32_t DoFile(const char* path, const char* kind = "script");
    // Runs the text read from the file at path, as DoFile, the error given back instead of
    // printed; the text is compiled once for as long as its version (ScriptTextVersion) stays
    // the same. The chunk is named chunkName, whose mark (if any) is the caller's to give.
    // With layerGlobals the chunk runs in the layer scripts' globals (PushLayerGlobals).
    int32_t DoKeptText(const char* path, const char* chunkName, const std::string& text, const std::string& version,
        QV_String& error, bool layerGlobals = false);
    int32_t GetScriptName(QV_String& name);
    // Assigns the layer scripts' global LayerScript to the given global name: 0, -4 or -5.
    int32_t BindLayerScript(const char* functionName);

    int32_t BeginScriptCall(const char* tableName, const char* methodName);
    int32_t BeginFunctionCall(const char* functionName);
    // Arguments of the prepared call. An object is pushed under its script type name (declared
    // on first use); false when the stack has no room, and then nothing was pushed.
    bool PushObject(void* object, const char* typeName);
    bool PushNumber(double value);
    void CallScript();
    // As CallScript, the error not handed to _ALERT: false when the call failed, with the
    // error's text (empty when the limits stopped the call, which printed its own line).
    bool CallScriptCatching(QV_String& error);
    // The name the prepared call's console lines give it (a layer script's file).
    void NameCall(const char* name);
    // On -10 the out value keeps what it held.
    int32_t CallScriptBool(bool& result);
    int32_t CallScriptString(QV_String& result);

    // One step of the incremental collector when its threshold is reached, as the core itself
    // checks after an allocation.
    int32_t CollectGarbageStep();

    // Whether the host stopped the last call it ran (out of time or memory).
    bool LastCallStopped() const { return fLastCallStopped; }
    // Counts the calls into Lua the host made: unchanged, no script ran in between.
    uint64_t CallSerial() const { return fCallSerial; }
    // Shorter limits for tests; the defaults are kScriptTimeBudgetMs and kScriptMemoryLimit.
    void SetTimeBudget(int32_t milliseconds) { fLimits.fBudgetMs = milliseconds; }
    void SetMemoryLimit(size_t bytes) { fLimits.fMemoryLimit = bytes; }

    // The context whose state this is, or null.
    static QV_LuaContext* FromState(lua_State* state);
    // Whether the context still exists (objects that outlive a context check before use).
    static bool IsLive(const QV_LuaContext* context);

    // Holds the host lock across several operations that must not interleave with another
    // thread's (a layer script's file run and its binding).
    void Lock() { fLock.lock(); }
    void Unlock() { fLock.unlock(); }

    // Before the state: its allocator's data, alive until the state is closed.
    LuaLimits fLimits;
    lua_State* fState;
    int32_t fDepth;
    int32_t fSavedTops[kMaxDepth];
    int32_t fArgCount;
    int32_t fHandlerIndex;

private:
    // Steps 1 to 3 of a prepared call; false (nothing pushed, lock released) when refused.
    bool PrepareCall();
    void RestoreTop();
    // Pushes the handler, the object (nil for a global) and the member, or prints the error a
    // look-up raised and pushes nothing.
    bool LookUp(const char* tableName, const char* memberName);
    // False when the call raised an error.
    bool RunCall(int32_t results);
    // Calls the function below the top `args` values under the state's limits; Lua's status.
    // A call the limits stopped is reported here with its name, and its error value is nil.
    int ProtectedCall(int args, int results, int handler, const char* name);
    // Runs a native step of the host (a collection), kept in the registry under the key,
    // protected: a finaliser's error must not reach the panic handler.
    void ProtectedNative(const void* key, const char* name);
    // The handler of every protected call: turns the error value into a message and hands it to
    // _ALERT (run under the budget) when the call has that handler, or returns it.
    static int ErrorHandler(lua_State* state);

    static constexpr int32_t kCallNameSize = 96;
    char fCallNames[kMaxDepth][kCallNameSize];
    // Whether the memory ceiling was in force before each prepared call lifted it.
    bool fCeilings[kMaxDepth];
    bool fLastCallStopped;
    uint64_t fCallSerial;
    // What the handler of the innermost protected call needs: whether it alerts, and the call's
    // name for an error value that is not text.
    bool fHandlerAlerts;
    const char* fHandlerName;

    std::recursive_mutex fLock;
};

// The console colour of script errors: red 128, opaque.
constexpr uint32_t kScriptErrorColor = 0xff000080;
