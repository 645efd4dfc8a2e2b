// The channel table shared by every layer: the 20 base rows that end every kind's table,
// "All Channels" last, which numbers every channel of the kind's whole table.

#include <algorithm>

#include "channelinfo.h"
#include "vorndoc.h"
#include "vornlayer.h"

namespace {

// Counted from 0 among the base rows. It has to stay the last one, because the sums over the table
// stop at CountChannels() - 1 to leave it out.
constexpr int32_t kAllChannelsRow = 19;

struct BaseRow {
    int32_t id;
    const char* icon;
    const char* label;
    // Must agree with what GetChannel answers for the row: a larger count yields null entries, a
    // smaller one hides channels. "All Channels" holds 0 here because GetChannelInfo works out its
    // count.
    int32_t subChannels;
    bool separator;
    bool boolGroup;
    bool visibilityRow;
    bool angle;
};

// The index of an entry is its row number, so the order must match the cases of GetChannel; an
// entry moved alone would put its label on another row's keys. The rotations run Z, Y, X here,
// unlike in the layer record.
const BaseRow kBaseRows[] = {
    { CHANNEL_LAYER_T, "channel_layer_t", "/Animation/Channels/LayerTranslation=Layer Translation", 1, false,
        false, false, false },
    { CHANNEL_LAYER_S, "channel_layer_s", "/Animation/Channels/LayerScale=Layer Scale", 1, false, false,
        false, false },
    { CHANNEL_LAYER_ROT_Z, "channel_layer_rot_z", "/Animation/Channels/LayerZRotation=Layer Z Rotation", 1,
        false, false, false, true },
    { CHANNEL_LAYER_ROT_Y, "channel_layer_rot_y", "/Animation/Channels/LayerYRotation=Layer Y Rotation", 1,
        false, false, false, true },
    { CHANNEL_LAYER_ROT_X, "channel_layer_rot_x", "/Animation/Channels/LayerXRotation=Layer X Rotation", 1,
        false, false, false, true },
    { CHANNEL_LAYER_FLIP_H, "channel_layer_flip_h",
        "/Animation/Channels/LayerHorizontalFlip=Layer Horizontal Flip", 1, false, false, false, false },
    { CHANNEL_LAYER_FLIP_V, "channel_layer_flip_v",
        "/Animation/Channels/LayerVerticalFlip=Layer Vertical Flip", 1, false, false, false, false },
    { CHANNEL_LAYER_SH, "channel_layer_sh", "/Animation/Channels/LayerShear=Layer Shear", 1, true, false,
        false, false },
    { CHANNEL_LAYER_VIS, "channel_layer_vis", "/Animation/Channels/LayerVisibility=Layer Visibility", 1,
        false, true, true, false },
    { CHANNEL_LAYER_BLUR, "channel_layer_blur", "/Animation/Channels/LayerBlur=Layer Blur", 1, false, false,
        false, false },
    { CHANNEL_LAYER_ALPHA, "channel_layer_alpha", "/Animation/Channels/LayerOpacity=Layer Opacity", 1, false,
        false, false, false },
    { CHANNEL_LAYER_AO, "channel_layer_ao", "/Animation/Channels/AutoShading=Auto Shading", 1, false, false,
        false, false },
    { CHANNEL_LAYER_SHADOW, "channel_layer_shadow", "/Animation/Channels/LayerShadow=Layer Shadow", 8, false,
        true, false, false },
    { CHANNEL_LAYER_SHADING, "channel_layer_shading", "/Animation/Channels/LayerShading=Layer Shading", 8,
        false, true, false, false },
    { CHANNEL_LAYER_MB, "channel_layer_mb", "/Animation/Channels/MotionBlur=Layer Motion Blur", 6, true, true,
        false, false },
    { CHANNEL_CAMERA_TRACK, "channel_camera_track", "/Animation/Channels/CameraTracking=Camera Tracking", 1,
        false, false, false, false },
    { CHANNEL_CAMERA_ZOOM, "channel_camera_zoom", "/Animation/Channels/CameraZoom=Camera Zoom", 1, false,
        false, false, false },
    { CHANNEL_CAMERA_ROLL, "channel_camera_roll", "/Animation/Channels/CameraRoll=Camera Roll", 1, false,
        false, false, true },
    { CHANNEL_CAMERA_PANTILT, "channel_camera_pantilt", "/Animation/Channels/CameraPanTilt=Camera Pan/Tilt",
        1, false, false, false, true },
    { CHANNEL_LAYER_ALL, "channel_layer_all", "/Animation/Channels/AllChannels=All Channels", 0, true, false,
        false, false },
};

static_assert(sizeof kBaseRows / sizeof kBaseRows[0] == 20, "one entry per base row");

} // namespace

