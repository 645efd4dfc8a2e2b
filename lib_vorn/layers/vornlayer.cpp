// The layer base: fields and their defaults, the plain accessors, frame handling and timing
// offsets, the baking of layer effects, durations and the layer script.

#include "vornlayer.h"

#include "audiolayer.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <new>

#include "bone_parent.h"
#include "channelinfo.h"
#include "grouplayer.h"
#include "layer_script_host.h"
#include "layer_script_trust.h"
#include "model_prefs.h"
#include "vorndoc.h"
#include "script_object_record.h"
#include "slab_pieces.h"

namespace {

// 7π/4, 1/30, 1/60 and 1/15 as the stored defaults give them.
constexpr float kDefaultEffectAngle = 5.497787f;
constexpr float kDefaultOffset = 0.0333333f;
constexpr float kDefaultSoftness = 0.0166667f;
constexpr float kDefaultShadingBlur = 0.0666667f;
constexpr rgb_color kEffectShade = { 0, 0, 0, 128 };
// A new layer lets the view decide every drawing option.
constexpr int32_t kDefaultQualityFlags = kAllQualityBits & ~kQualityUnused;

// Layer scripts are bound to globals "LS_<n>"; a counter keeps the names unique for the whole
// run, which a 64-bit address printed with "%u" would not. Render threads bring private
// documents to their frames too, so the counter is shared safely.
std::atomic<uint32_t> gNextScriptSerial { 0 };
std::atomic<uint64_t> gLayerScriptRuns { 0 };
std::atomic<uint64_t> gLayerSerials { 0 };

// The value is read before anything is written: storing it at frame 0 could otherwise change what
// the channel gives at the frame asked for. Clear then drops the keys, leaving the channel
// constant.
template <class Channel> void Bake(Channel& channel, int32_t frame)
{
    auto value = channel.GetValue(frame);
    channel.SetValue(0, value);
    channel.Clear();
}

} // namespace

uint64_t LayerScriptRuns()
{
    // Relaxed order is enough here: the number is only compared with an earlier one, and no other
    // data is published through it.
    return gLayerScriptRuns.load(std::memory_order_relaxed);
}

void* VornLayer::operator new(size_t bytes)
{
    void* block = TakeDenseBlock(bytes);
    // The language lets this form of operator new report failure only by throwing: a null result
    // would have the constructor run on no memory.
    if (!block)
        throw std::bad_alloc();
    return block;
}

void* VornLayer::operator new(size_t bytes, const std::nothrow_t&) noexcept
{
    // Null is a valid answer in this form: the new expression then gives null and runs no
    // constructor.
    return TakeDenseBlock(bytes);
}

// Both forms of new take their block from TakeDenseBlock, so it has to go back here and not to the
// heap. The virtual destructor brings a layer of any derived kind to this operator too, unless
// that kind declares its own.
void VornLayer::operator delete(void* layer) noexcept
{
    GiveDenseBlock(layer);
}

// The language calls this form when a constructor throws after new (std::nothrow); an ordinary
// delete uses the one above.
void VornLayer::operator delete(void* layer, const std::nothrow_t&) noexcept
{
    GiveDenseBlock(layer);
}

