// Steps of the history that add top-level layers (an import). The layers' own records say
// nothing of which layers the document holds, so such a step keeps the top-level list itself;
// undo and redo trade it with the document's, and the layers an undo took out wait in the
// history, unseen, for the redo that puts them back.

#include <algorithm>
#include <new>

#include "grouplayer.h"
#include "vorndoc.h"
#include "vornlayer.h"

namespace {

// The document's top-level layers, bottom first; throws std::bad_alloc.
void ListTopLayers(const QV_ArrayList& layers, std::vector<VornLayer*>& list)
{
    list.clear();
    list.reserve(size_t(layers.fCount) + 1);
    for (int32_t i = 0; i < layers.fCount; i++)
        list.push_back(static_cast<VornLayer*>(layers.fItems[i]));
}

} // namespace

void VornDoc::PrepAddUndo(GroupLayer* into)
{
    if (into) {
        // A group's snapshot holds its sub-layers: its undo takes the new one out.
        PrepUndo(into);
        return;
    }
    if (!PrepLevel(nullptr, 0))
        return;
    TopLayers& top = fUndoTops[fUndoLevel - 1];
    try {
        ListTopLayers(fLayers, top.layers);
    } catch (const std::bad_alloc&) {
        // A step that could not take the addition back is no step: the one before stays the last.
        ForgetLevelsFrom(--fUndoLevel);
        fOpenStep = 0;
        return;
    }
    top.selected = fSelLayer;
    top.kept = true;
}

bool VornDoc::SwapTopLayers(int32_t level)
{
    TopLayers& top = fUndoTops[level];
    std::vector<VornLayer*> present;
    try {
        ListTopLayers(fLayers, present);
        fTakenOut.reserve(fTakenOut.size() + present.size());
        if (int32_t(top.layers.size()) > fLayers.fCapacity)
            fLayers.SetCapacity(int32_t(top.layers.size()));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const auto in = [](const std::vector<VornLayer*>& list, VornLayer* layer) {
        return std::find(list.begin(), list.end(), layer) != list.end();
    };
    for (VornLayer* layer : present) {
        if (in(top.layers, layer))
            continue;
        fTakenOut.push_back(layer);
        fSelectedLayers.Remove(layer);
        if (fSteadyLayer == layer)
            fSteadyLayer = nullptr;
    }
    fLayers.fCount = 0;
    for (VornLayer* layer : top.layers) {
        fLayers.Append(layer);
        if (in(present, layer))
            continue;
        fTakenOut.erase(std::remove(fTakenOut.begin(), fTakenOut.end(), layer), fTakenOut.end());
        layer->SetDocument(this);
        layer->SetCurFrame(fCurFrame);
    }
    top.layers = std::move(present);
    std::swap(top.selected, fSelLayer);
    FullDepthSort();
    return true;
}

void VornDoc::ReleaseTakenOut()
{
    const auto kept = [this](VornLayer* layer) {
        for (const TopLayers& top : fUndoTops) {
            if (top.kept && std::find(top.layers.begin(), top.layers.end(), layer) != top.layers.end())
                return true;
        }
        for (int32_t level = 0; level < kUndoLevels; level++) {
            if (PlacesName(level, layer))
                return true;
        }
        return HeldNames(layer);
    };
    const auto gone = std::remove_if(fTakenOut.begin(), fTakenOut.end(), [&kept](VornLayer* layer) {
        if (kept(layer))
            return false;
        delete layer;
        return true;
    });
    fTakenOut.erase(gone, fTakenOut.end());
}
