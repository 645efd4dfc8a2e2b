/*
 * Moves a vector layer's bound points to where the parent's bones put them for a single draw, then
 * undoes it. The begin call copies each point's fPos to fTempPos before changing it, and the end
 * call copies fTempPos back for the whole mesh, so the end call belongs only after a begin that
 * returned true.
 */
#include "bone_tool_preview.h"

#include "bone_parent.h"
#include "m_point.h"
#include "meshlayer.h"
#include "tool_drawing.h"
#include "vorndoc.h"

bool BeginBoneToolPreview(MeshLayer& layer, VornDoc* doc)
{
    if (!doc || doc->CurFrame() != 0 || layer.fLayerParentBone != -1 || !BoneToolCurrent(doc))
        return false;
    BoneParent* bones = layer.ParentBones();
    if (!bones)
        return false;
    // Points live in layer space, bones in the parent's.
    QV_Matrix toParent;
    layer.GetLayerTransform(layer.CurFrame() - layer.TotalTimingOffset(), toParent, doc);
    QV_Matrix toLayer = toParent;
    toLayer.Invert();
    M_Mesh& mesh = layer.fMesh;
    for (int32_t i = 0; i < mesh.fNumPoints; i++) {
        M_Point* point = mesh.fPoints[i];
        point->fTempPos = point->fPos;
        // Any other negative parent means an unbound point. It was still saved above, because the
        // restore does not skip it.
        if (point->fParent < 0 && point->fParent != kPointFollowsAllBones)
            continue;
        QV_Vector2 p = point->fPos;
        toParent.Transform(p);
        if (point->fParent >= 0) {
            QV_Matrix bone;
            if (point->fParent < bones->CountBones() && bones->BonePointMatrix(point->fParent, bone))
                bone.Transform(p);
        } else {
            bones->TransformPoint(p);
        }
        toLayer.Transform(p);
        point->fPos = p;
    }
    return true;
}

void EndBoneToolPreview(MeshLayer& layer)
{
    M_Mesh& mesh = layer.fMesh;
    for (int32_t i = 0; i < mesh.fNumPoints; i++)
        mesh.fPoints[i]->fPos = mesh.fPoints[i]->fTempPos;
}