// Brackets a walk over the table. The outermost scope gives fRowWalk a new number and nested ones
// keep it, so a sum for "All Channels" made inside WalkRows still belongs to the same walk.
class VornLayer::RowWalkScope {
public:
    explicit RowWalkScope(VornLayer& layer)
        : fLayer(layer)
    {
        // After UINT32_MAX the number goes on at 1, so a walk is not given 0.
        if (fLayer.fRowWalkDepth++ == 0)
            fLayer.fRowWalk = fLayer.fRowWalk == UINT32_MAX ? 1 : fLayer.fRowWalk + 1;
    }
    ~RowWalkScope() { fLayer.fRowWalkDepth--; }
    // A copy would lower the depth a second time for a single raise.
    RowWalkScope(const RowWalkScope&) = delete;
    RowWalkScope& operator=(const RowWalkScope&) = delete;

private:
    VornLayer& fLayer;
};

// The count includes "All Channels", which is why the loops over the other rows subtract 1.
int32_t VornLayer::CountChannels()
{
    return kBaseChannelRows;
}

// A row outside 0 to 19 leaves the info as Reset made it. "All Channels" gets its count by asking
// this method about each of the other rows.
void VornLayer::GetChannelInfo(int32_t row, ChannelInfo& info)
{
    info.Reset();
    if (row < 0 || row >= kBaseChannelRows)
        return;
    const BaseRow& base = kBaseRows[row];
    info.fID = base.id;
    info.SetLook(base.icon, base.label);
    info.fSubChannels = base.subChannels;
    info.fSeparator = base.separator;
    info.fBoolGroup = base.boolGroup;
    info.fVisibilityRow = base.visibilityRow;
    // Taken from the table's own count, so "All Channels" is not a single channel whatever total
    // is set below.
    info.fSingleChannel = base.subChannels == 1;
    info.fAngle = base.angle;
    if (row != kAllChannelsRow)
        return;
    // Every row of the kind's whole table but this one.
    RowWalkScope walk(*this);
    ChannelInfo other;
    // Stopping before the last row also keeps this call from recursing into itself without end.
    const int32_t rows = CountChannels() - 1;
    int32_t total = 0;
    for (int32_t i = 0; i < rows; i++) {
        GetChannelInfo(i, other);
        total += other.fSubChannels;
    }
    // With the base rows alone this is 12 single rows, 8 + 8 + 6 for shadow, shading and motion
    // blur, and 4 camera rows: 38. Camera channels count even where no document is at hand.
    info.fSubChannels = total;
}

// Answers null for an unknown row, a sub outside the row, or a camera row without a document, so
// callers have to test the result. The channels are members of the layer or the document and are
// not the caller's to delete.
AnimChannel* VornLayer::GetChannel(int32_t row, int32_t sub, VornDoc* doc)
{
    if (sub < 0)
        return nullptr;
    switch (row) {
    case 0:
        return sub == 0 ? &fTranslation : nullptr;
    case 1:
        return sub == 0 ? &fScale : nullptr;
    case 2:
        return sub == 0 ? &fRotationZ : nullptr;
    case 3:
        return sub == 0 ? &fRotationY : nullptr;
    case 4:
        return sub == 0 ? &fRotationX : nullptr;
    case 5:
        return sub == 0 ? &fFlipH : nullptr;
    case 6:
        return sub == 0 ? &fFlipV : nullptr;
    case 7:
        return sub == 0 ? &fShear : nullptr;
    case 8:
        return sub == 0 ? &fVisibility : nullptr;
    case 9:
        return sub == 0 ? &fBlur : nullptr;
    case 10:
        return sub == 0 ? &fAlpha : nullptr;
    case 11:
        return sub == 0 ? &fAmbientOcclusion : nullptr;
    case 12: {
        AnimChannel* shadow[] = { &fLayerShadow, &fShadowAngle, &fShadowOffset, &fShadowBlur,
            &fShadowExpansion, &fShadowColor, &fShadowNoiseAmp, &fShadowNoiseScale };
        return sub < 8 ? shadow[sub] : nullptr;
    }
    case 13: {
        AnimChannel* shading[] = { &fLayerShading, &fShadingAngle, &fShadingOffset, &fShadingBlur,
            &fShadingContraction, &fShadingColor, &fShadingNoiseAmp, &fShadingNoiseScale };
        return sub < 8 ? shading[sub] : nullptr;
    }
    case 14: {
        AnimChannel* motionBlur[] = { &fMotionBlur, &fMotionBlurFrames, &fMotionBlurSkip,
            &fMotionBlurAlphaStart, &fMotionBlurAlphaEnd, &fMotionBlurRadius };
        return sub < 6 ? motionBlur[sub] : nullptr;
    }
    case 15:
        return sub == 0 && doc ? &doc->fCameraTrack : nullptr;
    case 16:
        return sub == 0 && doc ? &doc->fCameraZoom : nullptr;
    case 17:
        return sub == 0 && doc ? &doc->fCameraRoll : nullptr;
    case 18:
        return sub == 0 && doc ? &doc->fCameraPanTilt : nullptr;
    // Finds the row that covers the sub by adding up the counts before it. With the base rows
    // alone, sub 13 passes the 12 single rows and falls in row 12 as sub 1, the shadow angle.
    case kAllChannelsRow: {
        ChannelInfo info;
        const int32_t rows = CountChannels() - 1;
        // Kept in 64 bits so that adding a row's count cannot overflow in the comparison below.
        int64_t before = 0;
        for (int32_t i = 0; i < rows; i++) {
            GetChannelInfo(i, info);
            if (sub < before + info.fSubChannels)
                return GetChannel(i, int32_t(sub - before), doc);
            before += info.fSubChannels;
        }
        return nullptr;
    }
    default:
        return nullptr;
    }
}

