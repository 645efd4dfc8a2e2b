// The switch layer's class, its channel row, the shown sub-layer and the blend between vector
// sub-layers.

#include "switchlayer.h"

#include "channelinfo.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "meshlayer.h"

SwitchLayer::SwitchLayer()
    : fInterpolate(false)
{
}

SwitchLayer::~SwitchLayer() = default;

int32_t SwitchLayer::LayerType()
{
    return LT_SWITCH;
}

int32_t SwitchLayer::CountChannels()
{
    // The switch's own row comes first, so a row r above 0 is the bone layer's row r - 1 in the
    // methods below.
    return 1 + BoneLayer::CountChannels();
}

void SwitchLayer::GetChannelInfo(int32_t row, ChannelInfo& info)
{
    if (row != 0) {
        BoneLayer::GetChannelInfo(row - 1, info);
        return;
    }
    info.Reset();
    info.fID = CHANNEL_SWITCH;
    info.SetLook("channel_switch", "/Animation/Channels/Switch=Switch Layer");
    info.fSeparator = true;
    info.fSingleChannel = false;
}

AnimChannel* SwitchLayer::GetChannel(int32_t row, int32_t sub, VornDoc* doc)
{
    if (row != 0)
        return BoneLayer::GetChannel(row - 1, sub, doc);
    return &fSwitchValues;
}

void SwitchLayer::GetRowChannels(int32_t row, VornDoc* doc, ChannelList& channels)
{
    // Rows 1 to kBoneRows become bone rows 0 to kBoneRows - 1. Row 0 and the rows past the bones
    // go to VornLayer with their number unshifted, passing over the bone layer.
    if (row < 1 || row > kBoneRows) {
        VornLayer::GetRowChannels(row, doc, channels);
        return;
    }
    channels.clear();
    AppendBoneRowChannels(row - 1, channels);
}

QV_String SwitchLayer::GetValue(int32_t docFrame)
{
    return fSwitchValues.GetValue(LayerFrameOf(docFrame));
}

void SwitchLayer::SetValue(int32_t docFrame, const char* name)
{
    // A null name is keyed as an empty one.
    fSwitchValues.SetValue(LayerFrameOf(docFrame), QV_String(name ? name : ""));
    // Refreshes the frame the layer is on, which need not be the one just keyed.
    SetCurFrame(fCurFrame);
}

bool SwitchLayer::HasPhonemeLayers()
{
    static const char* const kPhonemes[] = { "rest", "etc", "FV", "L", "MBP", "O", "E", "AI", "U", "WQ" };
    for (const char* name : kPhonemes) {
        if (!LayerByName(name))
            return false;
    }
    return true;
}

VornLayer* SwitchLayer::ShownLayer(VornLayer* currentLayer, bool forEditor)
{
    if (fLayers.fCount == 0)
        return nullptr;
    // Comes before the switch value, so the sub-layer being edited stays in view whatever name is
    // keyed.
    if (forEditor && currentLayer) {
        for (int32_t i = 0; i < fLayers.fCount; i++) {
            VornLayer* layer = static_cast<VornLayer*>(fLayers.fItems[i]);
            if (layer == currentLayer || layer->ContainsLayer(currentLayer))
                return layer;
        }
    }
    // The value is the one the last SetCurFrame left, so the layer must be brought to its frame
    // before this is asked.
    const QV_String& name = fSwitchValues.value;
    for (int32_t i = 0; i < fLayers.fCount; i++) {
        VornLayer* layer = static_cast<VornLayer*>(fLayers.fItems[i]);
        if (layer->Name() == name)
            return layer;
    }
    return static_cast<VornLayer*>(fLayers.fItems[fLayers.fCount - 1]);
}

void SwitchLayer::SetCurFrame(int32_t frame)
{
    const int32_t t = LayerFrameOf(frame);
    fSwitchValues.SetCurFrame(t);
    BoneLayer::SetCurFrame(frame);
    // The blend comes last because it changes the sub-layer's current point values in place. At
    // layer frame 0 and before, nothing is blended.
    if (fInterpolate && t > 0)
        BlendSubLayers(t);
}

MeshLayer* SwitchLayer::VectorLayerNamed(const QV_String& name)
{
    for (int32_t i = fLayers.fCount - 1; i >= 0; i--) {
        VornLayer* layer = static_cast<VornLayer*>(fLayers.fItems[i]);
        if (layer->LayerType() == LT_VECTOR && layer->Name() == name)
            return static_cast<MeshLayer*>(layer);
    }
    return nullptr;
}

void SwitchLayer::BlendSubLayers(int32_t layerFrame)
{
    QV_String from, to;
    float fraction;
    fSwitchValues.GetValueBlend(layerFrame, from, to, fraction);
    MeshLayer* a = VectorLayerNamed(from);
    MeshLayer* b = VectorLayerNamed(to);
    // Both names must belong to vector sub-layers; otherwise the shown one keeps its own shape.
    if (!a || !b)
        return;
    M_Mesh& meshA = *a->Mesh();
    M_Mesh& meshB = *b->Mesh();
    // Points are paired by index, so meshes of different point counts cannot be blended.
    if (meshA.fNumPoints != meshB.fNumPoints)
        return;
    for (int32_t j = 0; j < meshA.fNumPoints; j++) {
        M_Point* pa = meshA.fPoints[j];
        M_Point* pb = meshB.fPoints[j];
        // Only the first mesh is written, the second is just read. With x at 0 and 10 and a
        // fraction of 0.25, x becomes 2.5; a second pass over the same values would take it on to
        // 4.375, so each blend needs freshly set points.
        pa->fPos.x += (pb->fPos.x - pa->fPos.x) * fraction;
        pa->fPos.y += (pb->fPos.y - pa->fPos.y) * fraction;
        // The position has already moved by now; only the curvatures are left alone where the
        // points lie on different numbers of curves.
        if (pa->GetNumCurves() != pb->GetNumCurves())
            continue;
        for (int32_t k = 0; k < pa->GetNumCurves(); k++) {
            int32_t posA = 0, posB = 0;
            M_Curve* ca = pa->GetCurve(k, &posA);
            M_Curve* cb = pb->GetCurve(k, &posB);
            // A point may sit at different places along the two curves, so each index is checked
            // against its own curve before it reaches into the curvatures.
            if (!ca || !cb || posA < 0 || posA >= ca->fNumPoints || posB < 0 || posB >= cb->fNumPoints)
                continue;
            float& va = ca->fCurvature[posA]->value;
            va += (cb->fCurvature[posB]->value - va) * fraction;
        }
    }
}
