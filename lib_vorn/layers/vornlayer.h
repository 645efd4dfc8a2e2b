#pragma once

#include <cstdint>
#include <functional>
#include <new>
#include <vector>

#include "animbool.h"
#include "animcolor.h"
#include "animval.h"
#include "animvec3.h"
#include "channel_list.h"
#include "composite_modes.h"
#include "draw_modes.h"
#include "layer_kinds.h"
#include "masking_modes.h"
#include "qv_arraylist.h"
#include "qv_baseimage.h"
#include "qv_matrix.h"
#include "qv_path.h"
#include "qv_string.h"
#include "qv_vector.h"
#include "timing_offset.h"
#include "view_quality.h"

class BoneParent;
class GroupLayer;
class QV_IoStream;
class CanvasFrame;
class RenderSettings;
class VornDoc;
class XGraphics;
struct ChannelInfo;
struct QV_PixelBuffer;

// The fill flags (QV_Graphics::kFill*) a layer of the masking mode draws with; MM_CLEAR_ADD_MASK
// draws as MM_ADD_MASK.
int32_t MaskingFillFlags(int32_t maskingMode);
// MaskingFillFlags, after clearing graphics' mask for MM_CLEAR_ADD_MASK.
int32_t BeginMaskedFill(int32_t maskingMode, XGraphics* graphics);

// Bit of fQualityFlags (and of the view's quality flags): construction curves and editing
// overlays.
constexpr int32_t QUALITY_EDIT_OVERLAYS = kQualityOverlays;

// The base of every layer kind: name, type, flags, place in the layer tree, the layer's own
// frame and timing offset, origin and parent bone, the 34 keyframed layer channels, the action
// list and the layer script, and the virtual interface through which the document, the renderer,
// the panels and the scripts drive any layer.
//
// The operations are spread over files by concern, all in this folder: vornlayer.cpp (fields,
// accessors, frames, timing, effects baking, duration, layer script), vornlayer_channels.cpp
// (the channel table), vornlayer_transform.cpp (layer and full transforms),
// vornlayer_actions.cpp (actions and poses), vornlayer_record.cpp (the record keywords every
// layer kind shares) and vornlayer_render.cpp (the layer's own buffer, its effects and
// compositing).
class VornLayer {
public:
    VornLayer();
    virtual ~VornLayer();
    VornLayer(const VornLayer&) = delete;
    VornLayer& operator=(const VornLayer&) = delete;
    // Layers are a few kilobytes each, made by the thousand as a large document is read: they
    // share large pages (TakeDenseBlock) rather than take a heap page or two each.
    static void* operator new(size_t bytes);
    static void* operator new(size_t bytes, const std::nothrow_t&) noexcept;
    static void operator delete(void* layer) noexcept;
    static void operator delete(void* layer, const std::nothrow_t&) noexcept;

