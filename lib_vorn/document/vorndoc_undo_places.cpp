// Steps of the history that put layers elsewhere in the tree: made, duplicated, deleted,
// restacked, or moved into or out of a group; and those that show or hide layers. Such a step
// keeps no record of the layers, only where each stood or whether it showed, so it costs the same
// whatever the layers hold; undo and redo trade that with the present. A layer the step took out
// of the tree waits in the history, unseen, for the undo that puts it back.

#include <algorithm>
#include <new>
#include <utility>

#include "grouplayer.h"
#include "layer_kinds.h"
#include "switchlayer.h"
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

// Whether an undo level still needs the layer. Here beside the places, whose comparisons need the
// layer kinds' headers, so that the history itself includes none of them.
bool UndoLevel::Places::Names(const VornLayer* layer) const
{
    for (const Place& place : places) {
        if (place.layer == layer || place.parent == layer)
            return true;
    }
    for (const Shown& kept : shown) {
        if (kept.layer == layer)
            return true;
    }
    return keyedSwitch == layer;
}

bool UndoLevel::Keeps(const VornLayer* layer) const
{
    return (top.kept && std::find(top.layers.begin(), top.layers.end(), layer) != top.layers.end())
        || Names(layer);
}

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

bool VornDoc::PrepPlacesLevel(VornLayer* layer, PlacesKept kept)
{
    if (!layer || !PrepLevel(nullptr, 0))
        return false;
    UndoLevel::Places& step = fHistory[fUndoLevel - 1].places;
    try {
        if (kept == PlacesKept::kShown)
            step.shown.assign(1, UndoLevel::Shown { layer, layer->fVisible });
        else
            step.places.assign(1, PlaceOf(layer));
    } catch (const std::bad_alloc&) {
        // A step that could not put the layer back is no step: the one before stays the last.
        // The level made for it went through everything a step does (the redo levels are gone,
        // as the edit that follows makes them wrong), so it is dropped rather than never made.
        ForgetLevelsFrom(--fUndoLevel);
        fOpenStep = 0;
        return false;
    }
    return true;
}

bool VornDoc::PrepPlaceUndo(VornLayer* layer)
{
    return PrepPlacesLevel(layer, PlacesKept::kPlace);
}

bool VornDoc::AddPlaceUndo(VornLayer* layer)
{
    if (!layer || fUndoLevel < 1 || fHistory[fUndoLevel - 1].places.places.empty())
        return false;
    try {
        fHistory[fUndoLevel - 1].places.places.push_back(PlaceOf(layer));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool VornDoc::AddSwitchKeysUndo(SwitchLayer* layer)
{
    if (!layer || fUndoLevel < 1 || fHistory[fUndoLevel - 1].places.places.empty())
        return false;
    UndoLevel::Places& step = fHistory[fUndoLevel - 1].places;
    try {
        auto keys = std::make_unique<AnimString>();
        keys->Assign(layer->fSwitchValues);
        step.switchKeys = std::move(keys);
    } catch (const std::bad_alloc&) {
        return false;
    }
    step.keyedSwitch = layer;
    return true;
}

bool VornDoc::PrepShowUndo(VornLayer* layer)
{
    return PrepPlacesLevel(layer, PlacesKept::kShown);
}

bool VornDoc::AddShowUndo(VornLayer* layer)
{
    if (!layer || fUndoLevel < 1 || fHistory[fUndoLevel - 1].places.shown.empty())
        return false;
    try {
        fHistory[fUndoLevel - 1].places.shown.push_back(UndoLevel::Shown { layer, layer->fVisible });
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool VornDoc::TakeOutLayer(VornLayer* layer)
{
    if (!layer || fUndoLevel < 1)
        return false;
    const std::vector<LayerPlace>& places = fHistory[fUndoLevel - 1].places.places;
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
    UndoLevel::Places& step = fHistory[level].places;
    std::unique_ptr<AnimString> presentKeys;
    try {
        fTakenOut.reserve(fTakenOut.size() + step.places.size());
        if (step.keyedSwitch && step.switchKeys)
            presentKeys = std::make_unique<AnimString>();
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Each layer was moved in the tree the ones before it left: undoing walks back from the last.
    // The lists are put in drawing order once, after the last move.
    {
        const SortHold sorting(this);
        const auto swapOne = [this](LayerPlace& kept) {
            const LayerPlace now = PlaceOf(kept.layer);
            MoveToPlace(kept.layer, kept);
            kept = now;
        };
        if (undoing)
            std::for_each(step.places.rbegin(), step.places.rend(), swapOne);
        else
            std::for_each(step.places.begin(), step.places.end(), swapOne);
    }
    if (presentKeys) {
        presentKeys->Assign(step.keyedSwitch->fSwitchValues);
        step.keyedSwitch->fSwitchValues.Assign(*step.switchKeys);
        step.switchKeys = std::move(presentKeys);
        step.keyedSwitch->SetCurFrame(fCurFrame);
    }
    for (UndoLevel::Shown& kept : step.shown) {
        std::swap(kept.layer->fVisible, kept.visible);
        // A hidden layer was left behind when the document moved to another frame.
        if (kept.layer->fVisible)
            kept.layer->SetCurFrame(fCurFrame);
    }
    return true;
}

bool VornDoc::PlacesAsTheyStand(int32_t level) const
{
    const UndoLevel::Places& step = fHistory[level].places;
    if (step.IsEmpty())
        return true;
    if (step.keyedSwitch || fHistory[level].selected != fSelLayer)
        return false;
    for (const LayerPlace& kept : step.places) {
        const LayerPlace now = PlaceOf(kept.layer);
        if (now.placed != kept.placed || now.parent != kept.parent || now.index != kept.index)
            return false;
    }
    return std::all_of(step.shown.begin(), step.shown.end(),
        [](const UndoLevel::Shown& kept) { return kept.layer->fVisible == kept.visible; });
}
