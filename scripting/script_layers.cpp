// The layer operations of the script context: creating, duplicating and moving layers.

#include "script_interface.h"

#include "lua_layer_code.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console_sink.h"
#include "format_version.h"
#include "grouplayer.h"
#include "layer_nesting.h"
#include "layerfactory.h"
#include "model_prefs.h"
#include "new_layer_defaults.h"
#include "qv_memstream.h"
#include "qv_string.h"
#include "switchlayer.h"
#include "vorndoc.h"
#include "vornlayer.h"

namespace {

constexpr rgb_color kErrorRed { 255, 0, 0, 255 };

// A particle layer lays out its children at the frame: after one of them moves, it runs again.
void RefreshParticles(GroupLayer* parent, VornDoc* doc)
{
    if (!parent || parent->LayerType() != LT_PARTICLE)
        return;
    // Going by way of frame 0 makes the particles start over before they are brought to the
    // document's frame. At frame 0 the first call is enough.
    parent->SetCurFrame(0);
    if (doc->CurFrame() != 0)
        parent->SetCurFrame(doc->CurFrame());
}

// Detaches the layer from whichever holds it, its group or, at top level, the document. The layer
// is not freed: callers insert the same pointer again straight afterwards.
void TakeOut(VornLayer* layer, VornDoc* doc)
{
    if (GroupLayer* parent = layer->Parent())
        parent->RemoveLayer(layer);
    else
        doc->RemoveLayer(layer);
}

// "Layer 9" gives "Layer 10", "Layer 2b" gives "Layer 3", "Arm x" gives "Arm x 2".
QV_String NextName(const char* name)
{
    const char* space = std::strrchr(name, ' ');
    if (space && space[1]) {
        char* end = nullptr;
        const long number = std::strtol(space + 1, &end, 10);
        // strtol leaves end where it started when it finds no digits, which tells a word from a
        // number. For "Layer 9" the space is at offset 5, so Left(6) keeps "Layer " and 10 is put
        // behind it.
        if (end != space + 1) {
            char text[32];
            std::snprintf(text, sizeof(text), "%ld", number + 1);
            return QV_String(name).Left(int32_t(space - name + 1)) + text;
        }
    }
    return QV_String(name) + " 2";
}

} // namespace

// Makes a layer next to the document's selected one, in the same group, or at top level when
// nothing is selected. On success the new layer is both the document's selection and this record's
// fLayer.
VornLayer* ScriptInterface::CreateNewLayer(lua_State* state, int32_t type)
{
    if (!fDoc || RefusedInLayerScript(state, "CreateNewLayer", "a layer script does not add layers"))
        return nullptr;
    VornLayer* current = fDoc->GetSelectedLayer();
    GroupLayer* parent = current ? current->Parent() : nullptr;
    // Counted before the insertion, so with three siblings present the new layer is named "Layer
    // 4".
    const int32_t siblings = parent ? parent->CountLayers() : fDoc->CountLayers();
    VornLayer* layer = LayerFactory(type);
    if (!layer) {
        ConsolePrint("CreateNewLayer: out of memory", kErrorRed);
        return nullptr;
    }
    if (type == LT_VECTOR)
        layer->SetScaleCompensation(ModelPrefBool("ScaleCompensation", true));
    GiveNewLayerDefaults(layer, type, fDoc->Height());
    char name[32];
    std::snprintf(name, sizeof(name), "Layer %ld", long(siblings) + 1);
    layer->SetName(name);
    if (parent)
        parent->InsertLayer(layer, current, true);
    else
        fDoc->InsertLayer(layer, current, true);
    // The layer is brought to the document's frame by way of frame 0, once it has its defaults and
    // its place in the tree.
    layer->SetCurFrame(0);
    layer->SetCurFrame(fDoc->CurFrame());
    fDoc->PrepUndo(nullptr);
    fDoc->SetDirty();
    // Moves this record on to the new layer, so that later Mesh and Skeleton calls of the same
    // script look at it.
    fLayer = layer;
    fDoc->SetSelLayer(layer);
    return layer;
}

