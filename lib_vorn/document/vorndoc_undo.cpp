// The undo history: up to 32 levels, each the snapshot of the saved layers' records and the
// camera channels in the undo streams' compact form (undo_stream.h), kept as pieces shared
// between the levels (undo_snapshot.h). A level is cut into its pieces as it is written, and read
// back through the redo stream, which is large only while that runs.

#include <algorithm>
#include <utility>

#include "format_version.h"
#include "interpsetting.h"
#include "pose_follow.h"
#include "qv_memstream.h"
#include "vorndoc.h"
#include "vornlayer.h"

namespace {

constexpr int32_t kScratchCapacity = 2048;

} // namespace

void VornDoc::DropOldestUndoLevel()
{
    UndoSnapshot oldest = std::move(fUndoSnapshots[0]);
    for (int32_t level = 1; level < kUndoLevels; level++) {
        std::copy(fUndoObjects[level], fUndoObjects[level] + kUndoObjects, fUndoObjects[level - 1]);
        fUndoSnapshots[level - 1] = std::move(fUndoSnapshots[level]);
    }
    fUndoSnapshots[kUndoLevels - 1] = UndoSnapshot();
    std::fill(fUndoObjects[kUndoLevels - 1], fUndoObjects[kUndoLevels - 1] + kUndoObjects, nullptr);
}

void VornDoc::ForgetLevelsFrom(int32_t first)
{
    for (int32_t level = std::max(first, 0); level < kUndoLevels; level++) {
        std::fill(fUndoObjects[level], fUndoObjects[level] + kUndoObjects, nullptr);
        fUndoSnapshots[level].Clear();
    }
}

size_t VornDoc::UndoBytes() const
{
    size_t bytes = fUndoPieces.Bytes();
    for (const UndoSnapshot& snapshot : fUndoSnapshots)
        bytes += snapshot.ListBytes();
    return bytes;
}

void VornDoc::KeepUndoBudget()
{
    while (fUndoLevel > 1 && UndoBytes() > kUndoBudget) {
        DropOldestUndoLevel();
        fUndoLevel--;
        if (fUndoBudgetNotice == 0)
            fUndoBudgetNotice = 1;
    }
}

bool VornDoc::TakeUndoBudgetNotice()
{
    if (fUndoBudgetNotice != 1)
        return false;
    fUndoBudgetNotice = 2;
    return true;
}

void VornDoc::WriteSnapshot(int32_t level, QV_IoStream* stream)
{
    stream->fVersion = kCurrentFormatVersion;
    for (int32_t i = 0; i < kUndoObjects; i++) {
        if (fUndoObjects[level][i])
            fUndoObjects[level][i]->WriteRecord(stream);
    }
    fCameraTrack.WriteRecord(stream, true);
    fCameraZoom.WriteRecord(stream, true);
    fCameraRoll.WriteRecord(stream, true);
    fCameraPanTilt.WriteRecord(stream, true);
}

void VornDoc::ReadSnapshot(int32_t level, UndoReader* stream)
{
    const ScopedDefaultInterp keyDefaults;
    stream->fVersion = kCurrentFormatVersion;
    for (int32_t i = 0; i < kUndoObjects; i++) {
        VornLayer* layer = fUndoObjects[level][i];
        if (!layer)
            continue;
        const QV_String pose(layer->CurrentPose());
        layer->SetCurFrame(0);
        layer->ReadRecord(stream);
        if (!pose.IsEmpty())
            layer->ActivatePose(pose.CString(), false);
        layer->SetCurFrame(fCurFrame);
    }
    fCameraTrack.ReadRecord(stream, false);
    fCameraZoom.ReadRecord(stream, false);
    fCameraRoll.ReadRecord(stream, false);
    fCameraPanTilt.ReadRecord(stream, false);
}

bool VornDoc::KeepPresent(int32_t level, UndoSnapshot& snapshot)
{
    UndoWriter writer(snapshot, fUndoPieces);
    WriteSnapshot(level, &writer);
    const bool kept = writer.Finish();
    fRestored.Clear();
    return kept;
}

void VornDoc::ShrinkRedoStream()
{
    fRedoStream->Finish();
    if (fRedoStream->Capacity() > kScratchCapacity)
        fRedoStream->Open(kScratchCapacity);
    fRedoStream->fVersion = kCurrentFormatVersion;
}

void VornDoc::PrepUndo(VornLayer* layer)
{
    if (!layer) {
        fUndoLevel = 0;
        ForgetLevelsFrom(0);
        fRestored.Clear();
        return;
    }
    VornLayer* objects[1] = { layer };
    PrepLevel(objects, 1);
}

