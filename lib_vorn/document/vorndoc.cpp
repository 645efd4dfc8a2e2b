// The document: construction and destruction, the list of top-level layers and the selection.

#include "vorndoc.h"

#include <new>

#include "console_sink.h"
#include "format_version.h"
#include "grouplayer.h"
#include "layer_kinds.h"
#include "m_style.h"
#include "model_prefs.h"
#include "page_bytes.h"
#include "qv_memstream.h"
#include "vornlayer.h"
#include "script_object_record.h"

namespace {

// Appends the layer before its sub-layers, depth first, so a group comes ahead of what it holds. A
// group that is not selected is still searched. The list is only added to, so the caller empties
// it first.
void GatherSelected(QV_ArrayList& list, VornLayer* layer)
{
    if (layer->fSecondarySelection)
        list.Append(layer);
    if (!layer->IsGroupType())
        return;
    GroupLayer* group = static_cast<GroupLayer*>(layer);
    for (int32_t i = 0; i < group->fLayers.fCount; i++)
        GatherSelected(list, static_cast<VornLayer*>(group->fLayers.fItems[i]));
}

// Goes into every group, selected or not, since a sub-layer can carry the flag while its group
// does not.
void ClearSelectedIn(VornLayer* layer)
{
    layer->fSecondarySelection = false;
    if (!layer->IsGroupType())
        return;
    GroupLayer* group = static_cast<GroupLayer*>(layer);
    for (int32_t i = 0; i < group->fLayers.fCount; i++)
        ClearSelectedIn(static_cast<VornLayer*>(group->fLayers.fItems[i]));
}

// Leaves action editing and re-evaluates at the document frame.
void BackToMainTimeline(VornLayer* layer, int32_t frame)
{
    // The pose goes first, so that the frame is then set with no pose active.
    layer->ActivatePose(nullptr, false);
    layer->SetCurFrame(frame);
}

} // namespace

VornDoc::VornDoc()
    : fRedoStream(nullptr)
{
    Reset();
}

VornDoc::~VornDoc()
{
    QV_ScriptObjectsGone(this, sizeof(*this));
    delete fRedoStream;
    // The history lets go of the layers it keeps out of the tree.
    fHistory.Clear();
    // Has to follow the clearing of the history: taken-out layers are deleted once no level names
    // them.
    ReleaseTakenOut();
    for (int32_t i = fStyles.fCount - 1; i >= 0; i--)
        delete static_cast<M_Style*>(fStyles.fItems[i]);
    for (int32_t i = fLayers.fCount - 1; i >= 0; i--)
        delete static_cast<VornLayer*>(fLayers.fItems[i]);
    // The pages its walks gave back wait for no further walk of this document.
    GiveBackKeptPages();
}

void DeleteDocument(VornDoc* doc)
{
    delete doc;
}

// The style and layer lists keep what they hold, while the history, the selection and the drawing
// order are emptied.
void VornDoc::Reset()
{
    fCameraTrack.SetValue(0, QV_Vector3 { 0, 0, 1.7321f });
    fCameraZoom.SetValue(0, 1);
    fCameraZoom.KeepValuesIn(RangedField::kCameraZoom);
    fCameraRoll.SetValue(0, 0);
    fCameraPanTilt.SetValue(0, QV_Vector2 { 0, 0 });
    fCurrentTool = "";
    fWidth = 872;
    fHeight = 486;
    fStartFrame = 1;
    fEndFrame = 240;
    fFps = 24;
    fBackColor = rgb_color { 255, 255, 255, 255 };
    fNoiseGrain = 0;
    fAllow3D = true;
    fDepthSort = false;
    fDistanceSort = false;
    fDepthOfField = false;
    fFocusDistance = kDefaultFocusDistance;
    fFocusRange = kDefaultFocusRange;
    fMaxBlur = 0.05f;
    fStereoSeparation = -1;
    fExtraSwfFrame = false;
    fSoundtrack = "";
    fReadFailed = false;
    fVersion = kCurrentFormatVersion;
    fDirty = false;
    fCurFrame = 0;
    fPath = "";
    fName = "Untitled.celv";
    fSelLayer = nullptr;
    fDepthLayers.fCount = 0;
    fSelectedLayers.fCount = 0;
    fUndoLevel = 0;
    fHistory.Clear();
    ReleaseTakenOut();
    fUndoNotice = UndoNotice::kNone;
    fUndoBudgetSaid = false;
    // The constructor sets the pointer to null before calling Reset, so the first delete here does
    // nothing.
    delete fRedoStream;
    // Without memory the pointer stays null and the document is still made.
    fRedoStream = new (std::nothrow) UndoReader;
    if (fRedoStream)
        fRedoStream->fVersion = kCurrentFormatVersion;
    fCurrentView = nullptr;
    fViewSlot = 0;
    for (int32_t i = 0; i < kViewSlots; i++) {
        fSlotViews[i] = nullptr;
        fOutsideViewOn[i] = false;
        fOutsidePitch[i] = 0;
        fOutsideYaw[i] = 0;
        fOutsideDistance[i] = 0;
        fOutsideCenter[i] = QV_Vector3 {};
    }
}

bool VornDoc::AddLayer(VornLayer* layer)
{
    layer->SetDocument(this);
    fLayers.Append(layer);
    // While a file is being read the drawing order is left alone here, to be sorted once after the
    // last layer.
    if (!fReadingLayers)
        FullDepthSort();
    layer->SetCurFrame(fCurFrame);
    return true;
}

