// The undo history: up to 32 levels, each the snapshot of the saved layers' records and the
// camera channels in the undo streams' compact form (undo_stream.h), kept as pieces shared
// between the levels (undo_snapshot.h). A level is cut into its pieces as it is written, and read
// back through the redo stream, which is large only while that runs.

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "format_version.h"
#include "grouplayer.h"
#include "interpsetting.h"
#include "pose_follow.h"
#include "qv_memstream.h"
#include "vorndoc.h"
#include "vornlayer.h"

void VornDoc::DropOldestUndoLevel()
{
    UndoSnapshot oldest = std::move(fUndoSnapshots[0]);
    for (int32_t level = 1; level < kUndoLevels; level++) {
        std::copy(fUndoObjects[level], fUndoObjects[level] + kUndoObjects, fUndoObjects[level - 1]);
        fUndoSnapshots[level - 1] = std::move(fUndoSnapshots[level]);
    }
    fUndoSnapshots[kUndoLevels - 1] = UndoSnapshot();
    std::fill(fUndoObjects[kUndoLevels - 1], fUndoObjects[kUndoLevels - 1] + kUndoObjects, nullptr);
    std::move(fUndoTops + 1, fUndoTops + kUndoLevels, fUndoTops);
    fUndoTops[kUndoLevels - 1] = TopLayers();
    std::move(fUndoPlaces + 1, fUndoPlaces + kUndoLevels, fUndoPlaces);
    fUndoPlaces[kUndoLevels - 1] = LayerPlaces();
    ReleaseTakenOut();
}

void VornDoc::ForgetLevelsFrom(int32_t first)
{
    for (int32_t level = std::max(first, 0); level < kUndoLevels; level++) {
        std::fill(fUndoObjects[level], fUndoObjects[level] + kUndoObjects, nullptr);
        fUndoSnapshots[level].Clear();
        fUndoTops[level] = TopLayers();
        fUndoPlaces[level] = LayerPlaces();
    }
    ReleaseTakenOut();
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
    bool dropped = false;
    while (fUndoLevel > 1 && UndoBytes() > kUndoBudget) {
        DropOldestUndoLevel();
        fUndoLevel--;
        dropped = true;
    }
    if (dropped && !fUndoBudgetSaid) {
        fUndoBudgetSaid = true;
        SetUndoNotice(UndoNotice::kBudget);
    }
}

void VornDoc::SetUndoNotice(UndoNotice notice)
{
    fUndoNotice = notice;
}

VornDoc::UndoNotice VornDoc::TakeUndoNotice()
{
    const UndoNotice notice = fUndoNotice;
    fUndoNotice = UndoNotice::kNone;
    return notice;
}

