/*
 * Brings up the VORN module on a Lua state in a fixed order: the type names are declared first,
 * the generated opener then registers classes and functions under them, and the hand-written steps
 * last alter what the opener made. Moving one of those last steps ahead of the opener would leave
 * it nothing to work on.
 */
#include "vorn_module.h"

extern "C" {
#include <lua.h>
}
#include "tolua++.h"

#include "argument_ranges.h"
#include "binding_conventions.h"
#include "vorn_view_bindings.h"
#include "doc_bindings.h"
#include "skeleton_bindings.h"

// The opener generated from vorn.pkg.
int tolua_vorn_open(lua_State* state);

void RegisterVornTypes(lua_State* state)
{
    static const char* const kTypes[] = { "BoneLayer", "QV_ColorVector", "TrackingPoint", "AnimColor",
        "VornLayer", "QV_Graphics", "M_Shape", "QV_Vector2", "VornDoc", "XGraphics", "ParticleLayer",
        "AnimVec3", "rgb_color", "M_Mesh3D", "ImageLayer", "M_Bone", "AnimBool", "ScriptPrefs", "QV_TextList",
        "AnimString", "ScriptInterface", "AnimVec2", "M_Skeleton", "VornView", "M_Style", "AnimVal",
        "QV_String", "QV_Matrix", "MeshLayer", "AnimChannel", "M_Mesh", "SwitchLayer", "M_Material3D",
        "QV_Point", "M_Face3D", "QV_Vector3", "M_Curve", "QV_View", "M_Point", "M_PointGroup",
        "QV_FontPreview", "Mesh3DLayer", "MouseEvent", "AudioLayer", "InterpSetting", "QV_MeshPreview",
        "KeyEvent", "GroupLayer" };
    // Declaring a name again keeps its first declaration.
    for (const char* type : kTypes)
        tolua_usertype(state, type);
}

int OpenVornModule(lua_State* state)
{
    tolua_open(state);
    RegisterVornTypes(state);
    tolua_vorn_open(state);
    // QV_LuaPutAccessor silently skips a type whose .get or .set table is missing, so these tables
    // have to exist by now.
    PatchEventFieldBindings(state);
    // Walks the class tables found in VORN and wraps the new and delete functions present at this
    // moment.
    QV_LuaGuardOwnership(state, "VORN");
    GuardLayerDelete(state);
    PatchBoneIdSetters(state);
    CheckArgumentRanges(state);
    return 1;
}