// Unlike AddLayer, this sorts even during a read and does not set the layer's frame. With the
// sibling at index 2, the layer goes in at 3 when `after` is set, else at 2.
void VornDoc::InsertLayer(VornLayer* layer, VornLayer* sibling, bool after)
{
    layer->SetDocument(this);
    int32_t index = fLayers.IndexOf(sibling);
    if (after)
        index++;
    fLayers.Insert(layer, index);
    FullDepthSort();
}

// Leaves fSelLayer and the layer's document pointer as they were.
void VornDoc::RemoveLayer(VornLayer* layer)
{
    fLayers.Remove(layer);
    if (!fReadingLayers)
        FullDepthSort();
}

VornLayer* VornDoc::Layer(int32_t index)
{
    if (index < 0 || index >= fLayers.fCount) {
        PrintOutOfRange("VornDoc:Layer");
        return nullptr;
    }
    return static_cast<VornLayer*>(fLayers.fItems[index]);
}

// The index counts in drawing order, not list order. While a SortHold is open, that order can lag
// behind the layer list.
VornLayer* VornDoc::LayerByDepth(int32_t index)
{
    if (index < 0 || index >= fDepthLayers.fCount) {
        PrintOutOfRange("VornDoc:LayerByDepth");
        return nullptr;
    }
    return static_cast<VornLayer*>(fDepthLayers.fItems[index]);
}

VornLayer* VornDoc::LayerByName(const char* name)
{
    for (int32_t i = 0; i < fLayers.fCount; i++) {
        VornLayer* layer = static_cast<VornLayer*>(fLayers.fItems[i]);
        // A null name is looked up as an empty one. Among layers of the same name, the lowest in
        // the list is found.
        if (layer->fName == (name ? name : ""))
            return layer;
    }
    return nullptr;
}

void VornDoc::FullDepthSort()
{
    // Under a hold only the wish to sort is noted: fDepthLayers keeps its old entries, even of
    // layers removed since, until the last hold goes.
    if (fSortHolds > 0) {
        fSortWaiting = true;
        return;
    }
    fDepthLayers.fCount = 0;
    for (int32_t i = 0; i < fLayers.fCount; i++)
        fDepthLayers.Append(fLayers.fItems[i]);
    DepthSort();
}

// Null is ignored, so this cannot clear the selection. When the old and new layers have different
// current poses, both go back to the document's frame; when they share one, or neither has any,
// the frames are left alone.
void VornDoc::SetSelLayer(VornLayer* layer)
{
    if (!layer)
        return;
    if (fSelLayer) {
        if (fSelLayer->fCurrentPose != layer->fCurrentPose) {
            BackToMainTimeline(fSelLayer, fCurFrame);
            BackToMainTimeline(layer, fCurFrame);
        }
    } else {
        BackToMainTimeline(layer, fCurFrame);
    }
    fSelLayer = layer;
    layer->fVisible = true;
}

void VornDoc::ClearSecondarySelection()
{
    for (int32_t i = 0; i < fLayers.fCount; i++)
        ClearSelectedIn(static_cast<VornLayer*>(fLayers.fItems[i]));
}

// Refills fSelectedLayers on each call. Three flagged layers give 3; with one or none flagged the
// answer depends on fSelLayer alone, so one flagged layer without a current layer gives 0.
int32_t VornDoc::CountSelectedLayers()
{
    fSelectedLayers.fCount = 0;
    for (int32_t i = 0; i < fLayers.fCount; i++)
        GatherSelected(fSelectedLayers, static_cast<VornLayer*>(fLayers.fItems[i]));
    if (fSelectedLayers.fCount > 1)
        return fSelectedLayers.fCount;
    return fSelLayer ? 1 : 0;
}

VornDoc::SortHold::SortHold(VornDoc* doc)
    : fDoc(doc)
{
    if (fDoc)
        fDoc->fSortHolds++;
}

VornDoc::SortHold::~SortHold()
{
    // Holds nest: going from 2 to 1 returns here, and only the last goes on. The count is then 0,
    // so the document's sort below runs instead of being put off again.
    if (!fDoc || --fDoc->fSortHolds > 0)
        return;
    // The groups first: the document's sort goes on into them with the lists they hold.
    std::vector<GroupLayer*> groups;
    // The noted groups are plain pointers, so each must stay alive until the last hold goes.
    // Swapping them out leaves the member list empty while the sorts run.
    groups.swap(fDoc->fGroupsToSort);
    for (GroupLayer* group : groups) {
        group->fSortWaiting = false;
        group->FullDepthSort(nullptr);
    }
    if (fDoc->fSortWaiting) {
        fDoc->fSortWaiting = false;
        fDoc->FullDepthSort();
    }
}

bool VornDoc::SortLater(GroupLayer* group)
{
    // Only a list that is the sub-layers as they stand waits: one sorted by depth or by keys is
    // read between the moves (the key a drop gives names places in it).
    if (fSortHolds == 0 || !group || group->LayerType() != LT_GROUP || group->fDepthSort
        || group->fAnimatedLayerOrder)
        return false;
    // A group is noted once, however many of its layers change within the hold.
    if (group->fSortWaiting)
        return true;
    try {
        fGroupsToSort.push_back(group);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Set only once the group is in the list: set earlier, a failed push would leave it marked as
    // waiting, and later calls would say true for a sort that never comes.
    group->fSortWaiting = true;
    return true;
}
