#include "undo_history.h"

#include <algorithm>
#include <new>
#include <utility>

#include "grouplayer.h"
#include "switchlayer.h"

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

void UndoHistory::DropOldest()
{
    std::move(fLevels + 1, fLevels + kLevels, fLevels);
    fLevels[kLevels - 1] = UndoLevel();
}

void UndoHistory::ForgetFrom(int32_t first)
{
    for (int32_t level = std::max(first, 0); level < kLevels; level++)
        fLevels[level] = UndoLevel();
}

void UndoHistory::Clear()
{
    ForgetFrom(0);
    LetGoHeld();
}

size_t UndoHistory::Bytes() const
{
    size_t bytes = fPieces.Bytes();
    for (const UndoLevel& level : fLevels)
        bytes += level.snapshot.ListBytes();
    return bytes;
}

void UndoHistory::HoldRedoFrom(int32_t level)
{
    int32_t count = 0;
    while (level + count < kLevels && !fLevels[level + count].snapshot.IsEmpty())
        count++;
    try {
        fHeldRedo.reserve(size_t(count));
    } catch (const std::bad_alloc&) {
        return;
    }
    for (int32_t i = 0; i < count; i++) {
        fHeldRedo.push_back(std::move(fLevels[level + i]));
        fLevels[level + i] = UndoLevel();
    }
}

void UndoHistory::HoldOldest()
{
    fHeldOldest = std::move(fLevels[0]);
    fLevels[0] = UndoLevel();
    fOldestHeld = true;
}

int32_t UndoHistory::PutBackHeld(int32_t level, int32_t standing)
{
    // The budget may have dropped older levels since: the redo levels are put back from the
    // level the step stood at, which is never higher than the one they were taken from.
    for (size_t i = 0; i < fHeldRedo.size() && level + int32_t(i) < kLevels; i++)
        fLevels[level + int32_t(i)] = std::move(fHeldRedo[i]);
    // The oldest was dropped only from a full history, which has no redo levels: the levels
    // move up one to make room for it at the bottom. When the budget dropped newer ones after
    // it, it no longer follows on from the oldest left, and stays gone with them.
    if (fOldestHeld && standing == kLevels - 1 && fHeldRedo.empty()) {
        std::move_backward(fLevels, fLevels + standing, fLevels + standing + 1);
        fLevels[0] = std::move(fHeldOldest);
        fHeldOldest = UndoLevel();
        fOldestHeld = false;
        standing++;
    }
    return standing;
}

void UndoHistory::LetGoHeld()
{
    fHeldRedo.clear();
    fHeldOldest = UndoLevel();
    fOldestHeld = false;
}

bool UndoHistory::HeldKeeps(const VornLayer* layer) const
{
    return std::any_of(fHeldRedo.begin(), fHeldRedo.end(), [layer](const UndoLevel& held) { return held.Keeps(layer); })
        || (fOldestHeld && fHeldOldest.Keeps(layer));
}
