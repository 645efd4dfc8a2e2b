#include "qv_functions.h"

#include <cmath>

#include "binding_conventions.h"
#include "lua_limits.h"
#include "plat_beep.h"
#include "plat_time.h"

void QVScript_Beep()
{
    PlatBeep();
}

uint32_t SnoozeMilliseconds(double ms)
{
    if (!(ms > 0))
        return 0;
    if (ms >= 2147483647.0)
        return 2147483647u;
    return uint32_t(ms);
}

void QVScript_Snooze(lua_State* state, double ms)
{
    uint32_t wait = SnoozeMilliseconds(ms);
    // Never past the call's budget: a wait cut short ends where the budget does, and stops there.
    const int64_t left = state ? LuaLimits::Of(state).RemainingMs() : -1;
    const bool cut = left >= 0 && int64_t(wait) >= left;
    if (cut)
        wait = uint32_t(left);
    // In slices, looking between them: a quit signal stops the call as its budget would.
    while (wait > 0) {
        const uint32_t slice = wait < 100 ? wait : 100;
        PlatSleep(slice);
        wait -= slice;
        if (state && wait > 0)
            LuaLimits::StopIfSpent(state);
    }
    if (cut)
        LuaLimits::StopIfSpent(state);
}

int QVScript_Round(float x)
{
    const double v = x > 0 ? double(x) + 0.5 : double(x) - 0.5;
    return QV_LuaInt(std::trunc(v));
}

float QVScript_Clamp(float x, float lo, float hi)
{
    if (x < lo)
        return lo;
    if (x > hi)
        return hi;
    return x;
}

float QVScript_Lerp(float t, float a, float b)
{
    return a + (b - a) * t;
}

float QVScript_Slerp(float t, float a, float b)
{
    const float s = t * 3 * t - t * t * 2 * t;
    return a + (b - a) * s;
}
