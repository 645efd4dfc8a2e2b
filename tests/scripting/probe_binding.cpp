/*
 * Gives the script tests an object that counts its live instances and deletions and records the
 * arguments it last received.
 */
#include "probe_binding.h"

#include "script_object_record.h"

int ProbeObject::live = 0;
int ProbeObject::deletions = 0;
const char* ProbeObject::lastText = nullptr;

ProbeObject::ProbeObject()
{
    live++;
}

ProbeObject::~ProbeObject()
{
    QV_ScriptObjectsGone(this, sizeof(*this));
    live--;
    deletions++;
}

int ProbeObject::Defaults(int n, bool flag, const char* text)
{
    lastFlag = flag;
    lastText = text;
    return n;
}

ProbePair::~ProbePair()
{
    QV_ScriptObjectsGone(this, sizeof(*this));
}

ProbeObject* ApplicationObject()
{
    // Built on the first call and counted in live from then on.
    static ProbeObject object;
    return &object;
}

int tolua_probe_open(lua_State* state);

int OpenProbeModule(lua_State* state)
{
    tolua_probe_open(state);
    QV_LuaGuardOwnership(state, "Probe");
    return 1;
}