void VornDoc::PrepMultiUndo()
{
    const int32_t n = CountSelectedLayers();
    if (n == 1 && fSelLayer) {
        PrepUndo(fSelLayer);
        return;
    }
    const int32_t count = std::min(n, std::min(fSelectedLayers.fCount, kUndoObjects));
    VornLayer* objects[kUndoObjects];
    for (int32_t i = 0; i < count; i++)
        objects[i] = static_cast<VornLayer*>(fSelectedLayers.fItems[i]);
    PrepLevel(objects, count);
}

void VornDoc::PrepLevel(VornLayer* const* objects, int32_t count)
{
    // Every edit is prepared here first: channels made since the action was activated (the
    // points of a shape drawn meanwhile) must key the action, not the main timeline.
    for (int32_t i = 0; i < count; i++)
        FollowCurrentPose(*objects[i]);
    if (fUndoLevel >= kUndoLevels) {
        DropOldestUndoLevel();
        fUndoLevel = kUndoLevels - 1;
    }
    const int32_t level = fUndoLevel;
    if (!fRedoStream)
        return;
    ForgetLevelsFrom(level);
    for (int32_t i = 0; i < count; i++)
        fUndoObjects[level][i] = objects[i];
    const bool kept = KeepPresent(level, fUndoSnapshots[level]);
    ShrinkRedoStream();
    if (!kept) {
        // Without memory for a snapshot the edit simply cannot be undone.
        std::fill(fUndoObjects[level], fUndoObjects[level] + kUndoObjects, nullptr);
        return;
    }
    fUndoLevel = level + 1;
    KeepUndoBudget();
}

void VornDoc::Undo()
{
    if (fUndoLevel < 1 || !fRedoStream || fUndoSnapshots[fUndoLevel - 1].IsEmpty())
        return;
    const int32_t L = fUndoLevel;
    const int32_t k = L - 1;
    // Restoring a group re-creates its sub-layers: any other level naming one of them would
    // later write into freed memory.
    auto dependsOn = [this, k](int32_t other) {
        for (int32_t i = 0; i < kUndoObjects; i++) {
            VornLayer* layer = fUndoObjects[other][i];
            if (!layer)
                continue;
            for (int32_t j = 0; j < kUndoObjects; j++) {
                VornLayer* restored = fUndoObjects[k][j];
                if (restored && restored->ContainsLayer(layer))
                    return true;
            }
        }
        return false;
    };
    int32_t below = -1;
    for (int32_t level = k - 1; level >= 0; level--) {
        if (dependsOn(level)) {
            below = level;
            break;
        }
    }
    int32_t above = -1;
    for (int32_t level = L; level < kUndoLevels; level++) {
        if (dependsOn(level)) {
            above = level;
            break;
        }
    }

    // The state undone shares all but what the edit changed with the level's own pieces.
    UndoSnapshot redo;
    KeepPresent(k, redo);
    if (!fRedoStream->Start(fUndoSnapshots[k])) {
        ShrinkRedoStream();
        return;
    }
    fUndoLevel = k;
    ReadSnapshot(k, fRedoStream);
    ShrinkRedoStream();
    fRestored = std::move(fUndoSnapshots[k]);
    fUndoSnapshots[k] = std::move(redo);
    fSelLayer = fUndoObjects[k][0];
    fDirty = true;
    DepthSort();

    if (above >= 0)
        ForgetLevelsFrom(above);
    if (below >= 0) {
        for (int32_t i = 0; i <= below; i++) {
            DropOldestUndoLevel();
            fUndoLevel--;
        }
    }
    ResolveStyleRefs(nullptr);
}

void VornDoc::Redo()
{
    const int32_t L = fUndoLevel;
    if (L >= kUndoLevels || fUndoSnapshots[L].IsEmpty() || !fRedoStream)
        return;
    UndoSnapshot undo;
    KeepPresent(L, undo);
    if (!fRedoStream->Start(fUndoSnapshots[L])) {
        ShrinkRedoStream();
        return;
    }
    fUndoLevel = L + 1;
    ReadSnapshot(L, fRedoStream);
    ShrinkRedoStream();
    fRestored = std::move(fUndoSnapshots[L]);
    fUndoSnapshots[L] = std::move(undo);
    fSelLayer = fUndoObjects[L][0];
    fDirty = true;
    DepthSort();
    ResolveStyleRefs(nullptr);
}

bool VornDoc::CanRedo() const
{
    return fUndoLevel < kUndoLevels && !fUndoSnapshots[fUndoLevel].IsEmpty() && fUndoObjects[fUndoLevel][0];
}
