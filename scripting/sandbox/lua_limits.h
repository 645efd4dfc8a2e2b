#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "qv_string.h"

struct lua_State;

// How long one call into Lua may run before it is stopped. Time the call spends in a modal
// window waiting for the user is not counted.
constexpr int32_t kScriptTimeBudgetMs = 5000;
// How much memory one Lua state may hold while a script runs. Above it the script's allocation
// fails with Lua's "not enough memory" instead of the system ending the program.
constexpr size_t kScriptMemoryLimit = size_t(1) << 30;
// The largest block one allocation of a script may take: the longest string it may build, the
// largest table part. Lua compares, copies and converts a string in one step of C that no hook
// interrupts, a hundred such steps between two of the hook's looks; kept this small, even those
// end within a fraction of a second.
constexpr size_t kScriptLargestBlock = size_t(64) << 20;

// The limits of one Lua state. They are the state's allocator data, so the count hook finds them
// from the state alone: every state, on whatever thread it runs, keeps its own.
class LuaLimits {
public:
    LuaLimits();
    LuaLimits(const LuaLimits&) = delete;
    LuaLimits& operator=(const LuaLimits&) = delete;

    // A new state allocating through these limits, with the budget's hook installed; the
    // limits must outlive it. Null when no memory is left.
    lua_State* NewState();
    // Keeps scripts from replacing the budget's hook (debug.sethook); after the libraries open.
    static void GuardHook(lua_State* state);
    // For native functions that may run long without returning to Lua: stops the script, as the
    // hook would, once its call's budget has run out.
    static void StopIfSpent(lua_State* state);
    // Whether the value at the index is the error a stopped call raises; the limits of a state;
    // whether the call it runs has run out of time.
    static bool IsStopError(lua_State* state, int index);
    static void PushStopError(lua_State* state);
    static LuaLimits& Of(lua_State* state);
    bool OutOfTime() const { return fWatch.fArmed && fWatch.fExpired; }
    // Calls the function below the top `args` values in a new thread of the state, where the
    // budget's hook runs even when the caller runs with hooks off (a finaliser, an error handler
    // called from the hook). Replaces the function and arguments with the results (exactly
    // `results` of them) or with the error value; Lua's status.
    static int CallHooked(lua_State* state, int args, int results);
    // The milliseconds left of the budget of the call the state runs; -1 outside any call.
    int64_t RemainingMs() const;

    // What one protected call runs under; calls nest, so a call saves the outer call's watch
    // and puts it back when it ends.
    struct Watch {
        bool fArmed = false;
        bool fEnforced = false;
        bool fExpired = false;
        // Whether the budget is shared with the calls before it (the layer scripts of a frame).
        bool fShared = false;
        std::chrono::steady_clock::time_point fStart;
        int64_t fModalAtStart = 0;
        // The quit signals caught before the outermost call began: one caught since stops it.
        uint32_t fQuitsAtStart = 0;
    };
    // Starts the budget and the memory ceiling of a call; returns the outer call's watch. A
    // call made inside another runs on what is left of the outer call's budget.
    Watch Arm();
    // Ends the call's watch; true when its budget ran out (and then the location is in
    // StoppedAt()).
    bool Disarm(const Watch& outer);
    // From now on the state is closing: the finalisers that run until it is closed share one
    // budget, which starts now, instead of each taking a fresh one.
    void BeginClose();
    // Whether the close's budget is spent: the finalisers left are not run, only counted.
    bool fCloseSpent = false;
    int32_t fSkippedAtClose = 0;
    bool Closing() const { return fClosing; }
    // The host's own pushes between and around calls are not the script's: no ceiling for them.
    bool LiftCeiling();
    void RestoreCeiling(bool enforced);

    int32_t fBudgetMs;
    // Time already spent of the next outermost call's budget (by the calls it shares it with);
    // taken by that call's Arm.
    int64_t fCarriedNanos = 0;
    // Whether other calls spent part of what is carried: a stop then names the shared budget.
    bool fCarriedShared = false;
    size_t fMemoryLimit;
    size_t fUsed;
    Watch fWatch;
    // The script's file and line where the budget stopped it, or empty; whether the ended
    // call's budget was shared.
    QV_String fStoppedAt;
    bool fStoppedShared = false;
    // Whether the ended call was stopped because the program was asked to quit.
    bool fStoppedForQuit = false;

    // Whether this call's budget ran out; records where when it did.
    bool CheckBudget(lua_State* state);
    // Marks the call's budget spent when it has run out, without a state to say where (the
    // allocator's look, after every few megabytes the call takes).
    void LookAtClock();
    size_t fGrownSinceLook = 0;
    // The line the console shows for a call the limits stopped.
    QV_String StoppedLine(const char* name, bool outOfTime) const;

private:
    int64_t RanNanos() const;
    bool fClosing = false;
    std::chrono::steady_clock::time_point fCloseStart;
    // Whether the call's time is up: its budget spent or a quit asked for since it began.
    bool TimeIsUp();
};
