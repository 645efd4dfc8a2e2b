// The vector layer's SWF export: every shape becomes SWF shapes with a solid or gradient fill
// and a line; variable line widths become filled bands. A flat and static layer is defined once
// as a clip and then only placed.

#include <cmath>

#include "meshlayer.h"
#include "blend_tables.h"
#include "swf.h"
#include "swf_opacity.h"
#include "swf_placement.h"
#include "vorndoc.h"
#include "xgraphics.h"

void MeshLayer::ExportSWF(VornDoc* doc, XGraphics* graphics, RenderSettings* settings)
{
    if (!doc || !graphics)
        return;
    const float documentHeight = static_cast<float>(doc->Height());
    // Output pixels per document pixel, times the zoom or the current scale: at a scale of 1, a
    // 540 pixel output of a 1080 pixel document gives 0.5.
    const float lineScale = (fScaleCompensation ? graphics->CurrentScale(false, 0, 0) : graphics->fZoom)
        * static_cast<float>(graphics->Height()) / documentHeight;
    // The clip made below outlives this call, so later frames end here with a placement and write
    // no shapes again.
    if (fSWFClip) {
        PlaceSWFClip(graphics);
        return;
    }
    QV_Vector2 q;
    if (IsFlatAndStatic()) {
        fSWFClip = newSWFMovieClip();
        SWFMovieClip_setNumberOfFrames(fSWFClip, 1);
        fSWFMatrix = graphics->CurrentTransform();
        // The clip's shapes are written relative to the projected origin, which lets PlaceSWFClip
        // position the clip by the origin alone.
        q = SwfTransformed(fSWFMatrix, fOrigin);
    }
    QV_Matrix full;
    GetFullTransform(doc->CurFrame(), full, doc);
    QV_Vector3 o{ fOrigin.x, fOrigin.y, 0 }, ox{ fOrigin.x + 1, fOrigin.y, 0 }, oy{ fOrigin.x, fOrigin.y + 1, 0 };
    full.TransformAffine(o);
    full.TransformAffine(ox);
    full.TransformAffine(oy);
    const QV_Vector3 a = ox - o, b = oy - o;
    // The cross product of the two transformed unit axes: (1,0) and (0,1) give 1, while an x axis
    // flipped to (-1,0) gives -1.
    const bool mirrored = a.x * b.y - a.y * b.x < 0;

    // Must come before the loop, since ExportSWFShape reads BlendMulTable to apply the layer's
    // opacity.
    BuildBlendTables();
    for (int32_t i = 0; i < fMesh.GetNumShapes(); i++)
        ExportSWFShape(i, doc, graphics, settings, q, lineScale, mirrored);
    if (fSWFClip) {
        SWFMovieClip_labelFrame(fSWFClip, fName.CString());
        SWFMovieClip_nextFrame(fSWFClip);
        PlaceSWFClip(graphics);
    }
}

// Compares the transform the clip was defined under with the current one by sending the origin and
// a unit step along each axis through both. The ratio of the step lengths becomes the scale, the
// difference of the x step angles the rotation, and the current origin the position. In the
// defining frame both agree, which gives scale 1 and rotation 0.
void MeshLayer::PlaceSWFClip(XGraphics* graphics)
{
    const QV_Matrix& s = fSWFMatrix;
    const QV_Matrix m = graphics->CurrentTransform();
    const QV_Vector2 ox{ fOrigin.x + 1, fOrigin.y }, oy{ fOrigin.x, fOrigin.y + 1 };
    const QV_Vector2 oS = SwfTransformed(s, fOrigin), oM = SwfTransformed(m, fOrigin);
    const QV_Vector2 aS = SwfTransformed(s, ox) - oS, bS = SwfTransformed(s, oy) - oS;
    const QV_Vector2 aM = SwfTransformed(m, ox) - oM, bM = SwfTransformed(m, oy) - oM;
    const float crossS = bS.y * aS.x - bS.x * aS.y;
    const float crossM = bM.y * aM.x - bM.x * aM.y;
    float thetaS = std::atan2(-aS.y, aS.x);
    const float thetaM = std::atan2(-aM.y, aM.x);
    float sign = 1;
    // Opposite signs mean the layer has been mirrored since the clip was defined. The x scale
    // turns negative and the old angle is taken from the reversed x step, so a pure flip of x from
    // (1,0) to (-1,0) yields scale -1 and no rotation.
    if (crossM * crossS < 0) {
        sign = -1;
        thetaS = std::atan2(-aS.y, -aS.x);
    }
    SwfDisplayItem* item = SWFMovie_add(graphics->fSWFTarget, fSWFClip);
    const float lengthS = aS.Mag(), heightS = bS.Mag();
    // A step that had no length when the clip was defined gives scale 0 instead of a division by
    // zero.
    SWFDisplayItem_scaleTo(item, lengthS > 0 ? sign * aM.Mag() / lengthS : 0, heightS > 0 ? bM.Mag() / heightS : 0);
    SWFDisplayItem_rotateTo(item, (thetaM - thetaS) * 180 / kSwfPi);
    SWFDisplayItem_moveTo(item, oM.x, oM.y);
    // Opacity is applied here because ExportSWFShape leaves it out of the colours of a clip's
    // shapes.
    SWFDisplayItem_setColorMult(item, 1, 1, 1, SwfOpacity(*this));
    if (item)
        graphics->fSWFItems.Append(item);
}