// fetch_add answers the count before the addition, so the first layer made gets serial 1. Channels
// given no value in the body keep what their own constructors set.
VornLayer::VornLayer()
    : fQualityFlags(kDefaultQualityFlags)
    , fAnimatedLayerEffects(false)
    , fLayerParentBone(-2)
    , fVisible(true)
    , fRenderOnly(false)
    , fEditOnly(false)
    , fScaleCompensation(true)
    , fRotateToFollow(false)
    , fFaceCamera(false)
    , fMaskingMode(MM_MASKED)
    , fBlendingMode(BM_NORMAL)
    , fImmuneToCamera(false)
    , fImmuneToDof(false)
    , fTimingOffset(0)
    , fLayerScriptLoaded(false)
    , fDoc(nullptr)
    , fSecondarySelection(false)
    , fCurFrame(0)
    , fParent(nullptr)
    , fInMotionBlurPass(false)
    , fScriptSerial(0)
    , fSerial(gLayerSerials.fetch_add(1, std::memory_order_relaxed) + 1)
{
    fScale.SetValue(0, QV_Vector3 { 1, 1, 1 });
    fVisibility.SetValue(0, true);
    fAlpha.SetValue(0, 1);
    fAlpha.KeepValuesIn(RangedField::kOpacity);
    fShadowAngle.SetValue(0, kDefaultEffectAngle);
    fShadowOffset.SetValue(0, kDefaultOffset);
    fShadowBlur.SetValue(0, kDefaultSoftness);
    fShadowColor.SetValue(0, kEffectShade);
    fShadowNoiseScale.SetValue(0, kDefaultNoiseScale);
    fShadingAngle.SetValue(0, kDefaultEffectAngle);
    fShadingOffset.SetValue(0, kDefaultOffset);
    fShadingBlur.SetValue(0, kDefaultShadingBlur);
    fShadingColor.SetValue(0, kEffectShade);
    fShadingNoiseScale.SetValue(0, kDefaultNoiseScale);
    fMotionBlurFrames.SetValue(0, 2);
    fMotionBlurSkip.SetValue(0, 1);
    fMotionBlurAlphaStart.SetValue(0, 0.5f);
    fMotionBlurAlphaEnd.SetValue(0, 0.3f);
    fMotionBlurAlphaStart.KeepValuesIn(RangedField::kOpacity);
    fMotionBlurAlphaEnd.KeepValuesIn(RangedField::kOpacity);
    fMotionBlurRadius.SetValue(0, kDefaultSoftness);
    for (AnimVal* radius : { &fBlur, &fShadowBlur, &fShadingBlur, &fMotionBlurRadius })
        radius->KeepValuesIn(RangedField::kEffectRadius);
    fAmbientOcclusion.KeepValuesIn(RangedField::kAutoShading);
    fShadowOffset.KeepValuesIn(RangedField::kEffectOffset);
    fShadingOffset.KeepValuesIn(RangedField::kEffectOffset);
    fShadowExpansion.KeepValuesIn(RangedField::kEffectSpread);
    fShadingContraction.KeepValuesIn(RangedField::kEffectSpread);
    fShadowNoiseAmp.KeepValuesIn(RangedField::kEffectNoiseAmount);
    fShadingNoiseAmp.KeepValuesIn(RangedField::kEffectNoiseAmount);
    fShadowNoiseScale.KeepValuesIn(RangedField::kNoiseScale);
    fShadingNoiseScale.KeepValuesIn(RangedField::kNoiseScale);
    fMotionBlurFrames.KeepValuesIn(RangedField::kMotionBlurFrames);
    fMotionBlurSkip.KeepValuesIn(RangedField::kMotionBlurSkip);
}

VornLayer::~VornLayer()
{
    // sizeof is that of VornLayer whatever kind is being destroyed, so this covers the base part
    // alone. By now the derived part is gone, and virtual calls reach the versions in this class.
    QV_ScriptObjectsGone(this, sizeof(*this));
    ClearPoses();
}

// The caller provides room for kLayerChannelCount pointers. They point at members, so they last
// only as long as the layer. The list must stay as long as the count: a missing entry would leave
// a null at the end, which SetCurFrame would call through.
int32_t VornLayer::LayerChannels(AnimChannel** channels)
{
    AnimChannel* all[kLayerChannelCount]
        = { &fTranslation, &fScale, &fRotationX, &fRotationY, &fRotationZ, &fFlipH, &fFlipV, &fShear,
              &fVisibility, &fBlur, &fAlpha, &fAmbientOcclusion, &fLayerShadow, &fShadowAngle, &fShadowOffset,
              &fShadowBlur, &fShadowExpansion, &fShadowColor, &fShadowNoiseAmp, &fShadowNoiseScale,
              &fLayerShading, &fShadingAngle, &fShadingOffset, &fShadingBlur, &fShadingContraction,
              &fShadingColor, &fShadingNoiseAmp, &fShadingNoiseScale, &fMotionBlur, &fMotionBlurFrames,
              &fMotionBlurSkip, &fMotionBlurAlphaStart, &fMotionBlurAlphaEnd, &fMotionBlurRadius };
    std::copy(all, all + kLayerChannelCount, channels);
    return kLayerChannelCount;
}

int32_t VornLayer::LayerType()
{
    return LT_UNKNOWN;
}

void VornLayer::WriteRecord(QV_IoStream*) { }

void VornLayer::SetDocument(VornDoc* doc)
{
    fDoc = doc;
}

void VornLayer::SetCurFrame(int32_t frame)
{
    // The argument is a document frame and the stored one is the layer's: with a total offset of
    // 10, document frame 5 gives 15. Passing a layer frame in would add the offset twice.
    fCurFrame = LayerFrameOf(frame);
    AnimChannel* channels[kLayerChannelCount];
    const int32_t n = LayerChannels(channels);
    for (int32_t i = 0; i < n; i++)
        channels[i]->SetCurFrame(fCurFrame);
}

bool VornLayer::ContainsLayer(VornLayer*)
{
    return false;
}

bool VornLayer::ParentBoneHeld() const
{
    const BoneParent* bones = ParentBones();
    // Without a bone parent the count is 0, so just -3 to -1 pass. In a skeleton of 4 bones, index
    // 3 is held and 4 is not.
    return fLayerParentBone >= -3 && fLayerParentBone < (bones ? bones->CountBones() : 0);
}

