#include "argument_ranges.h"

#include <cmath>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "field_ranges.h"

namespace {

struct ArgumentRange {
    const char* type;
    // The method, or with a leading dot the variable (set through the class's ".set" table).
    const char* name;
    // From 1, self included (a variable's value is argument 2).
    int argument;
    RangedField field;
    // Of overloads that take the value at different places: the count of arguments (self
    // included) of the one meant; 0 for any.
    int count = 0;
    // A float's value is looked at as it is; an integer's as the binding takes it.
    bool fractional = false;
};

// Every binding that stores a value of a ranged field. A frame argument that only reads (GetValue,
// HasKey) is left out: a frame beyond the range reads as the nearest key does.
const ArgumentRange kArgumentRanges[] = {
    { "VornDoc", "SetStartFrame", 2, RangedField::kPlayFrame },
    { "VornDoc", "SetEndFrame", 2, RangedField::kPlayFrame },
    { "VornLayer", "SetMaskingMode", 2, RangedField::kMaskingMode },
    { "VornLayer", "SetBlendingMode", 2, RangedField::kBlendMode },
    { "VornLayer", "SetTimingOffset", 2, RangedField::kTimingOffset },
    { "VornLayer", "InsertAction", 3, RangedField::kKeyFrame },
    { "GroupLayer", "SetGroupMask", 2, RangedField::kGroupMask },
    { "MeshLayer", ".fExtraLines", 2, RangedField::kExtraLines },
    { "M_Skeleton", ".fBindingMode", 2, RangedField::kBindingMode },
    { "M_Skeleton", "AddBone", 2, RangedField::kKeyFrame },
    { "M_Skeleton", "LockBone", 3, RangedField::kKeyFrame },
    { "M_Skeleton", "UnlockBone", 3, RangedField::kKeyFrame },
    { "ImageLayer", "AddTrackingPoint", 3, RangedField::kKeyFrame },
    // The compare radius sizes the tracker's window.
    { "TrackingPoint", ".fCompareRadius", 2, RangedField::kCompareRadius },
    { "TrackingPoint", ".fSearchRadius", 2, RangedField::kSearchRadius },
    { "AnimChannel", "AddKey", 2, RangedField::kKeyFrame },
    { "AnimChannel", "Reset", 2, RangedField::kKeyFrame },
    { "AnimChannel", "SetKeyWhen", 3, RangedField::kKeyFrame },
    { "AnimChannel", "SetKeyInterp", 2, RangedField::kKeyFrame },
    { "AnimChannel", "SetKeyInterp", 3, RangedField::kNumericInterpolation },
    { "AnimChannel", "SetKeyInterpByID", 3, RangedField::kNumericInterpolation },
    { "AnimVal", "SetValue", 2, RangedField::kKeyFrame },
    { "AnimVec2", "SetValue", 2, RangedField::kKeyFrame },
    { "AnimVec3", "SetValue", 2, RangedField::kKeyFrame },
    { "AnimColor", "SetValue", 2, RangedField::kKeyFrame },
    { "AnimBool", "SetValue", 2, RangedField::kKeyFrame },
    { "AnimString", "SetValue", 2, RangedField::kKeyFrame },
    { "SwitchLayer", "SetValue", 2, RangedField::kKeyFrame },
    { "M_Point", "SetPos", 3, RangedField::kKeyFrame },
    { "M_Point", "SetCurvature", 3, RangedField::kKeyFrame },
    { "M_Curve", "SetCurvature", 4, RangedField::kKeyFrame },
    { "M_Mesh", "AddPoint", 4, RangedField::kKeyFrame, 4 },
    { "M_Mesh", "AddPoint", 5, RangedField::kKeyFrame, 5 },
    { "M_Mesh", "AddLonePoint", 3, RangedField::kKeyFrame },
    { "M_Mesh", "AppendPoint", 3, RangedField::kKeyFrame },
    { "M_Mesh", "WeldPoints", 4, RangedField::kKeyFrame },
    { "M_Mesh", "DeleteEdge", 4, RangedField::kKeyFrame },
    { "ScriptInterface", "AddPointKeyframe", 2, RangedField::kKeyFrame },
    { "ScriptInterface", "CreateShape", 3, RangedField::kKeyFrame },
    { "VornDoc", "SetShape", 2, RangedField::kDocumentSide },
    { "VornDoc", "SetShape", 3, RangedField::kDocumentSide },
    // The rest take what the layer settings take: a value no dialog gives draws as nothing the
    // user could set (a negative preview count, a lifetime of -2^31, a damping past any motion).
    { "ParticleLayer", "SetNumParticles", 2, RangedField::kParticleCount },
    { "ParticleLayer", "SetNumParticles", 3, RangedField::kParticleCount },
    { "ParticleLayer", "SetLifetime", 2, RangedField::kParticleLifetime },
    { "ParticleLayer", "SetRandomSeed", 2, RangedField::kRandomSeed },
    { "ParticleLayer", "SetVelocity", 2, RangedField::kParticleVelocity, 0, true },
    { "ParticleLayer", "SetVelocity", 3, RangedField::kParticleVelocity, 0, true },
    { "ParticleLayer", "SetDamping", 2, RangedField::kParticleDamping, 0, true },
    { "ImageLayer", "SetMovieFps", 2, RangedField::kMovieRate, 0, true },
};

// Upvalues: the binding, the row of the table.
int Checked(lua_State* state)
{
    const ArgumentRange& row = kArgumentRanges[lua_tointeger(state, lua_upvalueindex(2))];
    // Any other type is the binding's to refuse, in its own words.
    if ((row.count == 0 || lua_gettop(state) == row.count) && lua_isnumber(state, row.argument)) {
        // The bindings take whole numbers toward zero; NaN lies in no range.
        const double given = lua_tonumber(state, row.argument);
        const double value = row.fractional ? given : std::trunc(given);
        if (!IsInRange(row.field, value)) {
            if (row.name[0] == '.')
                lua_pushfstring(state, "error in variable '%s'. %s", row.name + 1,
                    BeyondRangeWords(row.field, value).c_str());
            else
                PushRangeError(state, row.name,
                    "argument #" + std::to_string(row.argument) + ": " + BeyondRangeWords(row.field, value));
            return lua_error(state);
        }
    }
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    return lua_gettop(state);
}

// The table the row's binding is kept in, left on the stack above the class's metatable; false
// (with nothing left) when the class has none.
bool PushHolder(lua_State* state, const ArgumentRange& row)
{
    luaL_getmetatable(state, row.type);
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        return false;
    }
    if (row.name[0] != '.') {
        lua_pushvalue(state, -1);
        return true;
    }
    lua_pushstring(state, ".set");
    lua_rawget(state, -2);
    if (!lua_istable(state, -1)) {
        lua_pop(state, 2);
        return false;
    }
    return true;
}

} // namespace

void PushRangeError(lua_State* state, const char* function, const std::string& why)
{
    lua_pushfstring(state, "error in function '%s'. %s", function, why.c_str());
}

void CheckArgumentRanges(lua_State* state)
{
    const int rows = int(sizeof kArgumentRanges / sizeof kArgumentRanges[0]);
    // Backwards: a binding's first row is its outermost check, so that of two values beyond their
    // ranges the first argument's is said.
    for (int i = rows - 1; i >= 0; i--) {
        const ArgumentRange& row = kArgumentRanges[i];
        if (!PushHolder(state, row))
            continue;
        const char* key = row.name[0] == '.' ? row.name + 1 : row.name;
        lua_pushstring(state, key);
        lua_rawget(state, -2);
        if (lua_isfunction(state, -1)) {
            lua_pushinteger(state, i);
            lua_pushcclosure(state, Checked, 2);
            lua_pushstring(state, key);
            lua_insert(state, -2);
            lua_rawset(state, -3);
        } else {
            lua_pop(state, 1);
        }
        lua_pop(state, 2);
    }
}