    // The virtual interface, in the order every kind overrides it.
    virtual int32_t LayerType();
    virtual bool ReadRecord(QV_IoStream* stream);
    // Each kind writes its own record; the base writes nothing.
    virtual void WriteRecord(QV_IoStream* stream);
    virtual void SetDocument(VornDoc* doc);
    // Brings the layer to a document frame: its own frame is that plus the total timing offset.
    virtual void SetCurFrame(int32_t frame);
    virtual bool ContainsLayer(VornLayer* layer);
    virtual void DeleteParentBone(int32_t deleted);
    // `frame` is the canvas frame being drawn in bands, or null (CanvasFrame).
    virtual void Draw(VornDoc* doc, XGraphics* graphics, QV_PixelBuffer* scratch, int32_t& drawMode,
        VornLayer* currentLayer, RenderSettings* settings, CanvasFrame* frame);
    virtual int32_t CountRenderItems();
    virtual void RenderItem(VornDoc* doc, XGraphics* graphics, QV_PixelBuffer* target,
        QV_PixelBuffer* scratch, int32_t item, RenderSettings* settings);
    // The raster pass of a final render (vornlayer_render.cpp): true when the items go into the
    // layer image and FinishRender must follow, false when they go straight into the output.
    virtual bool BeginRender(VornDoc* doc, XGraphics* graphics, QV_PixelBuffer* output, QV_PixelBuffer* scratch,
        QV_BaseImage* layerImage, RenderSettings* settings);
    // Applies the layer effects to the layer image.
    virtual void FinishRender(VornDoc* doc, XGraphics* graphics, QV_PixelBuffer* output, QV_BaseImage* layerImage,
        QV_PixelBuffer* scratch, RenderSettings* settings);
    // Fades a finished layer image (straight alpha) by the layer's opacity, once, where the
    // opacity belongs: in the layer's own image, except for a top-level layer written to a
    // layered file, whose image stays whole because its layer record carries the opacity; that
    // one's image takes it only on its way into the frame's merged image (intoMergedFrame).
    // Without layer effects no opacity is applied.
    void ApplyOpacity(QV_PixelBuffer& image, const RenderSettings* settings, bool intoMergedFrame);
    // Whether the SWF export may define the layer once.
    virtual bool IsFlatAndStatic();
    virtual int32_t AnimDuration();
    // Media length in frames for movie and sound layers; -1 for the others.
    virtual int32_t LayerDuration();
    virtual int32_t CountChannels();
    virtual void GetChannelInfo(int32_t row, ChannelInfo& info);
    // The document may be null: the camera rows then give null.
    virtual AnimChannel* GetChannel(int32_t row, int32_t sub, VornDoc* doc);
    // What GetChannel gives for every sub-channel of the row, in order, found in one walk of the
    // layer's contents where GetChannel looks each one up from the start: as many as the row's
    // fSubChannels. The vector layer's own rows are walked without GetChannelInfo, which clears
    // the Style panel's edited style when a shape is selected.
    virtual void GetRowChannels(int32_t row, VornDoc* doc, ChannelList& channels);
    // GetChannelInfo, then GetRowChannels: what a walk of every sub-channel the info counts with
    // GetChannel finds.
    void GetRowInfoAndChannels(int32_t row, VornDoc* doc, ChannelInfo& info, ChannelList& channels);
    // GetRowInfoAndChannels for every row from the first up to rows (CountChannels at most), in
    // order; the last row, "All Channels", is put together from the rows before it instead of
    // walking them all again, or comes without its channels (a copy of millions of pointers on a
    // large mesh) unless listAllChannels. With lists, row r is listed into (*lists)[r], lists a
    // caller keeps from walk to walk: a large mesh's rows then keep their room, where memory
    // handed out afresh costs more than the listing. The visit may change neither the info nor the
    // channels it is given.
    void WalkRows(int32_t rows, VornDoc* doc,
        const std::function<void(int32_t row, const ChannelInfo& info, const ChannelList& channels)>&
            visit,
        bool listAllChannels = true, std::vector<ChannelList>* lists = nullptr);

    // Brings the layer to the document's frame unless it is there already. Layers inside a
    // particle layer are left alone: the particles drive them.
    void UpdateToDocFrame(VornDoc* doc);
    // Re-evaluates the layer at the document frame it was last set to, after the frame before
    // it when alsoPrevious is set.
    void UpdateCurFrame(bool alsoPrevious);

    bool IsGroupType();
    bool IsBoneType();
    bool IsAudioType();

    const QV_String& Name() const { return fName; }
    // The name is kept whole: the record doubles a quote of its own.
    void SetName(const char* name);
    int32_t CurFrame() const { return fCurFrame; }

    // Offsets reach at most this far either way (timing_offset.h says why).
    static constexpr int32_t kMaxTimingOffset = kMaxLayerTimingOffset;
    int32_t TimingOffset() const { return fTimingOffset; }
    // Ignored while an action is edited; the layer stays at its document frame.
    void SetTimingOffset(int32_t offset);
    // The layer's and its ancestors' offsets; 0 while an action is edited.
    int32_t TotalTimingOffset() const;
    // Between document frames and the layer's own, kept within the frame range whatever
    // offsets a record holds.
    int32_t LayerFrameOf(int32_t docFrame) const;
    int32_t DocFrameOf(int32_t layerFrame) const;

    bool HasAnimatedLayerEffects() const { return fAnimatedLayerEffects; }
    // Switching off bakes every effect channel to its value at the layer's frame.
    void SetAnimatedLayerEffects(bool on);

