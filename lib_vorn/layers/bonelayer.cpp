// The bone layer's class and its channel rows: the bones' pose, lock and dynamics channels, for
// every bone and for the selected ones.

#include "bonelayer.h"

#include "channelinfo.h"

namespace {

// The fixed look and flags of one channel row. GetChannelInfo copies these into the caller's
// ChannelInfo, while selectedOnly also decides which bones the row covers.
struct BoneRow {
    int32_t id;
    const char* icon;
    const char* label;
    bool selectedOnly;
    bool angle;
    bool boolGroup;
    bool separator;
};

// The order matters: rows come in pairs, all bones first and then the selected ones, so row / 2
// gives the kind of channel and rows 6 and 7 are the locks. The table needs kBoneRows entries,
// because rows are checked against that constant and not against the table's size.
const BoneRow kRows[] = {
    { CHANNEL_BONE, "channel_bone", "/Animation/Channels/BoneAngle=Bone Angle", false, true, false, false },
    { CHANNEL_BONE_SEL, "channel_bone_sel", "/Animation/Channels/SelectedBoneAngle=Selected Bone Angle", true,
        true, false, false },
    { CHANNEL_BONE_T, "channel_bone_t", "/Animation/Channels/BoneTranslation=Bone Translation", false, false,
        false, false },
    { CHANNEL_BONE_T_SEL, "channel_bone_sel_t",
        "/Animation/Channels/SelectedBoneTranslation=Selected Bone Translation", true, false, false, false },
    { CHANNEL_BONE_S, "channel_bone_s", "/Animation/Channels/BoneScale=Bone Scale", false, false, false,
        false },
    { CHANNEL_BONE_S_SEL, "channel_bone_sel_s", "/Animation/Channels/SelectedBoneScale=Selected Bone Scale",
        true, false, false, false },
    { CHANNEL_BONE_LOCK, "channel_bone_lock", "/Animation/Channels/BoneLock=Bone Lock", false, false, false,
        false },
    { CHANNEL_BONE_LOCK_SEL, "channel_bone_sel_lock",
        "/Animation/Channels/SelectedBoneLock=Selected Bone Lock", true, false, true, false },
    { CHANNEL_BONE_DYNAMICS, "channel_bone_dynamics", "/Animation/Channels/BoneDynamics=Bone Dynamics", false,
        false, false, false },
    { CHANNEL_BONE_DYNAMICS_SEL, "channel_bone_sel_dynamics",
        "/Animation/Channels/SelectedBoneDynamics=Selected Bone Dynamics", true, false, true, true },
};

// The bone that sub-channel index k names among all bones, or among the selected ones.
M_Bone* NthBone(const M_Skeleton& skeleton, int32_t k, bool selectedOnly)
{
    if (k < 0)
        return nullptr;
    for (int32_t i = 0; i < skeleton.GetNumBones(); i++) {
        M_Bone* bone = skeleton.GetBone(i);
        if (!bone || (selectedOnly && !bone->fSelected))
            continue;
        // k counts down only on bones that pass the filter. With bones 0, 2 and 5 selected, k = 1
        // passes bone 0 and returns bone 2.
        if (k-- == 0)
            return bone;
    }
    return nullptr;
}

// Uses the same filter as NthBone, so every index from 0 to the count minus one finds a bone
// there.
int32_t CountBones(const M_Skeleton& skeleton, bool selectedOnly)
{
    int32_t n = 0;
    for (int32_t i = 0; i < skeleton.GetNumBones(); i++) {
        const M_Bone* bone = skeleton.GetBone(i);
        n += bone && (!selectedOnly || bone->fSelected) ? 1 : 0;
    }
    return n;
}

} // namespace

BoneLayer::BoneLayer()
    : fOffered(&fSkeleton)
{
    fSkeleton.fBindingMode = FLEXI_BINDING;
    fQualityFlags |= QUALITY_EDIT_OVERLAYS;
    // The layer offers its own skeleton to its sub-layers through this pointer.
    fBoneParent = &fOffered;
}

BoneLayer::~BoneLayer()
{
    // fOffered is destroyed before the base class destructor runs, so the base must not be left
    // with a pointer to it.
    fBoneParent = nullptr;
}

int32_t BoneLayer::LayerType()
{
    return LT_BONE;
}

