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
#include "switchlayer.h"
#include "vorndoc.h"
#include "vornlayer.h"

void VornDoc::DropOldestUndoLevel()
{
    fHistory.DropOldest();
    ReleaseTakenOut();
}

void VornDoc::ForgetLevelsFrom(int32_t first)
{
    fHistory.ForgetFrom(first);
    ReleaseTakenOut();
}

size_t VornDoc::UndoBytes() const
{
    return fHistory.Bytes();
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
    const bool had = (fUndoLevel > 0 && !fHistory[fUndoLevel - 1].snapshot.IsEmpty()) || CanRedo();
    PrepUndo(nullptr);
    if (had)
        SetUndoNotice(UndoNotice::kHistoryCleared);
}

void VornDoc::WriteSnapshot(int32_t level, QV_IoStream* stream)
{
    stream->fVersion = kCurrentFormatVersion;
    for (int32_t i = 0; i < kUndoObjects; i++) {
        if (fHistory[level].objects[i])
            fHistory[level].objects[i]->WriteRecord(stream);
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
        VornLayer* layer = fHistory[level].objects[i];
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
    UndoWriter writer(snapshot, fHistory.Pieces());
    WriteSnapshot(level, &writer);
    bool kept = writer.Finish();
    std::vector<uint64_t>& subLayers = snapshot.SubLayers();
    subLayers.clear();
    for (int32_t i = 0; i < kUndoObjects && kept; i++) {
        if (fHistory[level].objects[i])
            kept = GroupLayer::ListSubLayers(fHistory[level].objects[i], subLayers);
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
        fHistory.HoldOldest();
        DropOldestUndoLevel();
        fUndoLevel = kUndoLevels - 1;
    }
    const int32_t level = fUndoLevel;
    if (!fRedoStream)
        return false;
    fHistory.HoldRedoFrom(level);
    ForgetLevelsFrom(level);
    for (int32_t i = 0; i < count; i++)
        fHistory[level].objects[i] = objects[i];
    fHistory[level].selected = fSelLayer;
    const bool kept = KeepPresent(level, fHistory[level].snapshot);
    ShrinkRedoStream();
    if (!kept) {
        // Without memory for a snapshot the edit simply cannot be undone.
        std::fill(fHistory[level].objects, fHistory[level].objects + kUndoObjects, nullptr);
        fHistory[level].selected = nullptr;
        return false;
    }
    fUndoLevel = level + 1;
    fStepsKept++;
    fOpenStep = fStepsKept;
    KeepUndoBudget();
    return true;
}

void VornDoc::PutBackHeld(int32_t level)
{
    if (fOpenStep == fStepsKept)
        fUndoLevel = fHistory.PutBackHeld(level, fUndoLevel);
    LetGoHeld();
}

void VornDoc::LetGoHeld()
{
    if (!fHistory.Holds())
        return;
    fHistory.LetGoHeld();
    ReleaseTakenOut();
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
    bool same = !fHistory[level].snapshot.IsEmpty() && !fHistory[level].top.kept && PlacesAsTheyStand(level);
    if (same) {
        UndoSnapshot present;
        same = KeepPresent(level, present) && SameText(present, fHistory[level].snapshot);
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
        for (int32_t i = 0; i < kUndoObjects && fHistory[level].objects[i]; i++) {
            if (std::find(gone.begin(), gone.end(), fHistory[level].objects[i]) != gone.end())
                return true;
        }
        const UndoLevel& kept = fHistory[level];
        return std::any_of(gone.begin(), gone.end(), [&kept](VornLayer* layer) { return kept.Names(layer); });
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

void VornDoc::NoteRestack(uint64_t before, std::vector<const VornLayer*> touched)
{
    fRestack = Restack {};
    if (fChanges == before)
        return;
    fRestack.before = before;
    fRestack.after = fChanges;
    fRestack.touched = std::move(touched);
}

namespace {

// The layers a level that only traded the top-level list or put layers elsewhere changes: those
// it moves, shows or hides and keys, and the groups they leave and enter. False for a level that
// reads layers' records back, which may change anything in them.
bool RestackOfLevel(const UndoLevel& level, std::vector<const VornLayer*>& touched)
{
    if (level.objects[0])
        return false;
    try {
        for (const UndoLevel::Place& place : level.places.places) {
            touched.push_back(place.layer);
            touched.push_back(place.parent);
            if (place.layer)
                touched.push_back(place.layer->Parent());
        }
        for (const UndoLevel::Shown& shown : level.places.shown)
            touched.push_back(shown.layer);
        touched.push_back(level.places.keyedSwitch);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace

bool VornDoc::StepThrough(int32_t level, int32_t undoLevel)
{
    LetGoHeld();
    const uint64_t marked = fChanges;
    std::vector<const VornLayer*> touched;
    const bool restack = RestackOfLevel(fHistory[level], touched);
    fOpenStep = 0;
    const UndoNotice failed = undoLevel < level + 1 ? UndoNotice::kUndoFailed : UndoNotice::kRedoFailed;
    // The layers under the level's layers: a group's reading takes its sub-layers back into the
    // objects the other levels name, but one the snapshot does not hold goes.
    std::vector<UnderLayer> under;
    bool listed = true;
    for (int32_t i = 0; i < kUndoObjects && listed; i++) {
        if (fHistory[level].objects[i])
            listed = ListUnder(fHistory[level].objects[i], under);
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

    bool read = ReadKept(level, fHistory[level].snapshot);
    // A step that added top-level layers trades the list as well, and one that put layers
    // elsewhere their places; without the memory for it, the camera the snapshot brought back
    // goes back too, and the step is not taken.
    const bool moved = !fHistory[level].places.IsEmpty();
    if (read && ((fHistory[level].top.kept && !SwapTopLayers(level)) || (moved && !SwapPlaces(level, undoLevel == level)))) {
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
        fRestored = std::move(fHistory[level].snapshot);
        fHistory[level].snapshot = std::move(present);
        SetDirty();
    }
    DepthSort();

    for (int32_t i = 0; i < kUndoObjects; i++) {
        if (fHistory[level].objects[i])
            MarkLive(fHistory[level].objects[i], under);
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
    if (read)
        TradeSelection(level, gone);
    ForgetLevelsNaming(gone);
    if (!read)
        SetUndoNotice(failed);
    ResolveStyleRefs(nullptr);
    if (read && restack)
        NoteRestack(marked, std::move(touched));
    return read;
}

void VornDoc::TradeSelection(int32_t level, const std::vector<VornLayer*>& gone)
{
    UndoLevel& step = fHistory[level];
    VornLayer* present = fSelLayer;
    // A level that reads layers back and was taken with none current makes its first layer the
    // current one.
    fSelLayer = step.selected ? step.selected : step.objects[0];
    // The reading may have let go of the layer that was current: then the level keeps none, as
    // one taken with none current does (and so does a level the history let go of meanwhile).
    if (std::find(gone.begin(), gone.end(), present) != gone.end() || step.snapshot.IsEmpty())
        present = nullptr;
    step.selected = present;
}

bool VornDoc::Undo()
{
    if (fUndoLevel < 1 || !fRedoStream || fHistory[fUndoLevel - 1].snapshot.IsEmpty())
        return false;
    return StepThrough(fUndoLevel - 1, fUndoLevel - 1);
}

bool VornDoc::Redo()
{
    const int32_t L = fUndoLevel;
    if (L >= kUndoLevels || fHistory[L].snapshot.IsEmpty() || !fRedoStream)
        return false;
    return StepThrough(L, L + 1);
}

bool VornDoc::CanRedo() const
{
    return fUndoLevel < kUndoLevels && fHistory[fUndoLevel].Takes();
}
