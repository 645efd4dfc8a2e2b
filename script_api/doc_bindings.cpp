/*
 * Adapts calls on the document model to what a Lua binding can pass and return: text objects
 * become C strings, a struct is spread over reference arguments, and a vector becomes an object
 * that Lua owns. Bad segments, bones, frames and foreign layers are stopped before the model is
 * called, so a refused call leaves it unchanged. Some refusals raise a Lua error, others print to
 * the console and return nil, false or nothing. GuardLayerDelete works apart from these: it swaps
 * a registered binding for a closure that checks the layer and then calls the old binding.
 */
#include "doc_bindings.h"

#include <cstring>
#include <new>
#include <string>

extern "C" {
#include <lauxlib.h>
}

#include "animchannel.h"
#include "animstring.h"
#include "bonelayer.h"
#include "argument_ranges.h"
#include "console_sink.h"
#include "field_ranges.h"
#include "grouplayer.h"
#include "lua_layer_code.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "qv_vector.h"
#include "vorndoc.h"
#include "vornlayer.h"

namespace {

constexpr rgb_color kErrorRed { 255, 0, 0, 255 };
const char* const kNoSteps = "a layer script keeps no undo steps: what it changes is part of its frame";

// Recurses into nested groups, so the layers at every depth are cleared; the flag of the group
// passed in stays as it is.
void ClearSelectedIn(GroupLayer* group)
{
    for (int32_t i = 0; i < group->CountLayers(); i++) {
        VornLayer* layer = group->Layer(i);
        layer->SetSecondarySelection(false);
        if (layer->IsGroupType())
            ClearSelectedIn(static_cast<GroupLayer*>(layer));
    }
}

// Walks depth first and tests a layer before its children, so a selected group stands in the list
// ahead of the selected layers inside it. The list is not emptied here.
void GatherSelectedIn(QV_ArrayList& list, GroupLayer* group)
{
    for (int32_t i = 0; i < group->CountLayers(); i++) {
        VornLayer* layer = group->Layer(i);
        if (layer->SecondarySelection())
            list.Append(layer);
        if (layer->IsGroupType())
            GatherSelectedIn(list, static_cast<GroupLayer*>(layer));
    }
}

// Climbs to the outermost ancestor and looks for that one among the document's own layers, because
// a nested layer is not in that list itself. The layer must not be null.
bool InDocument(VornDoc* doc, VornLayer* layer)
{
    while (layer->Parent())
        layer = layer->Parent();
    return doc->fLayers.Contains(layer);
}

// A new vector owned by Lua, left on the stack; its index is the result.
lua_Object PushVector(lua_State* state, const QV_Vector2& v)
{
    // The copy has to come from new: the collector frees it once tolua++ has taken ownership, so
    // nothing here may delete it.
    void* copy = new QV_Vector2(v);
    tolua_pushusertype_and_takeownership(state, copy, "QV_Vector2");
    return lua_gettop(state);
}

lua_Object PushNil(lua_State* state)
{
    lua_pushnil(state);
    return lua_gettop(state);
}

// The bound is the point count, for open curves too: with 4 points, 0 to 3 pass, while -1 and 4
// print the range line.
bool SegmentInRange(M_Curve* curve, int segment, const char* where)
{
    if (segment >= 0 && segment < curve->GetNumPoints())
        return true;
    PrintOutOfRange(where);
    return false;
}

// Upvalue 1 is the binding this one stands in for. Only a layer that has a document or a parent is
// refused; any other argument goes on to that binding unchanged.
int GuardedLayerDelete(lua_State* state)
{
    tolua_Error error;
    if (lua_type(state, 1) == LUA_TUSERDATA && tolua_isusertype(state, 1, "VornLayer", 0, &error)) {
        auto* layer = static_cast<VornLayer*>(tolua_tousertype(state, 1, nullptr));
        if (layer && (layer->fDoc || layer->Parent()))
            return luaL_error(state, "invalid 'self' in function 'delete': the layer belongs to a document or group");
    }
    // The count is taken before the function is pushed, so it covers the arguments alone. The
    // function is then moved beneath them, and as the call consumes both, what remains on the
    // stack is exactly the results.
    const int args = lua_gettop(state);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, args, LUA_MULTRET);
    return lua_gettop(state);
}

} // namespace

