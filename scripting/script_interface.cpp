/*
 * Builds the context a script callback receives and answers its questions about the current layer.
 * The constructor reads the frame, the selected layer and the grid settings once, and later calls
 * work from those fields. Mesh and Skeleton turn fLayer into its geometry, or into null for
 * another kind of layer, and the counting methods go through them, so a layer of the wrong kind
 * counts as 0.
 */
#include "script_interface.h"

#include <algorithm>
#include <cmath>

#include "grouplayer.h"
#include "m_bone.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_skeleton.h"
#include "app_folders.h"
#include "meshlayer.h"
#include "model_prefs.h"
#include "qv_noise.h"
#include "qv_file_lister.h"
#include "qv_vector.h"
#include "script_grid.h"
#include "skeleton_bones.h"
#include "vorndoc.h"
#include "vornlayer.h"

namespace {

// A cached count: made once per record unless the caller asks again.
template <typename Count> int32_t Cached(int32_t& field, bool recount, Count count)
{
    // Resetting the field sends a recount down the same path as a first count. Since 0 is a valid
    // cached result, an empty mesh is counted once and not on every call.
    if (recount)
        field = -1;
    if (field < 0)
        field = count();
    return field;
}

} // namespace

ScriptInterface::ScriptInterface(VornDoc* doc, VornView* view)
    : fFrame(0)
    , fLayerFrame(0)
    , fDoc(doc)
    , fLayer(nullptr)
    , fView(view)
    , fGridOn(false)
    , fGridSize(0)
    , fPointCount(-1)
    , fSelPointCount(-1)
    , fCurveCount(-1)
    , fEdgeCount(-1)
    , fSelEdgeCount(-1)
    , fShapeCount(-1)
    , fSelShapeCount(-1)
    , fBoneCount(-1)
    , fSelBoneCount(-1)
    , fFileListing(nullptr)
{
    fAudioLayers.SetCapacity(4);
    if (doc) {
        fFrame = doc->CurFrame();
        fLayerFrame = fFrame;
        fLayer = doc->GetSelectedLayer();
        // With the document at frame 10 and a total timing offset of 5, fLayerFrame becomes 15.
        // Without a selected layer it stays equal to fFrame.
        if (fLayer)
            fLayerFrame += fLayer->TotalTimingOffset();
    }
    ScriptGridSource& grid = GetScriptGridSource();
    // Scripts see the grid as on only while it is both snapping and visible, so the plain source,
    // whose grid is hidden, gives false.
    fGridOn = grid.GridSnapping() && grid.GridShown();
    // A document one pixel high would divide by zero.
    const int32_t halfHeight = std::max<int32_t>(1, (doc ? doc->Height() : 0) / 2);
    // Pixels become units of half the document height: a spacing of 20 in a document 480 high
    // gives 20 / 240, about 0.083. Without a document the divisor is 1 and the size is 20.
    fGridSize = float(grid.GridSpacing()) / float(halfHeight);
}

ScriptInterface::~ScriptInterface()
{
    // The record owns a listing that was not read to its end; with none in progress the pointer is
    // null and the delete does nothing.
    delete fFileListing;
}

void DeleteScriptInterface(ScriptInterface* record)
{
    delete record;
}

M_Mesh* ScriptInterface::Mesh() const
{
    if (!fLayer || fLayer->LayerType() != LT_VECTOR)
        return nullptr;
    // The cast is checked although the type number matched, so a layer of another class gives null
    // instead of a wrong pointer.
    auto* layer = dynamic_cast<MeshLayer*>(fLayer);
    return layer ? layer->Mesh() : nullptr;
}

M_Skeleton* ScriptInterface::Skeleton() const
{
    if (!fLayer)
        return nullptr;
    if (!fLayer->IsBoneType())
        return nullptr;
    auto* group = dynamic_cast<GroupLayer*>(fLayer);
    // The skeleton is reached through the group's fBoneParent, and each step may fail: no group,
    // no SkeletonBones behind the pointer, or no skeleton in it all end in null.
    auto* bones = group ? dynamic_cast<SkeletonBones*>(group->fBoneParent) : nullptr;
    return bones ? bones->fSkeleton : nullptr;
}

bool ScriptInterface::DisableDrawingTools() const
{
    return ModelPrefBool("DisableDrawingToolsNonZero", true) && fFrame != 0;
}

QV_Vector3 ScriptInterface::NoiseVector(const QV_Vector3& v, float amplitude, float frequency) const
{
    QV_Vector3 noise;
    noise.x = Noise3D(v.x, v.y, v.z, amplitude, frequency);
    // The shifted sample points keep the components apart; with one shared point x, y and z would
    // be equal and the noise would move along a single diagonal. For v = (1, 2, 3) y is sampled at
    // (17, 2, 3) and z at (17, 2, 19).
    noise.y = Noise3D(v.x + 16, v.y, v.z, amplitude, frequency);
    noise.z = Noise3D(v.x + 16, v.y, v.z + 16, amplitude, frequency);
    return noise;
}

