// Steps of the history that put layers elsewhere in the tree: made, duplicated, deleted,
// restacked, or moved into or out of a group. Such a step keeps no record of the layers, only
// where each stood, so it costs the same whatever the layers hold; undo and redo trade that place
// with the present one. A layer the step took out of the tree waits in the history, unseen, for
// the undo that puts it back.

#include <algorithm>
#include <new>
#include <utility>

#include "grouplayer.h"
#include "layer_kinds.h"
#include "vorndoc.h"
#include "vornlayer.h"

namespace {

// A particle group's simulation follows its sub-layers only from frame 0 on.
void ResettleGroup(GroupLayer* group, int32_t frame)
{
    if (group && group->LayerType() == LT_PARTICLE) {
        group->SetCurFrame(0);
        group->SetCurFrame(frame);
    }
}

} // namespace

VornDoc::LayerPlace VornDoc::PlaceOf(VornLayer* layer) const
{
    LayerPlace place;
    place.layer = layer;
    if (GroupLayer* parent = layer->Parent()) {
        place.placed = true;
        place.parent = parent;
        place.index = parent->LayerIndex(layer);
        return place;
    }
    place.index = fLayers.IndexOf(layer);
    place.placed = place.index >= 0;
    if (!place.placed)
        place.index = 0;
    return place;
}

void VornDoc::MoveToPlace(VornLayer* layer, const LayerPlace& place)
{
    const LayerPlace now = PlaceOf(layer);
    if (now.placed && now.parent) {
        now.parent->RemoveLayer(layer);
        ResettleGroup(now.parent, fCurFrame);
    } else if (now.placed) {
        fLayers.Remove(layer);
    } else {
        fTakenOut.erase(std::remove(fTakenOut.begin(), fTakenOut.end(), layer), fTakenOut.end());
    }
    if (!place.placed) {
        // Room was made before anything moved.
        fTakenOut.push_back(layer);
        fSelectedLayers.Remove(layer);
        if (fSteadyLayer == layer)
            fSteadyLayer = nullptr;
        FullDepthSort();
        return;
    }
    if (GroupLayer* parent = place.parent) {
        VornLayer* before = place.index < parent->CountLayers()
            ? static_cast<VornLayer*>(parent->fLayers.fItems[std::max<int32_t>(place.index, 0)])
            : nullptr;
        parent->InsertLayer(layer, before, false);
        ResettleGroup(parent, fCurFrame);
    } else {
        layer->SetDocument(this);
        fLayers.Insert(layer, std::clamp<int32_t>(place.index, 0, fLayers.fCount));
    }
    FullDepthSort();
    layer->SetCurFrame(fCurFrame);
}

bool VornDoc::PrepPlaceUndo(VornLayer* layer)
{
    if (!layer || !PrepLevel(nullptr, 0))
        return false;
    LayerPlaces& step = fUndoPlaces[fUndoLevel - 1];
    try {
        step.places.assign(1, PlaceOf(layer));
    } catch (const std::bad_alloc&) {
        // A step that could not put the layer back is no step: the one before stays the last.
        ForgetLevelsFrom(--fUndoLevel);
        return false;
    }
    step.selected = fSelLayer;
    return true;
}

bool VornDoc::AddPlaceUndo(VornLayer* layer)
{
    if (!layer || fUndoLevel < 1 || fUndoPlaces[fUndoLevel - 1].places.empty())
        return false;
    try {
        fUndoPlaces[fUndoLevel - 1].places.push_back(PlaceOf(layer));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool VornDoc::TakeOutLayer(VornLayer* layer)
{
    if (!layer || fUndoLevel < 1)
        return false;
    const std::vector<LayerPlace>& places = fUndoPlaces[fUndoLevel - 1].places;
    if (std::none_of(places.begin(), places.end(), [layer](const LayerPlace& p) { return p.layer == layer; }))
        return false;
    try {
        fTakenOut.reserve(fTakenOut.size() + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    MoveToPlace(layer, LayerPlace {});
    return true;
}

bool VornDoc::SwapPlaces(int32_t level, bool undoing)
{
    LayerPlaces& step = fUndoPlaces[level];
    try {
        fTakenOut.reserve(fTakenOut.size() + step.places.size());
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Each layer was moved in the tree the ones before it left: undoing walks back from the last.
    const auto swapOne = [this](LayerPlace& kept) {
        const LayerPlace now = PlaceOf(kept.layer);
        MoveToPlace(kept.layer, kept);
        kept = now;
    };
    if (undoing)
        std::for_each(step.places.rbegin(), step.places.rend(), swapOne);
    else
        std::for_each(step.places.begin(), step.places.end(), swapOne);
    std::swap(step.selected, fSelLayer);
    return true;
}

bool VornDoc::PlacesName(int32_t level, const VornLayer* layer) const
{
    for (const LayerPlace& place : fUndoPlaces[level].places) {
        if (place.layer == layer || place.parent == layer)
            return true;
    }
    return fUndoPlaces[level].selected == layer;
}