void VornDoc::ForgetUndo()
{
    const bool had = (fUndoLevel > 0 && !fUndoSnapshots[fUndoLevel - 1].IsEmpty()) || CanRedo();
    PrepUndo(nullptr);
    if (had)
        SetUndoNotice(UndoNotice::kHistoryCleared);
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

bool VornDoc::ReadSnapshot(int32_t level, UndoReader* stream, const std::vector<uint64_t>& subLayers)
{
    const ScopedDefaultInterp keyDefaults;
    const GroupLayer::SubLayersKept kept(subLayers);
    stream->fVersion = kCurrentFormatVersion;
    for (int32_t i = 0; i < kUndoObjects; i++) {
        VornLayer* layer = fUndoObjects[level][i];
        if (!layer)
            continue;
        const QV_String pose(layer->CurrentPose());
        layer->SetCurFrame(0);
        const bool read = layer->ReadRecord(stream);
        if (!pose.IsEmpty())
            layer->ActivatePose(pose.CString(), false);
        layer->SetCurFrame(fCurFrame);
        if (!read)
            return false;
    }
    return fCameraTrack.ReadRecord(stream, false) && fCameraZoom.ReadRecord(stream, false)
        && fCameraRoll.ReadRecord(stream, false) && fCameraPanTilt.ReadRecord(stream, false);
}

bool VornDoc::KeepPresent(int32_t level, UndoSnapshot& snapshot)
{
    UndoWriter writer(snapshot, fUndoPieces);
    WriteSnapshot(level, &writer);
    bool kept = writer.Finish();
    std::vector<uint64_t>& subLayers = snapshot.SubLayers();
    subLayers.clear();
    for (int32_t i = 0; i < kUndoObjects && kept; i++) {
        if (fUndoObjects[level][i])
            kept = GroupLayer::ListSubLayers(fUndoObjects[level][i], subLayers);
    }
    if (!kept)
        snapshot.Clear();
    fRestored.Clear();
    return kept;
}

void VornDoc::ShrinkRedoStream()
{
    fRedoStream->Finish();
    fRedoStream->fVersion = kCurrentFormatVersion;
}

void VornDoc::PrepUndo(VornLayer* layer)
{
    if (!layer) {
        LetGoHeld();
        fOpenStep = 0;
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

bool VornDoc::PrepLevel(VornLayer* const* objects, int32_t count)
{
    // Every edit is prepared here first: channels made since the action was activated (the
    // points of a shape drawn meanwhile) must key the action, not the main timeline.
    for (int32_t i = 0; i < count; i++)
        FollowCurrentPose(*objects[i]);
    LetGoHeld();
    if (fUndoLevel >= kUndoLevels) {
        HoldOldest();
        DropOldestUndoLevel();
        fUndoLevel = kUndoLevels - 1;
    }
    const int32_t level = fUndoLevel;
    if (!fRedoStream)
        return false;
    HoldRedoFrom(level);
    ForgetLevelsFrom(level);
    for (int32_t i = 0; i < count; i++)
        fUndoObjects[level][i] = objects[i];
    const bool kept = KeepPresent(level, fUndoSnapshots[level]);
    ShrinkRedoStream();
    if (!kept) {
        // Without memory for a snapshot the edit simply cannot be undone.
        std::fill(fUndoObjects[level], fUndoObjects[level] + kUndoObjects, nullptr);
        return false;
    }
    fUndoLevel = level + 1;
    fStepsKept++;
    fOpenStep = fStepsKept;
    KeepUndoBudget();
    return true;
}

void VornDoc::TakeLevel(int32_t level, HeldLevel& into)
{
    std::copy(fUndoObjects[level], fUndoObjects[level] + kUndoObjects, into.objects);
    into.snapshot = std::move(fUndoSnapshots[level]);
    into.top = std::move(fUndoTops[level]);
    into.places = std::move(fUndoPlaces[level]);
    std::fill(fUndoObjects[level], fUndoObjects[level] + kUndoObjects, nullptr);
    fUndoSnapshots[level].Clear();
    fUndoTops[level] = TopLayers();
    fUndoPlaces[level] = LayerPlaces();
}

void VornDoc::GiveLevel(HeldLevel& from, int32_t level)
{
    std::copy(from.objects, from.objects + kUndoObjects, fUndoObjects[level]);
    fUndoSnapshots[level] = std::move(from.snapshot);
    fUndoTops[level] = std::move(from.top);
    fUndoPlaces[level] = std::move(from.places);
    from = HeldLevel();
}

void VornDoc::HoldRedoFrom(int32_t level)
{
    int32_t count = 0;
    while (level + count < kUndoLevels && !fUndoSnapshots[level + count].IsEmpty())
        count++;
    try {
        fHeldRedo.reserve(size_t(count));
    } catch (const std::bad_alloc&) {
        // Without the room to hold them they go, as any edit lets them go.
        return;
    }
    for (int32_t i = 0; i < count; i++)
        TakeLevel(level + i, fHeldRedo.emplace_back());
}

void VornDoc::HoldOldest()
{
    TakeLevel(0, fHeldOldest);
    fOldestHeld = true;
}

void VornDoc::PutBackHeld(int32_t level)
{
    if (fOpenStep != fStepsKept) {
        LetGoHeld();
        return;
    }
    // The budget may have dropped older levels since: the redo levels are put back from the
    // level the step stood at, which is never higher than the one they were taken from.
    for (size_t i = 0; i < fHeldRedo.size() && level + int32_t(i) < kUndoLevels; i++)
        GiveLevel(fHeldRedo[i], level + int32_t(i));
    // The oldest was dropped only from a full history, which has no redo levels: the levels
    // move up one to make room for it at the bottom. When the budget dropped newer ones after
    // it, it no longer follows on from the oldest left, and stays gone with them.
    if (fOldestHeld && fUndoLevel == kUndoLevels - 1 && fHeldRedo.empty()) {
        for (int32_t to = fUndoLevel; to > 0; to--) {
            std::copy(fUndoObjects[to - 1], fUndoObjects[to - 1] + kUndoObjects, fUndoObjects[to]);
            fUndoSnapshots[to] = std::move(fUndoSnapshots[to - 1]);
            fUndoTops[to] = std::move(fUndoTops[to - 1]);
            fUndoPlaces[to] = std::move(fUndoPlaces[to - 1]);
        }
        GiveLevel(fHeldOldest, 0);
        fUndoLevel++;
        fOldestHeld = false;
    }
    LetGoHeld();
}

void VornDoc::LetGoHeld()
{
    if (fHeldRedo.empty() && !fOldestHeld)
        return;
    fHeldRedo.clear();
    fHeldOldest = HeldLevel();
    fOldestHeld = false;
    ReleaseTakenOut();
}

bool VornDoc::HeldNames(const VornLayer* layer) const
{
    const auto names = [layer](const HeldLevel& held) {
        return (held.top.kept && std::find(held.top.layers.begin(), held.top.layers.end(), layer) != held.top.layers.end())
            || PlacesName(held.places, layer);
    };
    return std::any_of(fHeldRedo.begin(), fHeldRedo.end(), names) || (fOldestHeld && names(fHeldOldest));
}

namespace {

bool SameText(const UndoSnapshot& a, const UndoSnapshot& b)
{
    if (a.Size() != b.Size() || a.PieceCount() != b.PieceCount() || a.SubLayers() != b.SubLayers())
        return false;
    // Both were cut by their bytes alone, so the same text lies in pieces of the same sizes.
    for (size_t i = 0; i < a.PieceCount(); i++) {
        if (a.PieceSize(i) != b.PieceSize(i)
            || (a.PieceData(i) != b.PieceData(i) && std::memcmp(a.PieceData(i), b.PieceData(i), a.PieceSize(i)) != 0))
            return false;
    }
    return true;
}

} // namespace

bool VornDoc::DropUnchangedStep(const EditMark& before)
{
    if (fStepsKept != before.steps + 1 || fOpenStep != fStepsKept || fUndoLevel < 1 || !fRedoStream)
        return false;
    const int32_t level = fUndoLevel - 1;
    // A step that added layers changed the tree, whatever the records say; one that put them
    // elsewhere did unless they stand where they stood (dropped back onto their own place).
    bool same = !fUndoSnapshots[level].IsEmpty() && !fUndoTops[level].kept && PlacesAsTheyStand(level);
    if (same) {
        UndoSnapshot present;
        same = KeepPresent(level, present) && SameText(present, fUndoSnapshots[level]);
        ShrinkRedoStream();
    }
    if (!same) {
        // The step stands: an edit around this one weighs it no more, and the redo levels go.
        fOpenStep = 0;
        LetGoHeld();
        return false;
    }
    ForgetLevelsFrom(level);
    fUndoLevel = level;
    fDirty = before.dirty;
    fChanges = before.changes;
    PutBackHeld(level);
    fOpenStep = 0;
    return true;
}

namespace {

// A layer under the layers of a level, and whether it is still there after a reading.
struct UnderLayer {
    uint64_t serial;
    VornLayer* layer;
    bool live;
};

bool ListUnder(VornLayer* layer, std::vector<UnderLayer>& under)
{
    auto* group = dynamic_cast<GroupLayer*>(layer);
    for (int32_t i = 0; group && i < group->fLayers.fCount; i++) {
        auto* sub = static_cast<VornLayer*>(group->fLayers.fItems[i]);
        try {
            under.push_back({ sub->fSerial, sub, false });
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (!ListUnder(sub, under))
            return false;
    }
    return true;
}

// Marks the layers of the list (sorted by serial) still under this one; takes no memory.
void MarkLive(VornLayer* layer, std::vector<UnderLayer>& under)
{
    auto* group = dynamic_cast<GroupLayer*>(layer);
    for (int32_t i = 0; group && i < group->fLayers.fCount; i++) {
        auto* sub = static_cast<VornLayer*>(group->fLayers.fItems[i]);
        const auto found = std::lower_bound(under.begin(), under.end(), sub->fSerial,
            [](const UnderLayer& item, uint64_t serial) { return item.serial < serial; });
        if (found != under.end() && found->serial == sub->fSerial && found->layer == sub)
            found->live = true;
        MarkLive(sub, under);
    }
}

} // namespace

bool VornDoc::ReadKept(int32_t level, const UndoSnapshot& snapshot)
{
    const bool read = fRedoStream->Start(snapshot) && ReadSnapshot(level, fRedoStream, snapshot.SubLayers());
    ShrinkRedoStream();
    return read;
}

void VornDoc::ForgetLevelsNaming(const std::vector<VornLayer*>& gone)
{
    if (gone.empty())
        return;
    for (VornLayer* layer : gone) {
        fSelectedLayers.Remove(layer);
        if (fSteadyLayer == layer)
            fSteadyLayer = nullptr;
    }
    const auto names = [this, &gone](int32_t level) {
        for (int32_t i = 0; i < kUndoObjects && fUndoObjects[level][i]; i++) {
            if (std::find(gone.begin(), gone.end(), fUndoObjects[level][i]) != gone.end())
                return true;
        }
        return std::any_of(gone.begin(), gone.end(), [this, level](VornLayer* layer) { return PlacesName(level, layer); });
    };
    bool lost = false;
    for (int32_t level = fUndoLevel; level < kUndoLevels; level++) {
        if (names(level)) {
            ForgetLevelsFrom(level);
            lost = true;
            break;
        }
    }
    for (int32_t level = fUndoLevel - 1; level >= 0; level--) {
        if (names(level)) {
            for (int32_t i = 0; i <= level; i++) {
                DropOldestUndoLevel();
                fUndoLevel--;
            }
            lost = true;
            break;
        }
    }
    if (lost)
        SetUndoNotice(UndoNotice::kStepsLost);
}

bool VornDoc::StepThrough(int32_t level, int32_t undoLevel)
{
    LetGoHeld();
    fOpenStep = 0;
    const UndoNotice failed = undoLevel < level + 1 ? UndoNotice::kUndoFailed : UndoNotice::kRedoFailed;
    // The layers under the level's layers: a group's reading takes its sub-layers back into the
    // objects the other levels name, but one the snapshot does not hold goes.
    std::vector<UnderLayer> under;
    bool listed = true;
    for (int32_t i = 0; i < kUndoObjects && listed; i++) {
        if (fUndoObjects[level][i])
            listed = ListUnder(fUndoObjects[level][i], under);
    }
    // The state left shares all but what the edit changed with the level's own pieces.
    UndoSnapshot present;
    if (!listed || !KeepPresent(level, present)) {
        ShrinkRedoStream();
        SetUndoNotice(failed);
        return false;
    }
    std::sort(under.begin(), under.end(),
        [](const UnderLayer& a, const UnderLayer& b) { return a.serial < b.serial; });

    bool read = ReadKept(level, fUndoSnapshots[level]);
    // A step that added top-level layers trades the list as well, and one that put layers
    // elsewhere their places; without the memory for it, the camera the snapshot brought back
    // goes back too, and the step is not taken.
    const bool moved = !fUndoPlaces[level].IsEmpty();
    if (read && ((fUndoTops[level].kept && !SwapTopLayers(level)) || (moved && !SwapPlaces(level, undoLevel == level)))) {
        ReadKept(level, present);
        read = false;
        SetUndoNotice(failed);
    } else if (!read) {
        // What was there goes back, record for record, into the same layers.
        if (!ReadKept(level, present))
            SetDirty();
        SetUndoNotice(failed);
    } else {
        fUndoLevel = undoLevel;
        fRestored = std::move(fUndoSnapshots[level]);
        fUndoSnapshots[level] = std::move(present);
        if (!fUndoTops[level].kept && !moved)
            fSelLayer = fUndoObjects[level][0];
        SetDirty();
    }
    DepthSort();

    for (int32_t i = 0; i < kUndoObjects; i++) {
        if (fUndoObjects[level][i])
            MarkLive(fUndoObjects[level][i], under);
    }
    std::vector<VornLayer*> gone;
    for (const UnderLayer& item : under) {
        if (item.live)
            continue;
        try {
            gone.push_back(item.layer);
        } catch (const std::bad_alloc&) {
            // Without the list the levels naming them cannot be told from the rest.
            fUndoLevel = 0;
            ForgetLevelsFrom(0);
            SetUndoNotice(UndoNotice::kHistoryCleared);
            gone.clear();
            break;
        }
    }
    ForgetLevelsNaming(gone);
    if (!read)
        SetUndoNotice(failed);
    ResolveStyleRefs(nullptr);
    return read;
}

bool VornDoc::Undo()
{
    if (fUndoLevel < 1 || !fRedoStream || fUndoSnapshots[fUndoLevel - 1].IsEmpty())
        return false;
    return StepThrough(fUndoLevel - 1, fUndoLevel - 1);
}

bool VornDoc::Redo()
{
    const int32_t L = fUndoLevel;
    if (L >= kUndoLevels || fUndoSnapshots[L].IsEmpty() || !fRedoStream)
        return false;
    return StepThrough(L, L + 1);
}

bool VornDoc::CanRedo() const
{
    return fUndoLevel < kUndoLevels && !fUndoSnapshots[fUndoLevel].IsEmpty()
        && (fUndoObjects[fUndoLevel][0] || fUndoTops[fUndoLevel].kept || !fUndoPlaces[fUndoLevel].IsEmpty());
}