const char* ScriptInterface::AppDir() const
{
    // Static so that the characters outlive the return. All records share this one string, so a
    // call on another record replaces the text too.
    static QV_String folder;
    folder = AppFolder();
    return folder.CString();
}

void ScriptInterface::SnapToGrid(QV_Vector2* point) const
{
    // A zero spacing has no grid to snap to; dividing by it would make the point NaN.
    if (!point || fGridSize == 0)
        return;
    // With a grid size of 0.25, a coordinate of 0.3 is 1.2 steps and snaps to 0.25; 0.375 is
    // exactly 1.5 steps and goes to 0.5.
    point->x = fGridSize * std::round(point->x / fGridSize);
    point->y = fGridSize * std::round(point->y / fGridSize);
}

int32_t ScriptInterface::CountPoints()
{
    return Cached(fPointCount, false, [this] {
        M_Mesh* mesh = Mesh();
        return mesh ? mesh->GetNumPoints() : 0;
    });
}

int32_t ScriptInterface::CountSelectedPoints(bool recount)
{
    return Cached(fSelPointCount, recount, [this] {
        M_Mesh* mesh = Mesh();
        int32_t n = 0;
        // A null mesh stops the loop before its first pass and leaves 0; a null point is passed
        // over.
        for (int32_t i = 0; mesh && i < mesh->GetNumPoints(); i++)
            n += mesh->GetPoint(i) && mesh->GetPoint(i)->fSelected ? 1 : 0;
        return n;
    });
}

int32_t ScriptInterface::CountCurves()
{
    return Cached(fCurveCount, false, [this] {
        M_Mesh* mesh = Mesh();
        return mesh ? mesh->GetNumCurves() : 0;
    });
}

int32_t ScriptInterface::CountEdges()
{
    return Cached(fEdgeCount, false, [this] {
        M_Mesh* mesh = Mesh();
        int32_t n = 0;
        // An edge is one segment of a curve, so an edge count is the sum of the segments over the
        // curves.
        for (int32_t i = 0; mesh && i < mesh->GetNumCurves(); i++)
            n += mesh->GetCurve(i)->GetNumSegments();
        return n;
    });
}

int32_t ScriptInterface::CountSelectedEdges(bool recount)
{
    return Cached(fSelEdgeCount, recount, [this] {
        M_Mesh* mesh = Mesh();
        int32_t n = 0;
        for (int32_t i = 0; mesh && i < mesh->GetNumCurves(); i++) {
            M_Curve* curve = mesh->GetCurve(i);
            const int32_t points = curve->GetNumPoints();
            for (int32_t j = 0; j < curve->GetNumSegments(); j++) {
                M_Point* a = curve->GetPoint(j);
                // The modulo closes the loop: with 4 points and 4 segments, segment 3 runs from
                // point 3 back to point 0. An edge counts as selected only when both of its end
                // points are.
                M_Point* b = curve->GetPoint((j + 1) % points);
                if (a && b && a->fSelected && b->fSelected)
                    n++;
            }
        }
        return n;
    });
}

int32_t ScriptInterface::CountShapes()
{
    return Cached(fShapeCount, false, [this] {
        M_Mesh* mesh = Mesh();
        return mesh ? mesh->GetNumShapes() : 0;
    });
}

int32_t ScriptInterface::CountSelectedShapes(bool recount)
{
    return Cached(fSelShapeCount, recount, [this] {
        M_Mesh* mesh = Mesh();
        int32_t n = 0;
        for (int32_t i = 0; mesh && i < mesh->GetNumShapes(); i++)
            n += mesh->GetShape(i) && mesh->GetShape(i)->fSelected ? 1 : 0;
        return n;
    });
}

int32_t ScriptInterface::CountBones()
{
    return Cached(fBoneCount, false, [this] {
        M_Skeleton* skeleton = Skeleton();
        return skeleton ? skeleton->GetNumBones() : 0;
    });
}

int32_t ScriptInterface::CountSelectedBones(bool recount)
{
    return Cached(fSelBoneCount, recount, [this] {
        M_Skeleton* skeleton = Skeleton();
        int32_t n = 0;
        for (int32_t i = 0; skeleton && i < skeleton->GetNumBones(); i++) {
            M_Bone* bone = skeleton->GetBone(i);
            n += bone && bone->fSelected ? 1 : 0;
        }
        return n;
    });
}