int32_t BoneLayer::CountChannels()
{
    return kBoneRows + GroupLayer::CountChannels();
}

void BoneLayer::GetChannelInfo(int32_t row, ChannelInfo& info)
{
    if (row < 0 || row >= kBoneRows) {
        // The bones' rows come first, so the group's numbering is shifted: row 12 here is the
        // group's row 2.
        GroupLayer::GetChannelInfo(row - kBoneRows, info);
        return;
    }
    const BoneRow& look = kRows[row];
    info.Reset();
    info.fID = look.id;
    info.SetLook(look.icon, look.label);
    info.fSelectionOnly = look.selectedOnly;
    info.fAngle = look.angle;
    info.fBoolGroup = look.boolGroup;
    info.fSeparator = look.separator;
    // The selected bones' pose rows stay single; every other row is a group.
    info.fSingleChannel = row == 1 || row == 3 || row == 5;
    const int32_t bones = CountBones(fSkeleton, look.selectedOnly);
    // A bone has three lock channels and one of every other kind: four selected bones give 12
    // sub-channels on row 7 but 4 on row 9.
    info.fSubChannels = row == 6 || row == 7 ? 3 * bones : bones;
}

void BoneLayer::GetRowChannels(int32_t row, VornDoc* doc, ChannelList& channels)
{
    if (row < 0 || row >= kBoneRows) {
        // The row is passed on unshifted here, in this layer's own numbering, unlike in
        // GetChannelInfo and GetChannel.
        VornLayer::GetRowChannels(row, doc, channels);
        return;
    }
    channels.clear();
    AppendBoneRowChannels(row, channels);
}

// One pass over the bones: looking each sub-channel up by its index walks the bones again for
// every one.
void BoneLayer::AppendBoneRowChannels(int32_t row, ChannelList& channels)
{
    // The row is not checked here: callers must pass 0 to kBoneRows - 1.
    const bool selectedOnly = kRows[row].selectedOnly;
    for (int32_t i = 0; i < fSkeleton.GetNumBones(); i++) {
        M_Bone* bone = fSkeleton.GetBone(i);
        if (!bone || (selectedOnly && !bone->fSelected))
            continue;
        switch (row / 2) {
        case 0:
            channels.push_back(&bone->fAnimAngle);
            break;
        case 1:
            channels.push_back(&bone->fAnimPos);
            break;
        case 2:
            channels.push_back(&bone->fAnimScale);
            break;
        case 3:
            // These three must stay in the order GetChannel uses for sub % 3, or the list and the
            // single lookup would name different channels.
            channels.push_back(&bone->fIKLock);
            channels.push_back(&bone->fIKParentTarget);
            channels.push_back(&bone->fIKGlobalAngle);
            break;
        default:
            channels.push_back(&bone->fBoneDynamics);
            break;
        }
    }
}

AnimChannel* BoneLayer::GetChannel(int32_t row, int32_t sub, VornDoc* doc)
{
    if (row < 0 || row >= kBoneRows)
        return GroupLayer::GetChannel(row - kBoneRows, sub, doc);
    const bool selectedOnly = kRows[row].selectedOnly;
    if (row == 6 || row == 7) {
        // Division rounds toward zero, so -1 / 3 would be 0 and name the first bone; negative
        // indexes have to be refused first.
        if (sub < 0)
            return nullptr;
        // Three consecutive indexes share a bone: sub 7 is the third bone (7 / 3 = 2) and its
        // fIKParentTarget (7 % 3 = 1).
        M_Bone* bone = NthBone(fSkeleton, sub / 3, selectedOnly);
        if (!bone)
            return nullptr;
        switch (sub % 3) {
        case 0:
            return &bone->fIKLock;
        case 1:
            return &bone->fIKParentTarget;
        default:
            return &bone->fIKGlobalAngle;
        }
    }
    M_Bone* bone = NthBone(fSkeleton, sub, selectedOnly);
    if (!bone)
        return nullptr;
    // The lock rows have returned above, so the default case is reached only by the dynamics rows.
    switch (row / 2) {
    case 0:
        return &bone->fAnimAngle;
    case 1:
        return &bone->fAnimPos;
    case 2:
        return &bone->fAnimScale;
    default:
        return &bone->fBoneDynamics;
    }
}
