// Steps of the history that add top-level layers (an import). The layers' own records say
// nothing of which layers the document holds, so such a step keeps the top-level list itself;
// undo and redo trade it with the document's, and the layers an undo took out wait in the
// history, unseen, for the redo that puts them back.

#include <algorithm>
#include <new>
#include <unordered_set>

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
    UndoLevel::TopLayers& top = fHistory[fUndoLevel - 1].top;
    try {
        ListTopLayers(fLayers, top.layers);
    } catch (const std::bad_alloc&) {
        // A step that could not take the addition back is no step: the one before stays the last.
        ForgetLevelsFrom(--fUndoLevel);
        fOpenStep = 0;
        return;
    }
    top.kept = true;
}

bool VornDoc::SwapTopLayers(int32_t level)
{
    UndoLevel::TopLayers& top = fHistory[level].top;
    std::vector<VornLayer*> present;
    // Looked up once a layer: a search of the lists would cost a document of many layers the
    // square of their number.
    std::unordered_set<VornLayer*> kept;
    std::unordered_set<VornLayer*> standing;
    try {
        ListTopLayers(fLayers, present);
        fTakenOut.reserve(fTakenOut.size() + present.size());
        if (int32_t(top.layers.size()) > fLayers.fCapacity)
            fLayers.SetCapacity(int32_t(top.layers.size()));
        kept.insert(top.layers.begin(), top.layers.end());
        standing.insert(present.begin(), present.end());
    } catch (const std::bad_alloc&) {
        return false;
    }
    const size_t waiting = fTakenOut.size();
    for (VornLayer* layer : present) {
        if (kept.count(layer))
            continue;
        fTakenOut.push_back(layer);
        fSelectedLayers.Remove(layer);
        if (fSteadyLayer == layer)
            fSteadyLayer = nullptr;
    }
    fLayers.fCount = 0;
    for (VornLayer* layer : top.layers) {
        fLayers.Append(layer);
        if (standing.count(layer))
            continue;
        layer->SetDocument(this);
        layer->SetCurFrame(fCurFrame);
    }
    // The layers the step puts back leave the ones waiting, which they were among before this
    // swap; those it just took out stay.
    const auto back = std::remove_if(fTakenOut.begin(), fTakenOut.begin() + std::ptrdiff_t(waiting),
        [&](VornLayer* layer) { return kept.count(layer) && !standing.count(layer); });
    fTakenOut.erase(back, fTakenOut.begin() + std::ptrdiff_t(waiting));
    top.layers = std::move(present);
    FullDepthSort();
    return true;
}

void VornDoc::ReleaseTakenOut()
{
    if (fTakenOut.empty())
        return;
    // The layers the kept steps list, gathered once: searching every step's list for each
    // layer waiting would cost many layers the square of their number. Without the memory for
    // it, they are searched.
    std::unordered_set<const VornLayer*> listed;
    bool gathered = true;
    try {
        for (int32_t level = 0; level < kUndoLevels; level++) {
            const UndoLevel::TopLayers& top = fHistory[level].top;
            if (top.kept)
                listed.insert(top.layers.begin(), top.layers.end());
        }
    } catch (const std::bad_alloc&) {
        gathered = false;
    }
    const auto inTops = [this, &listed, gathered](VornLayer* layer) {
        if (gathered)
            return listed.count(layer) > 0;
        for (int32_t level = 0; level < kUndoLevels; level++) {
            const UndoLevel::TopLayers& top = fHistory[level].top;
            if (top.kept && std::find(top.layers.begin(), top.layers.end(), layer) != top.layers.end())
                return true;
        }
        return false;
    };
    const auto kept = [this, &inTops](VornLayer* layer) {
        if (inTops(layer))
            return true;
        for (int32_t level = 0; level < kUndoLevels; level++) {
            if (fHistory[level].Names(layer))
                return true;
        }
        return fHistory.HeldKeeps(layer);
    };
    const auto gone = std::remove_if(fTakenOut.begin(), fTakenOut.end(), [&kept](VornLayer* layer) {
        if (kept(layer))
            return false;
        delete layer;
        return true;
    });
    fTakenOut.erase(gone, fTakenOut.end());
}
