/*
 * Adapts script calls to the ScriptInterface record: arguments are checked, bad ones raise Lua
 * errors, and only then are the record's fields changed or its own member called. The record holds
 * the document, the current layer, the document's frame and the layer's own frame, and SetCurFrame
 * brings all of these in step with the document. Moving, duplicating and selecting a layer go
 * through BelongsTo first, so a layer of another document gets no further. Calls that a running
 * layer script may not make are refused after any argument checks and before anything changes.
 */
#include "script_interface_bindings.h"

#include <cstdio>

extern "C" {
#include <lua.h>
}
#include "tolua++.h"

#include "vorn_binding_errors.h"

#include "binding_conventions.h"
#include "bonelayer.h"
#include "grouplayer.h"
#include "layer_nesting.h"
#include "lua_layer_code.h"
#include "meshlayer.h"
#include "qv_vector.h"
#include "script_interface.h"
#include "skeleton_bones.h"
#include "switchlayer.h"
#include "vorndoc.h"
#include "vornlayer.h"

namespace {

// The layer tree being drawn would change under its drawing: a group's sub-layers are walked
// while their scripts run.
const char* const kNoMoves = "a layer script does not move layers";

// Climbs to the topmost ancestor and looks for that among the document's top-level layers, so a
// layer nested at any depth is found through its root. The layer must not be null; without a
// document the answer is false.
bool BelongsTo(VornLayer* layer, VornDoc* doc)
{
    if (!doc)
        return false;
    VornLayer* top = layer;
    while (top->Parent())
        top = top->Parent();
    for (int32_t i = 0; i < doc->CountLayers(); i++) {
        if (doc->Layer(i) == top)
            return true;
    }
    return false;
}

// A move that would leave groups deeper than a file may hold is refused whole, in the words the
// layers panel uses.
[[noreturn]] void RaiseTooDeep(lua_State* state, const char* function)
{
    // The words are pushed before the error unwinds, so no string of ours is left behind.
    lua_pushfstring(state, "error in function '%s'. %s", function, TooDeepWords().c_str());
    lua_error(state);
    // Lua declares lua_error as returning int although it never returns, so the compiler must be
    // told that control ends here.
    __builtin_unreachable();
}

} // namespace