namespace vorndoc {

void GetKeyInterp(AnimChannel* self, int frame, int& mode, float& val1, float& val2)
{
    const InterpSetting setting = self->GetKeyInterp(frame);
    mode = setting.interpMode;
    val1 = setting.val1;
    val2 = setting.val2;
}

void GetKeyInterpByID(AnimChannel* self, int id, int& mode, float& val1, float& val2)
{
    // Starting from the defaults gives the three results defined values even if the model's call
    // writes nothing.
    InterpSetting setting = DefaultInterpSetting();
    self->GetKeyInterpByID(id, setting);
    mode = setting.interpMode;
    val1 = setting.val1;
    val2 = setting.val2;
}

void SetValue(AnimString* self, int frame, const char* text)
{
    self->SetValue(frame, QV_String(text ? text : ""));
}

const char* GetValue(AnimString* self, int frame)
{
    return self->GetValue(frame).CString();
}

const char* Name(VornLayer* self)
{
    return self->Name().CString();
}

const char* HsvImage(VornLayer* self)
{
    return self->HsvImage().CString();
}

void SetHsvImage(VornLayer* self, const char* path)
{
    self->SetHsvImage(path);
}

int TimingOffset(VornLayer* self)
{
    return self->CurrentPose().IsEmpty() ? self->TimingOffset() : 0;
}

const char* CurrentPose(VornLayer* self)
{
    return self->CurrentPose().CString();
}

void ActivatePose(VornLayer* self, const char* name)
{
    self->ActivatePose(name, true);
}

void InsertPose(VornLayer* self, const char* name, int frame, bool asReference)
{
    self->InsertPose(name, frame, asReference);
}

VornLayer* LayerByName(VornDoc* self, const char* name)
{
    return self->LayerByName(name ? name : "");
}

void ClearSecondarySelection(VornDoc* self, GroupLayer* group)
{
    if (group)
        ClearSelectedIn(group);
    else
        self->ClearSecondarySelection();
}

// Only the call without a group returns a count. With a group, the selected layers below it are
// added to the document's own list, the one GetSelectedLayer reads, and the result is -1.
int CountSelectedLayers(VornDoc* self, GroupLayer* group)
{
    if (!group)
        return self->CountSelectedLayers();
    GatherSelectedIn(self->fSelectedLayers, group);
    return -1;
}

// With fewer than two entries in the list the index is ignored: index 5 still gives the document's
// single selected layer. From two entries on, it must lie in 0 to the count - 1.
VornLayer* GetSelectedLayer(VornDoc* self, int index)
{
    const QV_ArrayList& list = self->fSelectedLayers;
    if (list.fCount < 2)
        return self->GetSelectedLayer();
    if (index < 0 || index >= list.fCount)
        return nullptr;
    return static_cast<VornLayer*>(list.fItems[index]);
}

const char* Path(VornDoc* self)
{
    return self->Path().CString();
}

const char* Name(VornDoc* self)
{
    return self->Name().CString();
}

void PrepUndo(VornDoc* self, lua_State* state, VornLayer* layer)
{
    if (RefusedInLayerScript(state, "PrepUndo", kNoSteps))
        return;
    // A null layer skips the membership test, which could not climb from it, and goes on to the
    // model.
    if (layer && !InDocument(self, layer)) {
        ConsolePrint("VornDoc:PrepUndo - the layer is not in this document; nothing was saved", kErrorRed);
        return;
    }
    self->PrepUndo(layer);
}

void PrepMultiUndo(VornDoc* self, lua_State* state)
{
    if (!RefusedInLayerScript(state, "PrepMultiUndo", kNoSteps))
        self->PrepMultiUndo();
}

void SetShape(VornDoc* self, int width, int height)
{
    // The sizes were checked against the range before the call (argument_ranges.h).
    self->SetShape(width, height);
}

// Only the direct parent counts. In a bone layer with 5 bones, -3 to 4 pass and 5 raises; without
// a bone layer the count is 0, which leaves -3 to -1.
void SetLayerParentBone(VornLayer* self, lua_State* state, int bone)
{
    GroupLayer* parent = self->Parent();
    const int32_t bones
        = parent && parent->IsBoneType() ? static_cast<BoneLayer*>(parent)->Skeleton()->GetNumBones() : 0;
    if (bone < -3 || bone >= bones) {
        PushRangeError(state, "SetLayerParentBone",
            "argument #2: the parent bone " + std::to_string(bone) + " is beyond -3 to " + std::to_string(bones - 1)
                + (bones > 0 ? " (the bones of the layer's bone layer)" : " (the layer is in no bone layer)"));
        // Kept apart from the statement above, whose temporary strings are destroyed at its
        // semicolon, before this jumps.
        lua_error(state);
    }
    self->SetLayerParentBone(bone);
}

// The frame is compared with the end stored now, so the order of calls matters: to move a range of
// 1 to 24 to 48 to 72, the end must be set first, or 48 is refused against 24.
void SetStartFrame(VornDoc* self, lua_State* state, int frame)
{
    const int32_t end = self->fEndFrame;
    if (!PlayEndKept(frame, end)) {
        PushRangeError(state, "SetStartFrame",
            "the start frame " + std::to_string(frame) + " is after the end frame " + std::to_string(end)
                + " (set the end frame first)");
        lua_error(state);
    }
    self->SetStartFrame(frame);
}

// The mirror of SetStartFrame: to move a range to earlier frames, the start must be set first. An
// end of 0 passes with any start.
void SetEndFrame(VornDoc* self, lua_State* state, int frame)
{
    if (!PlayEndKept(self->StartFrame(), frame)) {
        PushRangeError(state, "SetEndFrame",
            "the end frame " + std::to_string(frame) + " is before the start frame "
                + std::to_string(self->StartFrame()) + " (0 plays up to the last key)");
        lua_error(state);
    }
    self->SetEndFrame(frame);
}

// The index is written back only when a curve is found; otherwise the caller's value stays.
M_Curve* GetCurve(M_Point* self, int n, int& index)
{
    int32_t position = index;
    M_Curve* curve = self->GetCurve(n, &position);
    if (curve)
        index = position;
    return curve;
}

// A closed curve has one more segment, from the last point back to the first: 4 points make 4
// segments closed and 3 open.
int GetNumSegments(M_Curve* self)
{
    const int32_t n = self->GetNumPoints();
    return self->fClosed ? n : n - 1;
}

bool IsSegmentSelected(M_Curve* self, int segment)
{
    return SegmentInRange(self, segment, "M_Curve:IsSegmentSelected") && self->IsSegmentSelected(segment);
}

lua_Object PointOnSegment(M_Curve* self, lua_State* state, int segment, float t)
{
    if (!SegmentInRange(self, segment, "M_Curve:PointOnSegment"))
        return PushNil(state);
    return PushVector(state, self->PointOnSegment(segment, t));
}

lua_Object ClosestPointOnSegment(M_Curve* self, lua_State* state, int segment, const QV_Vector2& pos)
{
    if (!SegmentInRange(self, segment, "M_Curve:ClosestPointOnSegment"))
        return PushNil(state);
    return PushVector(state, self->ClosestPointOnSegment(segment, pos));
}

// The frame comes last here but first in the model's call.
void ShapeBounds(M_Shape* self, QV_Vector2& min, QV_Vector2& max, int frame)
{
    self->ShapeBounds(frame, min, max);
}

void AddGroup(M_Mesh* self, const char* name)
{
    self->AddGroup(name ? name : "");
}

void SelectGroup(M_Mesh* self, const char* name)
{
    self->SelectGroup(name ? name : "");
}

void DeleteGroup(M_Mesh* self, const char* name)
{
    self->DeleteGroup(name ? name : "");
}

} // namespace vorndoc

// Must run once the class is registered: without its metatable or a delete function in it, nothing
// is changed. A second run would wrap the guard in another guard.
void GuardLayerDelete(lua_State* state)
{
    const int top = lua_gettop(state);
    // The class itself: scripts see only its stand-in, which they cannot change.
    luaL_getmetatable(state, "VornLayer");
    if (lua_istable(state, -1)) {
        lua_pushliteral(state, "delete");
        lua_rawget(state, -2);
        if (lua_isfunction(state, -1)) {
            // Takes the old function off the stack as upvalue 1. The key then has to be slipped
            // beneath the closure, since lua_rawset expects the key below the value.
            lua_pushcclosure(state, GuardedLayerDelete, 1);
            lua_pushliteral(state, "delete");
            lua_insert(state, -2);
            lua_rawset(state, -3);
        }
    }
    lua_settop(state, top);
}