void VornLayer::DeleteParentBone(int32_t deleted)
{
    // Negative values are modes, not indexes, so deleting a bone leaves them as they are.
    if (fLayerParentBone < 0)
        return;
    if (BoneParent* bones = ParentBones())
        fLayerParentBone = bones->RemapBoneID(fLayerParentBone, deleted);
}

void VornLayer::Draw(VornDoc*, XGraphics*, QV_PixelBuffer*, int32_t&, VornLayer*, RenderSettings*, CanvasFrame*) { }

int32_t VornLayer::CountRenderItems()
{
    return 0;
}

void VornLayer::RenderItem(VornDoc*, XGraphics*, QV_PixelBuffer*, QV_PixelBuffer*, int32_t, RenderSettings*)
{
}

int32_t VornLayer::AnimDuration()
{
    int32_t duration = 0;
    // No document is at hand, so camera rows give null channels, hence the test below. A channel
    // listed in more than one row does no harm to a maximum.
    WalkRows(CountChannels(), nullptr, [&](int32_t, const ChannelInfo&, const ChannelList& channels) {
        for (AnimChannel* channel : channels) {
            if (channel)
                duration = std::max(duration, channel->Duration());
        }
    });
    return duration;
}

int32_t VornLayer::LayerDuration()
{
    return -1;
}

void VornLayer::UpdateToDocFrame(VornDoc* doc)
{
    if (!doc)
        return;
    // The whole chain is searched, so a layer nested in groups inside a particle layer is left
    // alone as well.
    for (GroupLayer* ancestor = fParent; ancestor; ancestor = ancestor->fParent) {
        if (ancestor->LayerType() == LT_PARTICLE)
            return;
    }
    // The comparison is made in layer frames, but SetCurFrame gets the document frame because it
    // adds the offset itself.
    if (LayerFrameOf(doc->fCurFrame) != fCurFrame)
        SetCurFrame(doc->fCurFrame);
}

void VornLayer::UpdateCurFrame(bool alsoPrevious)
{
    // Taken once, before the first SetCurFrame moves fCurFrame. With an offset of 3 and the layer
    // at 10, this is 7, and the layer is set to 6 and then 7. Document frame 0 has no frame before
    // it to visit.
    const int32_t docFrame = DocFrameOf(fCurFrame);
    if (alsoPrevious && docFrame > 0)
        SetCurFrame(docFrame - 1);
    SetCurFrame(docFrame);
}

bool VornLayer::IsGroupType()
{
    return IsGroupLayerType(LayerType());
}

bool VornLayer::IsBoneType()
{
    const int32_t type = LayerType();
    return type == LT_BONE || type == LT_SWITCH;
}

bool VornLayer::IsAudioType()
{
    // An image layer counts once its movie has a sound track.
    const int32_t type = LayerType();
    // The cast holds only for layers built on AudioLayer, so the type test has to come before it.
    return type == LT_AUDIO || (type == LT_IMAGE && static_cast<AudioLayer*>(this)->Sound());
}

void VornLayer::SetName(const char* name)
{
    fName = name ? name : "";
}

void VornLayer::SetTimingOffset(int32_t offset)
{
    if (!fCurrentPose.IsEmpty())
        return;
    // Worked out with the old offset, before it changes. A layer at frame 20 with no offsets is at
    // document frame 20; after an offset of 5 is set it goes to its own frame 25.
    const int32_t docFrame = DocFrameOf(fCurFrame);
    fTimingOffset = std::clamp(offset, -kMaxTimingOffset, kMaxTimingOffset);
    SetCurFrame(docFrame);
}

int32_t VornLayer::LayerFrameOf(int32_t docFrame) const
{
    // The sum is made in 64 bits so that it cannot overflow before ClampFrame sees it.
    return ClampFrame(int64_t(docFrame) + TotalTimingOffset());
}

int32_t VornLayer::DocFrameOf(int32_t layerFrame) const
{
    return ClampFrame(int64_t(layerFrame) - TotalTimingOffset());
}

int32_t VornLayer::TotalTimingOffset() const
{
    if (!fCurrentPose.IsEmpty())
        return 0;
    // Offsets add up along the tree: 10 here, -4 on the parent and 2 above it give 8. The sum is
    // clamped once at the end, so a deep tree cannot overflow on the way.
    int64_t total = fTimingOffset;
    for (const GroupLayer* ancestor = fParent; ancestor; ancestor = ancestor->fParent)
        total += ancestor->fTimingOffset;
    return ClampFrame(total);
}

void VornLayer::SetAnimatedLayerEffects(bool on)
{
    fAnimatedLayerEffects = on;
    if (!on)
        BakeEffectChannels();
}

