/*
 * Builds and frees a vector layer, brings its mesh to a given frame and keeps its bone bindings
 * valid. SetCurFrame drives the frame update: the base layer first, then curvatures, points, shape
 * styles and effects, and the layer script last. Points are first reset to their animated
 * positions and then moved by the parent skeleton, unless one bone carries the whole layer.
 * Curves, points and shapes go through in ranges, so the work on one object must not touch
 * another.
 */
#include "meshlayer.h"

#include "bone_parent.h"
#include "each_range.h"
#include "m_curve.h"
#include "m_point.h"
#include "m_shape.h"
#include "model_prefs.h"
#include "swf.h"

// The noise defaults are fractions of the document height: at a height of 810 they give an
// amplitude of 10 and a scale of 80.
MeshLayer::MeshLayer()
    : fEditorFillMode(4)
    , fStaticState(-1)
    , fNoisyShapes(false)
    , fNoisyLines(false)
    , fAnimatedNoise(false)
    , fExtraSketchy(true)
    , fNoiseAmp(1.0f / 81)
    , fNoiseScale(8.0f / 81)
    , fExtraLines(5)
    , fGapFilling(ModelPrefBool("GapFilling", false))
    , fExcludeLinesFromMask(false)
    , fSWFPenPlaced(false)
    , fSWFClip(nullptr)
{
    // A new vector layer follows a parent skeleton through its points, not as a whole.
    fLayerParentBone = -1;
    if (!ModelPrefBool("ConstructionCurves", false))
        fQualityFlags &= ~QUALITY_EDIT_OVERLAYS;
}

MeshLayer::~MeshLayer()
{
    destroySWFMovieClip(fSWFClip);
    // The lists hold untyped pointers, so each item is cast back to its own type before it is
    // destroyed.
    for (int32_t i = 0; i < fSWFShapes.fCount; i++)
        destroySWFShape(static_cast<SwfShape*>(fSWFShapes.fItems[i]));
    for (int32_t i = 0; i < fSWFFills.fCount; i++)
        destroySWFFill(static_cast<SwfFill*>(fSWFFills.fItems[i]));
}

bool MeshLayer::SetFillTexture(const char* path)
{
    // A null path is stored as an empty one.
    fFillTexture = path ? path : "";
    fFillTextureImage.Free();
    return true;
}

bool MeshLayer::SetLineTexture(const char* path)
{
    fLineTexture = path ? path : "";
    fLineTextureImage.Free();
    return true;
}

int32_t MeshLayer::LayerType()
{
    return LT_VECTOR;
}

void MeshLayer::SetCurFrame(int32_t frame)
{
    VornLayer::SetCurFrame(frame);
    // Read after the base call, which sets it. Channels take this layer frame, while the bone step
    // also needs the document frame.
    const int32_t f = fCurFrame;
    // Each object's channels are worked out from their own keys: a large mesh's share out.
    ForEachRangeOrHere(fMesh.fNumCurves, kObjectsPerRun, [this, f](int32_t first, int32_t end) {
        for (int32_t c = first; c < end; c++) {
            M_Curve* curve = fMesh.fCurves[c];
            // Indexing fCurvature makes a channel the curve still lacks, so a curve must stay
            // within a single range.
            for (int32_t i = 0; i < curve->fNumPoints; i++)
                curve->fCurvature[i]->SetCurFrame(f);
        }
    });
    BindPointsToBones(frame, f);
    ForEachRangeOrHere(fMesh.fNumShapes, kObjectsPerRun, [this, f](int32_t first, int32_t end) {
        for (int32_t s = first; s < end; s++) {
            M_Shape* shape = fMesh.fShapes[s];
            shape->fMyStyle.fFillCol.SetCurFrame(f);
            shape->fMyStyle.fLineCol.SetCurFrame(f);
            shape->fEffectScale.SetCurFrame(f);
            shape->fEffectRotation.SetCurFrame(f);
            shape->fEffectOffset.SetCurFrame(f);
        }
    });
    RunLayerScript();
}

void MeshLayer::BindPointsToBones(int32_t docFrame, int32_t layerFrame)
{
    ForEachRangeOrHere(fMesh.fNumPoints, kObjectsPerRun, [this, layerFrame](int32_t first, int32_t end) {
        for (int32_t i = first; i < end; i++) {
            M_Point* point = fMesh.fPoints[i];
            point->fAnimPos.SetCurFrame(layerFrame);
            // Starting again from the animated value keeps the bone movement from piling up from
            // one frame to the next.
            point->fPos = point->fAnimPos.value;
            point->fWidth.SetCurFrame(layerFrame);
        }
    });
    // Document frame 0 shows the skeleton's rest pose: points stay where they are animated.
    // A layer carried by one bone as a whole moves through its transform instead.
    BoneParent* bones = fLayerParentBone == -1 ? ParentBones() : nullptr;
    if (docFrame == 0 || !bones)
        return;
    // Points live in layer space, bones in the parent's.
    QV_Matrix toParent;
    GetLayerTransform(docFrame, toParent, nullptr);
    QV_Matrix toLayer = toParent;
    toLayer.Invert();
    for (int32_t i = 0; i < fMesh.fNumPoints; i++) {
        M_Point* point = fMesh.fPoints[i];
        // A bone number out of range, or a bone without a matrix, leaves the point at its animated
        // place, as the two layer transforms cancel out.
        if (point->fParent >= 0) {
            QV_Vector2 p = point->fPos;
            toParent.Transform(p);
            QV_Matrix bone;
            if (point->fParent < bones->CountBones() && bones->BonePointMatrix(point->fParent, bone))
                bone.Transform(p);
            toLayer.Transform(p);
            point->fPos = p;
        } else if (point->fParent == kPointFollowsAllBones) {
            // The frame 0 position picks the skeleton's local frame, which then moves the current
            // position, so animating the point does not change which part of the skeleton it
            // follows.
            QV_Vector2 rest = point->fAnimPos.GetValue(0);
            toParent.Transform(rest);
            QV_Vector2 p = point->fPos;
            toParent.Transform(p);
            QV_Matrix frame;
            bones->LocalFrameAt(rest, frame);
            frame.Transform(p);
            toLayer.Transform(p);
            point->fPos = p;
        }
    }
}

void MeshLayer::DeleteParentBone(int32_t deleted)
{
    BoneParent* bones = ParentBones();
    if (!bones)
        return;
    // Negative values are binding modes, not bone numbers, and must not be remapped.
    if (fLayerParentBone >= 0)
        fLayerParentBone = bones->RemapBoneID(fLayerParentBone, deleted);
    for (int32_t i = 0; i < fMesh.fNumPoints; i++) {
        M_Point* point = fMesh.fPoints[i];
        if (point->fParent >= 0)
            point->fParent = bones->RemapBoneID(point->fParent, deleted);
    }
}