// Copies by writing the layer's record to a memory stream and reading it back into a fresh layer
// of the same type, so the copy carries what the record carries. The copy is then renamed,
// inserted beside its source and selected.
VornLayer* ScriptInterface::DuplicateLayer(VornLayer* layer)
{
    if (!layer || !fDoc)
        return nullptr;
    QV_MemStream stream;
    if (stream.Open(0) != 0)
        return nullptr;
    // Set before the write: the same stream serves both directions, so writer and reader agree on
    // the version of the record.
    stream.fVersion = kCurrentFormatVersion;
    layer->WriteRecord(&stream);
    stream.Rewind();
    VornLayer* copy = LayerFactory(layer->LayerType());
    if (!copy)
        return nullptr;
    copy->SetDocument(fDoc);
    // A copy that did not read back whole would be a damaged layer in the document.
    if (!copy->ReadRecord(&stream)) {
        // The copy has not been inserted anywhere yet, so it is still this method's to free.
        delete copy;
        return nullptr;
    }
    copy->SetName(NextName(layer->Name().CString()).CString());
    if (GroupLayer* parent = layer->Parent()) {
        parent->InsertLayer(copy, layer, true);
        RefreshParticles(parent, fDoc);
        // The switch layer gets the copy's name as its value at the document's frame, which is why
        // the copy must be named and inserted before this.
        if (parent->LayerType() == LT_SWITCH)
            static_cast<SwitchLayer*>(parent)->SetValue(fDoc->CurFrame(), copy->Name().CString());
    } else {
        fDoc->InsertLayer(copy, layer, true);
    }
    fDoc->SetSelLayer(copy);
    // The copy came out of a record, so style references are resolved once it is in the tree. The
    // loop runs over the document's top-level layers, wherever the copy was put.
    for (int32_t i = 0; i < fDoc->CountLayers(); i++)
        fDoc->ResolveStyleRefs(fDoc->Layer(i));
    copy->SetCurFrame(0);
    copy->SetCurFrame(fDoc->CurFrame());
    fDoc->SetDirty();
    fLayer = fDoc->GetSelectedLayer();
    return copy;
}

void ScriptInterface::PlaceLayerInGroup(VornLayer* layer, VornLayer* group, bool append)
{
    if (!fDoc || !layer || !group || !group->IsGroupType())
        return;
    auto* target = static_cast<GroupLayer*>(group);
    // Every refusal comes before TakeOut; a layer that was taken out and then refused would be
    // left outside the document.
    if (layer == group || layer->ContainsLayer(group) || !NestsWithin(layer, target))
        return;
    TakeOut(layer, fDoc);
    // An empty group has no first layer to insert next to, so the layer is added whatever append
    // says.
    if (append || target->CountLayers() == 0)
        target->AddLayer(layer);
    else
        target->InsertLayer(layer, target->Layer(0), false);
    fDoc->PrepUndo(nullptr);
    fDoc->SetDirty();
}

void ScriptInterface::PlaceLayerBehindAnother(VornLayer* layer, VornLayer* other)
{
    if (!fDoc || !layer)
        return;
    if (other) {
        if (layer == other || layer->ContainsLayer(other) || !NestsWithin(layer, other->Parent()))
            return;
        // Read before TakeOut, because the old group has to be refreshed after the layer has left
        // it. The new group is refreshed as well when there is one.
        GroupLayer* oldParent = layer->Parent();
        TakeOut(layer, fDoc);
        RefreshParticles(oldParent, fDoc);
        if (GroupLayer* parent = other->Parent()) {
            parent->InsertLayer(layer, other, false);
            RefreshParticles(parent, fDoc);
        } else {
            fDoc->InsertLayer(layer, other, false);
        }
        fDoc->SetDirty();
        return;
    }
    // Layer prints the out-of-range line itself when the document has no layer.
    VornLayer* first = fDoc->Layer(0);
    // A layer that is already first stays put: once taken out, it could not serve as its own
    // neighbour for the insertion.
    if (!first || layer == first)
        return;
    GroupLayer* oldParent = layer->Parent();
    TakeOut(layer, fDoc);
    fDoc->InsertLayer(layer, first, false);
    RefreshParticles(oldParent, fDoc);
    fDoc->SetDirty();
}