void VornLayer::BakeEffectChannels()
{
    // The noise channels and the visibility keep their keys.
    const int32_t f = fCurFrame;
    Bake(fBlur, f);
    Bake(fAlpha, f);
    Bake(fAmbientOcclusion, f);
    Bake(fLayerShadow, f);
    Bake(fShadowAngle, f);
    Bake(fShadowOffset, f);
    Bake(fShadowBlur, f);
    Bake(fShadowExpansion, f);
    Bake(fShadowColor, f);
    Bake(fLayerShading, f);
    Bake(fShadingAngle, f);
    Bake(fShadingOffset, f);
    Bake(fShadingBlur, f);
    Bake(fShadingContraction, f);
    Bake(fShadingColor, f);
    Bake(fMotionBlur, f);
    Bake(fMotionBlurFrames, f);
    Bake(fMotionBlurSkip, f);
    Bake(fMotionBlurAlphaStart, f);
    Bake(fMotionBlurAlphaEnd, f);
    Bake(fMotionBlurRadius, f);
}

bool VornLayer::SetHsvImage(const char* path)
{
    fHsvImage = path ? path : "";
    // The cache goes even when the path is unchanged, so setting the same path again picks up an
    // edited image.
    fHsvImageCache.Free();
    return true;
}

void VornLayer::ShowConstructionCurves(bool on)
{
    if (on)
        fQualityFlags |= QUALITY_EDIT_OVERLAYS;
    else
        fQualityFlags &= ~QUALITY_EDIT_OVERLAYS;
}

// The view's bit decides first: with it off nothing is shown. After that the layer's own bit is
// enough, and a selected layer shows its overlays even with that bit cleared.
bool VornLayer::ShowsEditOverlays()
{
    const int32_t view = ViewQualityFlags();
    if (!(view & QUALITY_EDIT_OVERLAYS))
        return false;
    if (fQualityFlags & QUALITY_EDIT_OVERLAYS)
        return true;
    if (!fDoc)
        return false;
    if (fDoc->fSelLayer == this)
        return true;
    // With neither fills nor outlines shown the current group's overlays extend to its
    // sub-layers.
    return !(view & (4 | 8)) && fParent && fDoc->fSelLayer == fParent;
}

bool VornLayer::SetLayerScript(const char* path)
{
    fLayerScript = path ? path : "";
    // fScriptSerial is kept, so a script loaded afresh is bound under the same global name as
    // before.
    fLayerScriptLoaded = false;
    fLayerScriptFunction = "";
    return true;
}

void VornLayer::RunLayerScript()
{
    LayerScriptHost* host = GetLayerScriptHost();
    if (fLayerScript.IsEmpty() || !host)
        return;
    // Until the document's scripts are allowed the layer draws as one without a script.
    if (!LayerScriptMayRun(this))
        return;
    // A script that sets the frame, duplicates a layer or reads a document would otherwise run
    // every layer's script again from inside its own, without end.
    if (RunningLayerScript()) {
        host->RefusedNested(this);
        return;
    }
    if (!host->MayRun(this))
        return;
    // A named object, so that it lasts until the function returns by whichever path; it covers the
    // loading of the file as well as the call.
    const LayerScriptRunning running(this);
    // Counted before the file is loaded, as loading runs script code too, and kept transforms must
    // not outlive it.
    gLayerScriptRuns.fetch_add(1, std::memory_order_relaxed);
    if (!fLayerScriptLoaded) {
        // Set before the attempt, so a file that fails to load is not tried again at every frame,
        // only after SetLayerScript.
        fLayerScriptLoaded = true;
        fLayerScriptFunction = "";
        if (host->DoFile(fLayerScript.CString()) == 0) {
            // The counter is raised before it is read, so serials start at 1 and 0 can mean none
            // given yet.
            if (fScriptSerial == 0)
                fScriptSerial = ++gNextScriptSerial;
            char name[32];
            std::snprintf(name, sizeof name, "LS_%" PRIu32, fScriptSerial);
            if (host->BindLayerScript(name) == 0)
                fLayerScriptFunction = name;
        }
    }
    if (fLayerScriptFunction.IsEmpty() || !fDoc)
        return;
    if (host->BeginFunctionCall(fLayerScriptFunction.CString()) != 0)
        return;
    // A failed call forgets the function while the script still counts as loaded, so the layer
    // runs no script until SetLayerScript is called again.
    if (!host->CallScript(fDoc, this))
        fLayerScriptFunction = "";
    host->CollectGarbageStep();
}

// Only the direct parent is asked: a layer in a plain group inside a bone layer gets null.
BoneParent* VornLayer::ParentBones() const
{
    if (!fParent)
        return nullptr;
    if (!fParent->IsBoneType())
        return nullptr;
    return fParent->fBoneParent;
}