namespace vornsi {

void SetCurFrame(ScriptInterface* self, lua_State* state, int frame)
{
    if (RefusedInLayerScript(state, "SetCurFrame"))
        return;
    self->fFrame = frame;
    if (self->fDoc)
        self->fDoc->SetCurFrame(frame);
    // The layer's frame is the document's frame plus the selected layer's total timing offset:
    // frame 10 with an offset of 5 gives 15. Without a selected layer the two are equal.
    self->fLayerFrame = self->fFrame;
    // Read after the document has moved. The layer the record held before is dropped for the
    // document's selection, or for null without a document.
    self->fLayer = self->fDoc ? self->fDoc->GetSelectedLayer() : nullptr;
    if (self->fLayer)
        self->fLayerFrame = self->fFrame + self->fLayer->TotalTimingOffset();
}

void SetSelLayer(ScriptInterface* self, lua_State* state, VornLayer* layer)
{
    if (layer && !BelongsTo(layer, self->fDoc))
        VornRaiseLayerNotInDocument(state, "SetSelLayer", 2);
    // Null clears the record's layer but leaves the document's own selection as it was.
    self->fLayer = layer;
    if (self->fDoc && layer)
        self->fDoc->SetSelLayer(layer);
}

VornLayer* DuplicateLayer(ScriptInterface* self, lua_State* state, VornLayer* layer)
{
    // Null passes this test and goes on to the record's DuplicateLayer.
    if (layer && !BelongsTo(layer, self->fDoc))
        VornRaiseLayerNotInDocument(state, "DuplicateLayer", 2);
    if (RefusedInLayerScript(state, "DuplicateLayer"))
        return nullptr;
    return self->DuplicateLayer(layer);
}

void PlaceLayerInGroup(ScriptInterface* self, lua_State* state, VornLayer* layer, VornLayer* group, bool append)
{
    // BelongsTo follows the parent pointers without a null test, so each argument is tested for
    // null before its document is.
    if (!layer)
        VornRaiseArgumentError(state, "PlaceLayerInGroup", 2, "VornLayer");
    if (!BelongsTo(layer, self->fDoc))
        VornRaiseLayerNotInDocument(state, "PlaceLayerInGroup", 2);
    if (!group)
        VornRaiseArgumentError(state, "PlaceLayerInGroup", 3, "VornLayer");
    if (!BelongsTo(group, self->fDoc))
        VornRaiseLayerNotInDocument(state, "PlaceLayerInGroup", 3);
    // Depth is judged only when the target is another layer of a group type that does not lie
    // inside the moved layer. The group test has to come before the cast. Other combinations go on
    // to the record's PlaceLayerInGroup without a depth error.
    if (layer != group && group->IsGroupType() && !layer->ContainsLayer(group) && !NestsWithin(layer, static_cast<GroupLayer*>(group)))
        RaiseTooDeep(state, "PlaceLayerInGroup");
    if (RefusedInLayerScript(state, "PlaceLayerInGroup", kNoMoves))
        return;
    self->PlaceLayerInGroup(layer, group, append);
}

void PlaceLayerBehindAnother(ScriptInterface* self, lua_State* state, VornLayer* layer, VornLayer* other)
{
    if (!layer)
        VornRaiseArgumentError(state, "PlaceLayerBehindAnother", 2, "VornLayer");
    if (!BelongsTo(layer, self->fDoc))
        VornRaiseLayerNotInDocument(state, "PlaceLayerBehindAnother", 2);
    if (other && !BelongsTo(other, self->fDoc))
        VornRaiseLayerNotInDocument(state, "PlaceLayerBehindAnother", 3);
    // The layer would become a sibling of other, so the depth is judged against other's parent,
    // which is null at the top level. A null other is allowed and skips this test.
    if (other && layer != other && !layer->ContainsLayer(other) && !NestsWithin(layer, other->Parent()))
        RaiseTooDeep(state, "PlaceLayerBehindAnother");
    if (RefusedInLayerScript(state, "PlaceLayerBehindAnother", kNoMoves))
        return;
    self->PlaceLayerBehindAnother(layer, other);
}

void DestroyDocument(ScriptInterface*, lua_State* state, VornDoc* doc)
{
    if (!doc) {
        // An emptied object is a document destroyed before, not a nil.
        if (lua_type(state, 2) == LUA_TUSERDATA)
            tolua_error(state, "invalid 'self' in function 'DestroyDocument': the document was destroyed", nullptr);
        return;
    }
    if (!DestroyScriptDocument(doc))
        VornRaiseArgumentError(state, "DestroyDocument", 2, "VornDoc");
    // Only the address is used: Lua forgets the object the document was.
    QV_LuaInvalidateObject(state, doc, "VornDoc");
}

MeshLayer* LayerAsVector(ScriptInterface*, VornLayer* layer)
{
    // The layer must both report the vector type and be a MeshLayer; failing either gives null.
    return layer && layer->LayerType() == LT_VECTOR ? dynamic_cast<MeshLayer*>(layer) : nullptr;
}

GroupLayer* LayerAsGroup(ScriptInterface*, VornLayer* layer)
{
    return layer && layer->IsGroupType() ? dynamic_cast<GroupLayer*>(layer) : nullptr;
}

BoneLayer* LayerAsBone(ScriptInterface*, VornLayer* layer)
{
    return layer && layer->IsBoneType() ? dynamic_cast<BoneLayer*>(layer) : nullptr;
}

SwitchLayer* LayerAsSwitch(ScriptInterface*, VornLayer* layer)
{
    return layer && layer->LayerType() == LT_SWITCH ? dynamic_cast<SwitchLayer*>(layer) : nullptr;
}

// Goes from the record's current layer to its parent and takes the skeleton from there. Null
// results without a current layer, for a top-level layer, for a parent that is not of bone type,
// and when fBoneParent is null or no SkeletonBones.
M_Skeleton* ParentSkeleton(ScriptInterface* self)
{
    GroupLayer* parent = self->fLayer ? self->fLayer->Parent() : nullptr;
    if (!parent || !parent->IsBoneType())
        return nullptr;
    auto* bones = dynamic_cast<SkeletonBones*>(parent->fBoneParent);
    return bones ? bones->fSkeleton : nullptr;
}

int CreateShape(ScriptInterface* self, lua_State* state, bool fill, int frame, bool redraw)
{
    return self->CreateShape(fill, frame, redraw && !LayerCodeRunning(state));
}

void SnapToGrid(ScriptInterface* self, lua_State* state, QV_Vector2* point)
{
    if (!point)
        VornRaiseArgumentError(state, "SnapToGrid", 2, "QV_Vector2");
    self->SnapToGrid(point);
}

QV_Vector3 NoiseVector(ScriptInterface* self, lua_State* state, const QV_Vector3* point, float amplitude, float frequency)
{
    // The point is dereferenced below, so a null has to be stopped here.
    if (!point)
        VornRaiseArgumentError(state, "NoiseVector", 2, "QV_Vector3");
    return self->NoiseVector(*point, amplitude, frequency);
}

// One unit is the document's height, on both axes: with a height of 480, 240 pixels give 0.5.
float PixelToDoc(ScriptInterface* self, float value)
{
    return self->fDoc ? value / float(self->fDoc->Height()) : value;
}

// The inverse of PixelToDoc: with a height of 480, 0.5 gives 240 pixels.
float DocToPixel(ScriptInterface* self, float value)
{
    return self->fDoc ? value * float(self->fDoc->Height()) : value;
}

} // namespace vornsi
