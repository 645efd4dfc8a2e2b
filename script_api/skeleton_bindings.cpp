/*
 * Stands between scripts and the skeleton model. The update and ancestry calls report an id at or
 * above the bone count and drop it. Assignments to a bone's parent and control fields run through
 * C setters that PatchBoneIdSetters installs: each takes the bone and the number from the Lua
 * stack, and an id that is refused is printed and leaves the field as it was.
 */
#include "skeleton_bindings.h"

#include <cstdio>

extern "C" {
#include <lauxlib.h>
}

#include "binding_conventions.h"
#include "console_sink.h"

namespace {

// Only the upper end is tested. With 4 bones, 3 and -1 pass and 4 is reported, so callers have to
// expect negative ids.
bool IdInList(const M_Skeleton* skeleton, int id, const char* where)
{
    if (id < skeleton->GetNumBones())
        return true;
    PrintOutOfRange(where);
    return false;
}

// Takes the bone from stack place 1 and makes sure that place 2 holds a number, raising a Lua
// error otherwise. The setters can then read the number without testing it again.
M_Bone* BoneSelf(lua_State* state, const char* field)
{
    auto* self = static_cast<M_Bone*>(tolua_tousertype(state, 1, nullptr));
    if (!self) {
        char text[96];
        std::snprintf(text, sizeof(text), "invalid 'self' in accessing variable '%s'", field);
        tolua_error(state, text, nullptr);
    }
    tolua_Error error;
    if (!tolua_isnumber(state, 2, 0, &error))
        tolua_error(state, "#vinvalid type in variable assignment.", &error);
    return self;
}

void OutOfRange(const char* field)
{
    char where[64];
    std::snprintf(where, sizeof(where), "M_Bone:%s", field);
    PrintOutOfRange(where);
}

// A control id: -1 or a bone of the skeleton.
template <int32_t M_Bone::*Field> int SetControl(lua_State* state, const char* field)
{
    M_Bone* self = BoneSelf(state, field);
    const int32_t id = QV_LuaInt(tolua_tonumber(state, 2, 0));
    // -1 needs no skeleton. Any other id does, and GetBone must give a bone for it.
    const M_Skeleton* skeleton = self->fOwnerSkeleton;
    if (id == -1 || (skeleton && id >= 0 && skeleton->GetBone(id)))
        self->*Field = id;
    else
        OutOfRange(field);
    return 0;
}

int SetAngleControl(lua_State* state) { return SetControl<&M_Bone::fAngleControlParent>(state, "fAngleControlParent"); }
int SetPosControl(lua_State* state) { return SetControl<&M_Bone::fPosControlParent>(state, "fPosControlParent"); }
int SetScaleControl(lua_State* state) { return SetControl<&M_Bone::fScaleControlParent>(state, "fScaleControlParent"); }

int SetParent(lua_State* state)
{
    M_Bone* self = BoneSelf(state, "fParent");
    const int32_t id = QV_LuaInt(tolua_tonumber(state, 2, 0));
    M_Skeleton* skeleton = self->fOwnerSkeleton;
    // SetBoneParent wants the bone's index, so it is looked up from the pointer. A bone without a
    // skeleton gets -1, which stops the test below before the null skeleton is used.
    const int32_t index = skeleton ? skeleton->GetBoneID(self) : -1;
    if (index < 0 || !skeleton->SetBoneParent(index, id))
        OutOfRange("fParent");
    return 0;
}

void PutSetter(lua_State* state, const char* name, lua_CFunction function)
{
    QV_LuaPutAccessor(state, "M_Bone", ".set", name, function);
}

} // namespace

namespace vornbones {

void UpdateBoneMatrix(M_Skeleton* self, int id)
{
    if (IdInList(self, id, "M_Skeleton:UpdateBoneMatrix"))
        self->UpdateBoneMatrix(id < 0 ? -1 : id);
}

void DeleteBone(M_Skeleton* self, int id, int keepSlot)
{
    self->DeleteBone(id, keepSlot != 0);
}

bool IsBoneChild(M_Skeleton* self, int parent, int id)
{
    // The checks stop at the first bad id, so one call prints at most one line, and the model sees
    // the ids only when both pass.
    return IdInList(self, parent, "M_Skeleton:IsBoneChild") && IdInList(self, id, "M_Skeleton:IsBoneChild")
        && self->IsBoneChild(parent, id);
}

bool IsBoneParent(M_Skeleton* self, int id, int parent)
{
    return IdInList(self, id, "M_Skeleton:IsBoneParent") && IdInList(self, parent, "M_Skeleton:IsBoneParent")
        && self->IsBoneParent(id, parent);
}

void AddMaterial(M_Mesh3D* self, const M_Material3D& material)
{
    // Built field by field, so only the name, the colour and the texture path are carried over.
    auto* copy = new M_Material3D;
    copy->fName = material.fName;
    copy->color = material.color;
    copy->fTexturePath = material.fTexturePath;
    self->AddMaterial(copy);
}

} // namespace vornbones

void PatchBoneIdSetters(lua_State* state)
{
    // The names must match the fields as scripts write them, since each is the key its setter is
    // stored under.
    PutSetter(state, "fParent", SetParent);
    PutSetter(state, "fAngleControlParent", SetAngleControl);
    PutSetter(state, "fPosControlParent", SetPosControl);
    PutSetter(state, "fScaleControlParent", SetScaleControl);
}