// Null channels are kept in the list, so that an index in it equals the sub number GetChannel
// takes.
void VornLayer::GetRowChannels(int32_t row, VornDoc* doc, ChannelList& channels)
{
    channels.clear();
    ChannelInfo info;
    GetChannelInfo(row, info);
    if (info.fID != CHANNEL_LAYER_ALL) {
        for (int32_t sub = 0; sub < info.fSubChannels; sub++)
            channels.push_back(GetChannel(row, sub, doc));
        return;
    }
    // The rows of the kind's whole table one after the other, as GetChannel numbers them.
    RowWalkScope walk(*this);
    // Joining whole rows visits the table once; asking GetChannel for each sub of "All Channels"
    // would start again from row 0 every time.
    ChannelList part;
    const int32_t rows = CountChannels() - 1;
    for (int32_t i = 0; i < rows; i++) {
        GetRowInfoAndChannels(i, doc, info, part);
        channels.insert(channels.end(), part.begin(), part.end());
    }
}

void VornLayer::GetRowInfoAndChannels(
    int32_t row, VornDoc* doc, ChannelInfo& info, ChannelList& channels)
{
    GetChannelInfo(row, info);
    // A large mesh's rows hold hundreds of thousands of channels: room for them all at once.
    channels.reserve(size_t(std::max(info.fSubChannels, 0)));
    GetRowChannels(row, doc, channels);
    // Pads with null or cuts, so the list is exactly as long as the row's count. "All Channels"
    // relies on this: one short row would shift every later channel away from its number.
    channels.resize(size_t(std::max(info.fSubChannels, 0)), nullptr);
}

// Visits the first rows of the table in order, gathering the channels for "All Channels" on the
// way instead of collecting them again at the end. Without lists, one buffer serves all ordinary
// rows, so a visitor must not keep the reference it is given.
void VornLayer::WalkRows(int32_t rows, VornDoc* doc,
    const std::function<void(int32_t row, const ChannelInfo& info, const ChannelList& channels)>& visit,
    bool listAllChannels, std::vector<ChannelList>* lists)
{
    RowWalkScope walk(*this);
    const int32_t count = CountChannels();
    rows = std::max(std::min(rows, count), 0);
    // The caller's vector only grows; entries beyond the walked rows keep what they held.
    if (lists && lists->size() < size_t(rows))
        lists->resize(size_t(rows));
    ChannelInfo info;
    ChannelList ownRow;
    ChannelList ownAll;
    // On a full walk with lists, the channels gather directly in the last entry, where those of
    // "All Channels" belong, which spares a copy.
    ChannelList& before = lists && rows == count ? (*lists)[size_t(count - 1)] : ownAll;
    before.clear();
    for (int32_t row = 0; row < rows; row++) {
        ChannelList& channels = lists ? (*lists)[size_t(row)] : ownRow;
        info.Reset();
        if (row == count - 1) {
            GetChannelInfo(row, info);
            if (info.fID == CHANNEL_LAYER_ALL) {
                if (listAllChannels)
                    before.resize(size_t(std::max(info.fSubChannels, 0)), nullptr);
                // When listAllChannels is false the list is empty here although info.fSubChannels
                // still gives the full total, so a visitor cannot take the count as the list's
                // length.
                visit(row, info, before);
                continue;
            }
        }
        GetRowInfoAndChannels(row, doc, info, channels);
        // A walk that stops short of All Channels, or does not list its channels, keeps no copy of
        // every channel for it.
        if (listAllChannels && row < count - 1 && rows == count)
            before.insert(before.end(), channels.begin(), channels.end());
        visit(row, info, channels);
    }
}
