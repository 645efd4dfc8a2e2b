#include "lua_limits.h"

#include <cstdio>
#include <cstdlib>

extern "C" {
#include <lauxlib.h>
#include <lguest.h>
#include <lua.h>
}

#include "modal_wait.h"
#include "plat_kept_program.h"
#include "plat_quit_signals.h"
#include "plat_unblocking_output.h"

namespace {

// Instructions between two looks at the clock: often enough to stop within a fraction of a
// second even when each instruction copies a long string in C (a concatenation whose result
// Lua already holds allocates nothing, so the allocator's looks never see it), rarely enough
// to cost a few percent at most.
constexpr int kCheckEvery = 100;
// Bytes a call may take between two looks at the clock by the allocator: copying that many
// takes a small part of a millisecond.
constexpr size_t kLookEveryBytes = size_t(4) << 20;

// The error a stopped call raises. Not a string, so that the handler _ALERT prints nothing for
// it: the host prints one line of its own, naming the call.
char gStopToken;

LuaLimits* LimitsOf(lua_State* state)
{
    void* limits = nullptr;
    lua_getallocf(state, &limits);
    return static_cast<LuaLimits*>(limits);
}

void* Allocate(void* data, void* block, size_t oldSize, size_t newSize)
{
    auto* limits = static_cast<LuaLimits*>(data);
    if (newSize == 0) {
        std::free(block);
        limits->fUsed -= oldSize;
        return nullptr;
    }
    if (newSize > oldSize && limits->fWatch.fEnforced) {
        if (limits->fUsed - oldSize + newSize > limits->fMemoryLimit || newSize > kScriptLargestBlock)
            return nullptr;
        // Work in C that allocates as it goes (joining, copying or converting long strings)
        // can run far longer between two of the hook's looks than the instructions it takes.
        // Once the budget is spent it gets no more memory, and the call ends as a stopped one.
        limits->fGrownSinceLook += newSize - oldSize;
        if (limits->fGrownSinceLook >= kLookEveryBytes) {
            limits->fGrownSinceLook = 0;
            limits->LookAtClock();
        }
        if (limits->fWatch.fExpired)
            return nullptr;
    }
    void* moved = std::realloc(block, newSize);
    if (!moved) {
        // Lua counts on a block never failing to shrink; the old one serves.
        if (newSize > oldSize)
            return nullptr;
        moved = block;
    }
    limits->fUsed = limits->fUsed - oldSize + newSize;
    return moved;
}

void BudgetHook(lua_State* state, lua_Debug*);

[[noreturn]] void Stop(lua_State* state)
{
    // From now on at every instruction: a script that catches the error with pcall meets it
    // again at its next instruction outside.
    lua_sethook(state, BudgetHook, LUA_MASKCOUNT, 1);
    lua_pushlightuserdata(state, &gStopToken);
    lua_error(state);
    std::abort();
}

void BudgetHook(lua_State* state, lua_Debug*)
{
    if (!LimitsOf(state)->CheckBudget(state)) {
        // A call stopped earlier on this thread left the hook at every instruction.
        if (lua_gethookcount(state) != kCheckEvery)
            lua_sethook(state, BudgetHook, LUA_MASKCOUNT, kCheckEvery);
        return;
    }
    Stop(state);
}

int Panic(lua_State* state)
{
    PlatErrorLine("PANIC: unprotected error in call to Lua API (%s)\n",
        lua_isstring(state, -1) ? lua_tostring(state, -1) : "?");
    return 0;
}

// The hook is the budget's: a script that could replace it could run for ever.
int RefuseSetHook(lua_State* state)
{
    return luaL_error(state, "debug.sethook is not available: the script host's time budget uses the hook");
}

} // namespace

LuaLimits::LuaLimits()
    : fBudgetMs(kScriptTimeBudgetMs)
    , fMemoryLimit(kScriptMemoryLimit)
    , fUsed(0)
{
}

lua_State* LuaLimits::NewState()
{
    lua_State* state = lua_newstate(Allocate, this);
    if (!state)
        return nullptr;
    lua_atpanic(state, Panic);
    // Threads the scripts make inherit the hook of the thread that makes them.
    lua_sethook(state, BudgetHook, LUA_MASKCOUNT, kCheckEvery);
    return state;
}

void LuaLimits::GuardHook(lua_State* state)
{
    lua_getglobal(state, "debug");
    if (lua_istable(state, -1)) {
        lua_pushcfunction(state, RefuseSetHook);
        lua_setfield(state, -2, "sethook");
    }
    lua_pop(state, 1);
}

void LuaLimits::StopIfSpent(lua_State* state)
{
    if (LimitsOf(state)->CheckBudget(state))
        Stop(state);
}

bool LuaLimits::IsStopError(lua_State* state, int index)
{
    return lua_touserdata(state, index) == &gStopToken;
}

void LuaLimits::PushStopError(lua_State* state)
{
    lua_pushlightuserdata(state, &gStopToken);
}

LuaLimits& LuaLimits::Of(lua_State* state)
{
    return *LimitsOf(state);
}