    QV_Vector2 Origin() const { return fOrigin; }
    void SetOrigin(const QV_Vector2& origin) { fOrigin = origin; }
    int32_t LayerParentBone() const { return fLayerParentBone; }
    void SetLayerParentBone(int32_t bone) { fLayerParentBone = bone; }
    // Whether the layer's place holds its parent bone: -3 to -1 anywhere, a bone index only in a
    // bone layer with that bone. A layer moved out of its bone layer keeps the index (it follows
    // no bone there, and again its bone when moved back), but a record keeps it as following no
    // bone, as a document read keeps one its place does not hold.
    bool ParentBoneHeld() const;
    int32_t StoredParentBone() const { return ParentBoneHeld() ? fLayerParentBone : -1; }
    bool IsRenderOnly() const { return fRenderOnly; }
    void SetRenderOnly(bool on) { fRenderOnly = on; }
    bool IsEditOnly() const { return fEditOnly; }
    void SetEditOnly(bool on) { fEditOnly = on; }
    bool HasScaleCompensation() const { return fScaleCompensation; }
    void SetScaleCompensation(bool on) { fScaleCompensation = on; }
    bool DoesRotateToFollow() const { return fRotateToFollow; }
    void SetRotateToFollow(bool on) { fRotateToFollow = on; }
    bool DoesFaceCamera() const { return fFaceCamera; }
    void SetFaceCamera(bool on) { fFaceCamera = on; }
    int32_t MaskingMode() const { return fMaskingMode; }
    void SetMaskingMode(int32_t mode) { fMaskingMode = mode; }
    // The mode drawing follows: scripts store any number, and one that names no masking mode
    // acts as MM_MASKED.
    int32_t RenderMaskingMode() const
    {
        return fMaskingMode >= MM_MASKED && fMaskingMode <= MM_CLEAR_ADD_MASK ? fMaskingMode : MM_MASKED;
    }
    int32_t BlendingMode() const { return fBlendingMode; }
    void SetBlendingMode(int32_t mode) { fBlendingMode = mode; }
    bool IsImmuneToCamera() const { return fImmuneToCamera; }
    void SetImmuneToCamera(bool on) { fImmuneToCamera = on; }
    bool IsImmuneToDof() const { return fImmuneToDof; }
    void SetImmuneToDof(bool on) { fImmuneToDof = on; }
    bool SecondarySelection() const { return fSecondarySelection; }
    void SetSecondarySelection(bool on) { fSecondarySelection = on; }
    GroupLayer* Parent() const { return fParent; }

    const QV_Path& HsvImage() const { return fHsvImage; }
    // The next render loads the new image. True: any path is stored whole.
    bool SetHsvImage(const char* path);

    void ShowConstructionCurves(bool on);
    // Whether the editor view draws this layer's editing overlays.
    bool ShowsEditOverlays();

    // Stores the path; the script is run afresh at its next use. True: any path is stored whole.
    bool SetLayerScript(const char* path);
    void RunLayerScript();

    // The skeleton of a bone or switch parent, or null.
    BoneParent* ParentBones() const;

    // Actions (vornlayer_actions.cpp). Recursing operations repeat themselves on the sub-layers
    // of group-like layers.
    const QV_String& CurrentPose() const { return fCurrentPose; }
    bool HasPose(const char* name) const;
    // Null or empty: back to the main timeline.
    void ActivatePose(const char* name, bool add);
    void InsertPose(const char* name, int32_t frame, bool asReference);
    void RenamePose(const char* oldName, const char* newName);
    void DeletePose(const char* name);
    int32_t PoseDuration(const char* name);
    void BlendPoses(int32_t frame, int32_t count, const char* const* names, const float* weights);
    void ClearPoses();
    void ClearAnimation(bool recursive);
    void ResetAllChannels(bool recursive);

    // Transforms at a document frame (vornlayer_transform.cpp). The document may be null.
    void GetLayerTransform(int32_t frame, QV_Matrix& matrix, VornDoc* doc);
    void GetFullTransform(int32_t frame, QV_Matrix& matrix, VornDoc* doc);
    // While one is open on a layer, the layer keeps the full transforms it makes, so that each of
    // its sub-layers builds its own from its parent's instead of walking up the whole tree: deep
    // trees settle at a frame in linear time. Open only where nothing changes the layer's place
    // or its ancestors' (its sub-layers settling at a frame, a depth sort); what was kept goes
    // when the outermost scope closes or any layer script runs.
    class FullTransformScope {
    public:
        explicit FullTransformScope(VornLayer* layer);
        ~FullTransformScope();
        FullTransformScope(const FullTransformScope&) = delete;
        FullTransformScope& operator=(const FullTransformScope&) = delete;

    private:
        VornLayer* fLayer;
    };
    void GetParentTransform(int32_t frame, QV_Matrix& matrix, VornDoc* doc);
    void GetParentBoneTransform(int32_t frame, QV_Matrix& matrix, VornDoc* doc);

    // The common part of every layer record (vornlayer_record.cpp).
    static void WriteGenericValues(QV_IoStream* stream, VornLayer* layer);
    static bool ReadGenericKeyword(VornLayer* layer, QV_IoStream* stream, const char* keyword);
    // Puts back to their defaults the common values a record leaves out while they hold them
    // (actions, HSV image, layer script), so that a record read over a live layer (undo, redo)
    // also drops those set since it was written. Every reader calls it before its first word.
    static void ResetGenericValues(VornLayer* layer);

    // The scale a shadow's or a shading's noise channel starts with.
    static constexpr float kDefaultNoiseScale = 64;
    // The 34 layer channels in declaration order; answers their count.
    static constexpr int32_t kLayerChannelCount = 34;
    int32_t LayerChannels(AnimChannel** channels);

