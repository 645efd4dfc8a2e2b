// The group layer's place in the tree: its sub-layers, the frame and document passed down to
// them, their drawing order by depth or by the animated layer ordering, and its channel rows.

#include "grouplayer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "channelinfo.h"
#include "console_sink.h"
#include "depth_order.h"
#include "layer_kinds.h"
#include "vorndoc.h"

namespace {

// The number of a layer-ordering field, or -1 when it holds none.
int32_t FieldNumber(const QV_String& field)
{
    char* end = nullptr;
    long long v = std::strtoll(field.CString(), &end, 10);
    // strtoll leaves end at the start when it read no digits; text after the digits is ignored, so
    // "3x" gives 3.
    if (end == field.CString())
        return -1;
    // strtoll stops at the limits of long long when a number is too long for it, so such a number
    // is turned away here too.
    if (v < INT32_MIN || v > INT32_MAX)
        return -1;
    return int32_t(v);
}

float Dot(const QV_Vector3& a, const QV_Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace

GroupLayer::GroupLayer()
    : fExpanded(false)
    , fGroupMask(GROUP_MASK_NONE)
    , fDepthSort(false)
    , fDistanceSort(false)
    , fAnimatedLayerOrder(false)
    , fSortDoc(nullptr)
    , fLoading(false)
    , fBoneParent(nullptr)
{
}

// Both lists own their layers, and an empty place among the spare ones is a null that delete
// ignores. fDepthLayers holds the same pointers as fLayers and must not be deleted from.
GroupLayer::~GroupLayer()
{
    for (int32_t i = fLayers.fCount - 1; i >= 0; i--)
        delete static_cast<VornLayer*>(fLayers.fItems[i]);
    for (int32_t i = fSpareLayers.fCount - 1; i >= 0; i--)
        delete static_cast<VornLayer*>(fSpareLayers.fItems[i]);
}

int32_t GroupLayer::LayerType()
{
    return LT_GROUP;
}

void GroupLayer::SetDocument(VornDoc* doc)
{
    fDoc = doc;
    for (int32_t i = 0; i < fLayers.fCount; i++)
        static_cast<VornLayer*>(fLayers.fItems[i])->SetDocument(doc);
}

// Hidden and render-only sub-layers are passed over and stay at the frame they had, so code that
// needs one of them at this frame has to set it itself.
void GroupLayer::SetCurFrame(int32_t frame)
{
    VornLayer::SetCurFrame(frame);
    RunLayerScript();
    const FullTransformScope kept(this);
    for (int32_t i = 0; i < fLayers.fCount; i++) {
        VornLayer* layer = static_cast<VornLayer*>(fLayers.fItems[i]);
        if (layer->fVisible && !layer->fRenderOnly)
            layer->SetCurFrame(frame);
    }
}

// Searches the whole tree below, not just the direct sub-layers; the group does not count as
// containing itself.
bool GroupLayer::ContainsLayer(VornLayer* layer)
{
    for (int32_t i = 0; i < fLayers.fCount; i++) {
        VornLayer* sub = static_cast<VornLayer*>(fLayers.fItems[i]);
        if (sub == layer || sub->ContainsLayer(layer))
            return true;
    }
    return false;
}

int32_t GroupLayer::CountRenderItems()
{
    return fLayers.fCount;
}

int32_t GroupLayer::AnimDuration()
{
    int32_t duration = VornLayer::AnimDuration();
    for (int32_t i = 0; i < fLayers.fCount; i++)
        duration = std::max(duration, static_cast<VornLayer*>(fLayers.fItems[i])->AnimDuration());
    return duration;
}

// Row 0 is the layer ordering and the base layer's rows follow, moved up by one. This count,
// GetChannelInfo and GetChannel must agree on that shift.
int32_t GroupLayer::CountChannels()
{
    return 1 + VornLayer::CountChannels();
}

void GroupLayer::GetChannelInfo(int32_t row, ChannelInfo& info)
{
    if (row != 0) {
        VornLayer::GetChannelInfo(row - 1, info);
        return;
    }
    info.Reset();
    info.fID = CHANNEL_LAYER_ORDERING;
    info.SetLook("channel_layer_ordering", "/Animation/Channels/LayerOrdering=Layer Ordering");
    info.fSeparator = true;
    info.fSingleChannel = false;
}

AnimChannel* GroupLayer::GetChannel(int32_t row, int32_t sub, VornDoc* doc)
{
    if (row != 0)
        return VornLayer::GetChannel(row - 1, sub, doc);
    return sub == 0 ? &fLayerOrdering : nullptr;
}

int32_t GroupLayer::DocumentFrame() const
{
    return DocFrameOf(fCurFrame);
}

// The document and parent are set before the sort, because a depth sort asks the new layer for its
// full transform.
bool GroupLayer::AddLayer(VornLayer* layer)
{
    layer->SetDocument(fDoc);
    layer->fParent = this;
    fLayers.Append(layer);
    FullDepthSort(nullptr);
    layer->SetCurFrame(DocumentFrame());
    // The new layer is the last in the list, so no valid index already in an ordering has to move
    // up.
    InsertIntoLayerOrdering(fLayers.fCount - 1);
    return true;
}

void GroupLayer::RemoveLayer(VornLayer* layer)
{
    fLayers.Remove(layer);
    layer->fParent = nullptr;
    FullDepthSort(nullptr);
}

void GroupLayer::InsertLayer(VornLayer* layer, VornLayer* sibling, bool after)
{
    layer->SetDocument(fDoc);
    int32_t index = fLayers.IndexOf(sibling);
    if (after)
        index++;
    // An index outside the list means the top: after the last of 3 sub-layers the index is 3,
    // which equals the count.
    if (index < 0 || index >= fLayers.fCount)
        index = fLayers.fCount;
    fLayers.Insert(layer, index);
    layer->fParent = this;
    FullDepthSort(nullptr);
    InsertIntoLayerOrdering(index);
}

VornLayer* GroupLayer::Layer(int32_t index)
{
    if (index < 0 || index >= fLayers.fCount) {
        PrintOutOfRange("GroupLayer:Layer");
        return nullptr;
    }
    return static_cast<VornLayer*>(fLayers.fItems[index]);
}

VornLayer* GroupLayer::LayerByDepth(int32_t index)
{
    if (index < 0 || index >= fDepthLayers.fCount) {
        PrintOutOfRange("GroupLayer:LayerByDepth");
        return nullptr;
    }
    return static_cast<VornLayer*>(fDepthLayers.fItems[index]);
}

VornLayer* GroupLayer::LayerByName(const char* name)
{
    for (int32_t i = 0; i < fLayers.fCount; i++) {
        VornLayer* layer = static_cast<VornLayer*>(fLayers.fItems[i]);
        if (layer->fName == (name ? name : ""))
            return layer;
    }
    return nullptr;
}

int32_t GroupLayer::LayerIndex(VornLayer* layer) const
{
    return fLayers.IndexOf(layer);
}

// Starts again from list order, so layers of equal depth fall back to it, where DepthSort alone
// starts from the present drawing order.
void GroupLayer::FullDepthSort(VornDoc* doc)
{
    if (doc)
        fSortDoc = doc;
    // The document may put the sort off; the sort document is stored before this, so the later
    // sort still finds it.
    if (fDoc && fDoc->SortLater(this))
        return;
    fDepthLayers.fCount = 0;
    for (int32_t i = 0; i < fLayers.fCount; i++)
        fDepthLayers.Append(fLayers.fItems[i]);
    DepthSort(fSortDoc);
}

// Reorders fDepthLayers where it stands and never refills it from fLayers in a depth sort, so a
// sub-layer missing from that list stays missing. Plain groups below are sorted too, even when
// this group sorts by nothing.
void GroupLayer::DepthSort(VornDoc* doc)
{
    if (doc)
        fSortDoc = doc;
    doc = fSortDoc;
    QV_Vector3 eye, direction;
    DepthSortViewer(doc, eye, direction);
    const int32_t frame = DocumentFrame();
    const int32_t n = fDepthLayers.fCount;
    // The keys serve a depth sort only; each takes a full transform.
    std::vector<float> keys(size_t(fDepthSort && n > 0 ? n : 0));
    const FullTransformScope kept(this);
    for (int32_t i = 0; i < n; i++) {
        VornLayer* layer = static_cast<VornLayer*>(fDepthLayers.fItems[i]);
        if (fDepthSort) {
            QV_Matrix full;
            layer->GetFullTransform(frame, full, doc);
            QV_Vector3 p { layer->fOrigin.x, layer->fOrigin.y, 0 };
            full.TransformAffine(p);
            p = QV_Vector3 { p.x - eye.x, p.y - eye.y, p.z - eye.z };
            // Distance is measured from the eye in all directions, depth only along the view
            // direction. A layer offset by (3, 4, 0) has distance 5, but depth 0 when the
            // direction is (0, 0, 1).
            keys[size_t(i)] = fDistanceSort ? std::sqrt(Dot(p, p)) : Dot(direction, p);
        }
        if (IsPlainGroupType(layer->LayerType()))
            static_cast<GroupLayer*>(layer)->DepthSort(doc);
    }
    if (fDepthSort) {
        // The order names positions from before the sort, so they are read from a copy while the
        // list is overwritten.
        const std::vector<void*> before(fDepthLayers.fItems, fDepthLayers.fItems + n);
        const std::vector<int32_t> order = DepthOrder(keys);
        for (int32_t i = 0; i < n; i++)
            fDepthLayers.fItems[i] = before[size_t(order[size_t(i)])];
        // A depth sort wins over the animated ordering, which is not looked at.
        return;
    }
    if (fAnimatedLayerOrder)
        ApplyLayerOrdering();
}

// Rebuilds the drawing order from the ordering text at the group's own frame, not the document
// frame that the depth keys use.
void GroupLayer::ApplyLayerOrdering()
{
    const int32_t t = fCurFrame;
    const AnimChannel* channel
        = fLayerOrdering.fActiveAction ? fLayerOrdering.fActiveAction : &fLayerOrdering;
    const int32_t keys = channel->fKeyCount;
    const int32_t first = keys > 0 ? channel->fKeyFrames[0] : 0;
    // Frame 0 never takes the ordering. A single key counts from its own frame on, so one at frame
    // 10 does nothing at frame 5; with two or more keys every other frame takes it, even before
    // the first key.
    const bool apply = t != 0 && (keys > 1 || (keys == 1 && first >= 1 && first <= t));
    if (!apply) {
        // With no key, or a single one at frame 0, the drawing order is left as it is. Otherwise
        // list order is put back, since an ordering applied at another frame may still be in the
        // list.
        if (keys == 0 || (keys == 1 && first == 0))
            return;
        fDepthLayers.fCount = 0;
        for (int32_t i = 0; i < fLayers.fCount; i++)
            fDepthLayers.Append(fLayers.fItems[i]);
        return;
    }
    const QV_String order(fLayerOrdering.GetValue(t));
    const int32_t count = fLayers.fCount;
    fDepthLayers.fCount = 0;
    // Takes one field for each sub-layer. With three of them, "2|2|0|" gives 2, skips the repeat,
    // gives 0, and leaves 1 to the loop below.
    for (int32_t i = 0; i < count; i++) {
        const QV_String field = order.Field(i, '|');
        if (field.IsEmpty())
            continue;
        int32_t index = FieldNumber(field);
        // A field without a usable index stands for the sub-layer at its own position.
        if (index < 0 || index >= count)
            index = i;
        if (!fDepthLayers.Contains(fLayers.fItems[index]))
            fDepthLayers.Append(fLayers.fItems[index]);
    }
    // Sub-layers the text did not name go last, in list order, so each one is in the drawing order
    // exactly once.
    for (int32_t i = 0; i < count; i++) {
        if (!fDepthLayers.Contains(fLayers.fItems[i]))
            fDepthLayers.Append(fLayers.fItems[i]);
    }
}

bool GroupLayer::IsLayerOrdered()
{
    return !fDepthSort && fAnimatedLayerOrder && IsPlainGroupType(LayerType())
        && fLayerOrdering.CountKeys() > 0;
}

void GroupLayer::ClearLayerOrdering()
{
    fLayerOrdering.Clear();
}

void GroupLayer::InsertIntoLayerOrdering(int32_t index)
{
    if (!IsLayerOrdered() || fLoading)
        return;
    AnimString* channel = fLayerOrdering.fActiveAction
        ? static_cast<AnimString*>(fLayerOrdering.fActiveAction)
        : &fLayerOrdering;
    // Each key's text gets the new index at the position equal to it, and the indices from there
    // up grow by one. Inserting at 1 turns "2|0|1|" into "3|1|0|2|": 2 becomes 3, the new 1 goes
    // in, 0 stays and 1 becomes 2.
    for (int32_t k = 0; k < channel->fKeyCount; k++) {
        const QV_String old(channel->fValues[k]);
        QV_String text;
        int32_t fields = 0;
        for (;; fields++) {
            const QV_String field = old.Field(fields, '|');
            if (field.IsEmpty())
                break;
            if (fields == index) {
                text.AppendInt(index);
                text.Append('|');
            }
            const int32_t d = FieldNumber(field);
            // A field that holds no number is written back as -1, which ApplyLayerOrdering again
            // replaces with the field's position.
            text.AppendInt(d >= index ? d + 1 : d);
            text.Append('|');
        }
        // The loop adds the index only ahead of an existing field, so one just past the end is
        // added here: "1|0|" with index 2 becomes "1|0|2|". A shorter text does not get it, and
        // ApplyLayerOrdering then draws the layer among the unnamed ones.
        if (fields == index) {
            text.AppendInt(index);
            text.Append('|');
        }
        channel->SetValue(channel->fKeyFrames[k], text);
    }
}

// The full sort matters when switching off: it starts from list order, so nothing of the depth
// order remains.
void GroupLayer::SetDepthSorted(bool on)
{
    fDepthSort = on;
    FullDepthSort(nullptr);
}

void GroupLayer::SetDistanceSorted(bool on)
{
    fDistanceSort = on;
    FullDepthSort(nullptr);
}

// Does not sort: the drawing order stays as it is until the next sort.
void GroupLayer::EnableLayerOrdering(bool on)
{
    fAnimatedLayerOrder = on;
    if (!on)
        ClearLayerOrdering();
}