int LuaLimits::CallHooked(lua_State* state, int args, int results)
{
    if (!lua_checkstack(state, 2)) {
        lua_pop(state, args + 1);
        lua_pushliteral(state, "stack overflow");
        return LUA_ERRRUN;
    }
    // A new thread starts with hooks allowed and takes its maker's hook and count.
    lua_State* thread = lua_newthread(state);
    lua_insert(state, -(args + 2));
    lua_xmove(state, thread, args + 1);
    // The thread counts the C calls it nests on from its maker's count, as coroutine.resume
    // does: a handler that calls xpcall with itself would otherwise start at 0 every time and
    // go down the C stack until it overflows.
    lua_setlevel(state, thread);
    // What runs there runs for whoever called: layer code when layer code did.
    lua_carryguest(state, thread);
    int status = lua_resume(thread, args);
    if (status == 0) {
        lua_settop(thread, results);
        if (!lua_checkstack(state, results)) {
            lua_settop(thread, 0);
            lua_pushliteral(thread, "stack overflow");
            status = LUA_ERRRUN;
        }
    } else if (status == LUA_YIELD) {
        lua_settop(thread, 0);
        lua_pushliteral(thread, "attempt to yield across metamethod/C-call boundary");
        status = LUA_ERRRUN;
    }
    if (status != 0)
        lua_xmove(thread, state, 1);
    else
        lua_xmove(thread, state, results);
    lua_remove(state, -(status != 0 ? 2 : results + 1));
    return status;
}

int64_t LuaLimits::RemainingMs() const
{
    if (!fWatch.fArmed)
        return -1;
    const int64_t left = int64_t(fBudgetMs) - RanNanos() / 1000000;
    return left > 0 ? left : 0;
}

LuaLimits::Watch LuaLimits::Arm()
{
    const Watch outer = fWatch;
    fWatch.fArmed = true;
    fWatch.fEnforced = true;
    fWatch.fExpired = false;
    if (outer.fArmed) {
        // A fresh budget for every nested call would let a chain of nested calls run for ever.
        fWatch.fStart = outer.fStart;
        fWatch.fModalAtStart = outer.fModalAtStart;
        fWatch.fQuitsAtStart = outer.fQuitsAtStart;
        fWatch.fShared = outer.fShared;
        return outer;
    }
    fWatch.fShared = fCarriedShared;
    fWatch.fStart
        = fClosing ? fCloseStart : std::chrono::steady_clock::now() - std::chrono::nanoseconds(fCarriedNanos);
    fWatch.fModalAtStart = QV_ModalWaitNanos();
    fWatch.fQuitsAtStart = PlatQuitSignalsCaught();
    fCarriedNanos = 0;
    fCarriedShared = false;
    return outer;
}

bool LuaLimits::Disarm(const Watch& outer)
{
    const bool expired = fWatch.fExpired;
    fStoppedShared = fWatch.fShared;
    fStoppedForQuit = expired && PlatQuitSignalsCaught() != fWatch.fQuitsAtStart;
    fWatch = outer;
    // The call is over: no program it started outlives it into the next one's time.
    if (!outer.fArmed)
        PlatEndKeptLeftovers(this);
    return expired;
}

void LuaLimits::BeginClose()
{
    fClosing = true;
    fCloseStart = std::chrono::steady_clock::now();
}

bool LuaLimits::LiftCeiling()
{
    const bool enforced = fWatch.fEnforced;
    fWatch.fEnforced = false;
    return enforced;
}

void LuaLimits::RestoreCeiling(bool enforced)
{
    fWatch.fEnforced = enforced;
}

bool LuaLimits::CheckBudget(lua_State* state)
{
    if (!fWatch.fArmed)
        return false;
    if (fWatch.fExpired)
        return true;
    if (!TimeIsUp())
        return false;
    fWatch.fExpired = true;
    // Read without pushing anything: the state may be at its memory ceiling. A native function
    // that stops has no line of its own: the script's line that called it is named.
    fStoppedAt = "";
    lua_Debug where;
    for (int level = 0; level < 4 && lua_getstack(state, level, &where); level++) {
        if (lua_getinfo(state, "Sl", &where) && where.currentline > 0) {
            char text[sizeof where.short_src + 16];
            std::snprintf(text, sizeof text, "%s:%d", where.short_src, where.currentline);
            fStoppedAt = text;
            break;
        }
    }
    return true;
}

void LuaLimits::LookAtClock()
{
    if (!fWatch.fArmed || fWatch.fExpired || !TimeIsUp())
        return;
    // No state to read the script's line from here.
    fWatch.fExpired = true;
    fStoppedAt = "";
}

int64_t LuaLimits::RanNanos() const
{
    const int64_t elapsed
        = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - fWatch.fStart)
              .count();
    return elapsed - (QV_ModalWaitNanos() - fWatch.fModalAtStart);
}

bool LuaLimits::TimeIsUp()
{
    return RanNanos() >= int64_t(fBudgetMs) * 1000000 || PlatQuitSignalsCaught() != fWatch.fQuitsAtStart;
}

QV_String LuaLimits::StoppedLine(const char* name, bool outOfTime) const
{
    char line[256];
    if (outOfTime && fStoppedForQuit) {
        std::snprintf(line, sizeof line, "%s: stopped, the program was asked to quit%s%s", name,
            fStoppedAt.IsEmpty() ? "" : " at ", fStoppedAt.CString());
    } else if (outOfTime) {
        std::snprintf(line, sizeof line, "%s: stopped, %s longer than %g seconds%s%s", name,
            fStoppedShared ? "the layer scripts of this frame ran" : "it ran", fBudgetMs / 1000.0,
            fStoppedAt.IsEmpty() ? "" : " at ", fStoppedAt.CString());
    } else {
        std::snprintf(line, sizeof line, "%s: stopped, not enough memory", name);
    }
    return QV_String(line);
}