    AnimVec3 fTranslation;
    AnimVec3 fScale;
    AnimVal fRotationX;
    AnimVal fRotationY;
    AnimVal fRotationZ;
    AnimBool fFlipH;
    AnimBool fFlipV;
    AnimVec3 fShear;
    AnimBool fVisibility;
    AnimVal fBlur;
    AnimVal fAlpha;
    AnimVal fAmbientOcclusion;
    AnimBool fLayerShadow;
    AnimVal fShadowAngle;
    AnimVal fShadowOffset;
    AnimVal fShadowBlur;
    AnimVal fShadowExpansion;
    AnimColor fShadowColor;
    AnimVal fShadowNoiseAmp;
    AnimVal fShadowNoiseScale;
    AnimBool fLayerShading;
    AnimVal fShadingAngle;
    AnimVal fShadingOffset;
    AnimVal fShadingBlur;
    AnimVal fShadingContraction;
    AnimColor fShadingColor;
    AnimVal fShadingNoiseAmp;
    AnimVal fShadingNoiseScale;
    AnimBool fMotionBlur;
    AnimVal fMotionBlurFrames;
    AnimVal fMotionBlurSkip;
    AnimVal fMotionBlurAlphaStart;
    AnimVal fMotionBlurAlphaEnd;
    AnimVal fMotionBlurRadius;
    // Placement a particle layer gives its template layers, between the layer's own transform
    // and its parents'.
    QV_Matrix fParticleMatrix;
    // The action being edited; empty for the main timeline.
    QV_String fCurrentPose;
    // Owned QV_String action names, in creation order.
    QV_ArrayList fPoses;
    QV_String fName;
    int32_t fQualityFlags;
    bool fAnimatedLayerEffects;
    QV_Vector2 fOrigin;
    // -2 the whole skeleton at the origin, -1 none, 0 or more one bone; -3 (image and 3D
    // layers) warps point by point and counts as none here.
    int32_t fLayerParentBone;
    bool fVisible;
    bool fRenderOnly;
    bool fEditOnly;
    bool fScaleCompensation;
    bool fRotateToFollow;
    bool fFaceCamera;
    int32_t fMaskingMode;
    int32_t fBlendingMode;
    bool fImmuneToCamera;
    bool fImmuneToDof;
    QV_Path fHsvImage;
    int32_t fTimingOffset;
    QV_Path fLayerScript;
    bool fLayerScriptLoaded;
    QV_String fLayerScriptFunction;
    VornDoc* fDoc;
    bool fSecondarySelection;
    int32_t fCurFrame;
    GroupLayer* fParent;
    bool fInMotionBlurPass;
    QV_BaseImage fHsvImageCache;
    // The number behind fLayerScriptFunction: given once from a counter and kept for the
    // layer's life (0 until the script first loads).
    uint32_t fScriptSerial;
    // Tells this layer from every other the program made, also one made later at the same
    // address: the undo history finds sub-layers again by it.
    const uint64_t fSerial;

protected:
    // The base rows of the channel table; kinds hand their rows past their own to these.
    static constexpr int32_t kBaseChannelRows = 20;
    // While WalkRows runs, the walk under way (a number no earlier walk had), else 0: nothing
    // changes the layer during a walk, so what its rows count of it may be counted once per walk.
    uint32_t RowWalk() const { return fRowWalkDepth > 0 ? fRowWalk : 0; }

private:
    // A full transform made while a FullTransformScope was open.
    struct KeptTransform {
        int32_t frame = 0;
        const VornDoc* doc = nullptr;
        uint64_t scriptRuns = 0;
        bool used = false;
        QV_Matrix matrix;
    };

    void BakeEffectChannels();
    // The layer transform; a face-camera layer turns by its parent's full transform without the
    // document, which callers that have it pass in.
    void ComposeLayerTransform(int32_t frame, QV_Matrix& m, VornDoc* doc, const QV_Matrix* parentFullNoDoc);
    // The parent-bone step of the layer transform, for the layer translation t.
    void MultiplyParentBone(const QV_Vector3& t, QV_Matrix& m);
    bool FindKept(int32_t frame, const VornDoc* doc, QV_Matrix& m) const;
    void Keep(int32_t frame, const VornDoc* doc, const QV_Matrix& m);

    // Both frames a particle step asks for fit.
    KeptTransform fKept[2];
    int32_t fKeptNext = 0;
    int32_t fKeepScopes = 0;
    // Opened for the time a walk of every row runs (RowWalk).
    class RowWalkScope;
    uint32_t fRowWalk = 0;
    int32_t fRowWalkDepth = 0;
};

// How many layer script calls began in this run: a script may move any layer, so what was
// worked out about places before one ran is made again.
uint64_t LayerScriptRuns();

// How many layer transforms were made in this run: what a frame change or a depth sort costs,
// for the tests that keep deep trees from growing quadratic again.
uint64_t LayerTransformsMade();
