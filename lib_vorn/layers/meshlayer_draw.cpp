// The editor view's drawing of a vector layer: the shapes in the editor's manner, then the thin
// curve outlines, the point markers and the origin marker. The shapes themselves are drawn in
// meshlayer_draw_shape.cpp; the colours come from meshlayer_draw_colors.h.

#include <cmath>

#include "bone_tool_preview.h"
#include "canvas_frame.h"
#include "grouplayer.h"
#include "m_curve.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "meshlayer_draw_colors.h"
#include "model_prefs.h"
#include "pushed_transform.h"
#include "shape_band_cull.h"
#include "shape_band_skip.h"
#include "swf_losses.h"
#include "view_quality.h"
#include "vorndoc.h"
#include "xgraphics.h"

namespace {

// The masking mode the preview follows: a group without a mask leaves its sub-layers to the
// group's own place in the mask above it.
int32_t PreviewMaskingMode(const MeshLayer& layer)
{
    // Only the direct parent is looked at; with any other group mask setting, or no parent, the
    // layer's own mode applies.
    const GroupLayer* parent = layer.Parent();
    if (parent && parent->fGroupMask == GROUP_MASK_NONE)
        return parent->RenderMaskingMode();
    return layer.RenderMaskingMode();
}

} // namespace

// Sets up the frame, preview deformation, script and transform, then draws shapes by mode and
// overlays on top. The transform, the preview and the smoothing setting are all undone at the end,
// so a new early return must come before the preview begins or undo them itself.
void MeshLayer::Draw(VornDoc* doc, XGraphics* graphics, QV_PixelBuffer* scratch, int32_t& drawMode,
    VornLayer* currentLayer, RenderSettings* settings, CanvasFrame* frame)
{
    if (!graphics)
        return;
    UpdateToDocFrame(doc);
    const bool savedSmoothing = graphics->fSmoothing;
    const int32_t mode = drawMode;
    const bool isCurrent = currentLayer == this;
    // In this mode only the current layer draws.
    if (mode == DRAW_ONION_CURRENT && !isCurrent) {
        graphics->SetSmoothing(savedSmoothing);
        return;
    }
    // The result is kept because EndBoneToolPreview must run only if a preview was begun, and only
    // after all drawing that uses the deformed points.
    const bool deformed = BeginBoneToolPreview(*this, doc);
    RunLayerScript();

    PushedTransform layerTransform(graphics);
    QV_Matrix transform;
    // The layer's timing offset is taken off the frame: at frame 30 with an offset of 10, the
    // transform is that of frame 20.
    GetLayerTransform(fCurFrame - TotalTimingOffset(), transform, doc);
    graphics->ApplyMatrix(transform);

    // Recording the shapes for the bands draws nothing else.
    const bool recording = frame && frame->Recording();
    const MeshFrame* measures = frame ? frame->Of(*this) : nullptr;
    switch (mode) {
    case DRAW_QUICK_PREVIEW:
        DrawShapes(doc, graphics, scratch, mode, settings, frame);
        break;
    case DRAW_SWF:
        if (!recording) {
            SaySwfLosses(*this, doc, graphics);
            ExportSWF(doc, graphics, settings);
        }
        break;
    // No shapes are drawn in these modes; the layer shows through its curve outlines and markers
    // below.
    case DRAW_EDIT:
    case DRAW_ONION:
        break;
    default:
        DrawShapes(doc, graphics, scratch, mode, settings, frame);
        if (isCurrent && !recording) {
            // The first selected shape is drawn a second time, as a highlight over the finished
            // shapes; the break leaves further selected shapes without one.
            for (int32_t i = 0; i < fMesh.fNumShapes; i++) {
                if (fMesh.fShapes[i]->fSelected) {
                    DrawShape(i, doc, graphics, scratch, mode, true, settings, measures);
                    break;
                }
            }
        }
        break;
    }

    if (mode != DRAW_CURRENT && !IsOutputPass(mode) && !recording) {
        // A quality feature needs its bit set both in the layer and in the view.
        const int32_t quality = fQualityFlags & ViewQualityFlags();
        const bool overlays = ShowsEditOverlays();
        // Onion skins get their curves even with edit overlays hidden, since the DRAW_ONION case
        // above draws nothing else.
        if (overlays || mode == DRAW_ONION) {
            graphics->SetSmoothing((quality & kQualitySmoothLines) != 0);
            DrawCurveOverlay(mode, graphics, measures);
        }
        // Direct children of the current layer also show their points, but only at document frame
        // 0.
        const bool childOfCurrent = currentLayer && Parent() == currentLayer && doc && doc->fCurFrame == 0;
        if ((mode == DRAW_EDIT || childOfCurrent) && overlays) {
            graphics->SetSmoothing(false);
            if (mode != DRAW_ONION)
                DrawPointOverlay(graphics, mode, measures);
        }
        if (mode == DRAW_EDIT && overlays) {
            graphics->SetSmoothing(true);
            graphics->SetColorStruct(EditorColInac());
            graphics->DrawOriginMarker(fOrigin.x, fOrigin.y);
        }
    }

    layerTransform.Restore();
    if (deformed)
        EndBoneToolPreview(*this);
    graphics->SetSmoothing(savedSmoothing);
}

// DrawShapes stores this result in fEditorFillMode, which the passes over a single shape then
// read.
int32_t MeshLayer::EditorFillMode() const
{
    if ((fQualityFlags & ViewQualityFlags()) & kQualityMasking)
        return MaskingFillFlags(PreviewMaskingMode(*this));
    return QV_Graphics::kFillPlain;
}

void MeshLayer::DrawShapes(VornDoc* doc, XGraphics* graphics, QV_PixelBuffer* scratch, int32_t drawMode,
    RenderSettings* settings, CanvasFrame* frame)
{
    if (!graphics)
        return;
    // Recording only notes the shapes, so it returns before the mask or the fill mode is touched.
    if (frame && frame->Recording()) {
        frame->RecordShapes(*this, doc, *graphics, drawMode, settings);
        return;
    }
    const MeshFrame* measures = frame ? frame->Of(*this) : nullptr;
    const bool maskPreview = (fQualityFlags & ViewQualityFlags()) & kQualityMasking;
    // This mode starts a new mask, so the old one has to go before the first shape is drawn.
    if (maskPreview && PreviewMaskingMode(*this) == MM_CLEAR_ADD_MASK)
        graphics->ClearMask();
    // Written only when it changes: canvas bands drawing the layer at once only read it.
    const int32_t fillMode = EditorFillMode();
    if (fEditorFillMode != fillMode)
        fEditorFillMode = fillMode;
    // Without a mask the graphics keeps only the solid and checkerboard bits.
    graphics->SetFillMode(fEditorFillMode);
    const ShapeBandSkip skip(*this, measures, doc, *graphics);
    const ShapeEdgeRecords* records = measures ? &measures->shapeEdges : nullptr;
    // Recorded edges are used only if they fit this graphics, mode, settings and shape count;
    // otherwise each shape is drawn in full.
    const bool recorded = records && records->Serves(*graphics, drawMode, settings, fMesh.fNumShapes);
    for (int32_t i = 0; i < fMesh.fNumShapes; i++) {
        // Skipping is tested first, so a shape that is not needed is not replayed either. A
        // successful Replay has already put the shape on the graphics, and drawing it again would
        // double it.
        if (skip.Skips(i) || (recorded && records->Replay(i, *graphics)))
            continue;
        DrawShape(i, doc, graphics, scratch, drawMode, false, settings, measures);
    }
    // Put back to plain so that the masking bits do not carry over into whatever is drawn next.
    graphics->SetFillMode(QV_Graphics::kFillPlain);
}

void MeshLayer::DrawCurveOverlay(int32_t drawMode, XGraphics* graphics, const MeshFrame* measures)
{
    if (!graphics)
        return;
    graphics->SetPenWidth(1);
    graphics->SetColorStruct(drawMode == DRAW_EDIT ? EditorColObj() : EditorColInac());
    const ShapeBandCull band(*graphics);
    // Noise can push a line off its path, so the band tests get a margin of twice the amplitude's
    // size: an amplitude of -3 gives 6. It is 0 with line noise off.
    const float noise = graphics->fLineNoise ? 2.0f * std::fabs(float(graphics->fNoiseAmplitude)) : 0.0f;
    const PageArray<BandBox>* boxes = measures ? &measures->curveBoxes : nullptr;
    // The measured boxes are indexed by curve, so they are used only if there is exactly one per
    // curve; otherwise each segment is tested by itself.
    const bool boxed = boxes && boxes->size() == size_t(fMesh.fNumCurves);
    for (int32_t c = 0; c < fMesh.fNumCurves; c++) {
        M_Curve* curve = fMesh.fCurves[c];
        // A lone point has no segment to outline.
        if (curve->GetNumPoints() < 2)
            continue;
        if (boxed && band.MissesBox((*boxes)[size_t(c)], 0, 0, noise))
            continue;
        // Most curves lie wholly in a band: their segments need no look each.
        const bool held = boxed && band.HoldsBox((*boxes)[size_t(c)], noise);
        const int32_t segments = curve->GetNumSegments();
        for (int32_t s = 0; s < segments; s++) {
            // The control points worked out for the frame bound the segment more cheaply than its
            // points and curvatures do.
            const QV_Vector2* known = measures ? measures->segmentBeziers.Find(fMesh, c, s) : nullptr;
            // A curve whose box lies inside the band needs no test here. Otherwise the segment is
            // judged by its measured control points if there are any, else from the curve itself.
            if (!held && (known ? band.MissesBezier(known, noise) : band.MissesSegment(*curve, s, noise)))
                continue;
            if (known) {
                graphics->DrawCurve(known);
                continue;
            }
            // Worked out only for segments that passed the test and have no measured control
            // points.
            QV_Vector2 b[4];
            curve->GetSegmentBezier(s, b);
            graphics->DrawCurve(b);
        }
    }
}

void MeshLayer::DrawPointOverlay(XGraphics* graphics, int32_t drawMode, const MeshFrame* measures)
{
    if (!graphics)
        return;
    // Read once before the loop, because each of these calls is a preference lookup.
    const rgb_color inactive = EditorColInac();
    const rgb_color object = EditorColObj();
    const rgb_color selected = EditorColSel();
    // The fat marker's half size and a pixel's rounding either way.
    constexpr float kMarkerReach = 4.0f;
    const ShapeBandCull band(*graphics);
    const PageArray<QV_Vector2>* spots = measures ? &measures->pointSpots : nullptr;
    // The spots are matched to points by index, so their number must equal the point count; if
    // not, the loop tests each point's own position.
    const bool spotted = band.Active() && spots && spots->size() == size_t(fMesh.fNumPoints);
    for (int32_t i = 0; i < fMesh.fNumPoints; i++) {
        // Testing the measured spot first means a point outside the band is passed over without
        // reading the point object.
        if (spotted && band.MissesPoint((*spots)[size_t(i)].x, (*spots)[size_t(i)].y, kMarkerReach))
            continue;
        const M_Point* point = fMesh.fPoints[i];
        if (!spotted && band.MissesPoint(point->fPos.x, point->fPos.y, kMarkerReach))
            continue;
        // Selection shows only in DRAW_EDIT; in other modes a selected point gets the same small
        // inactive marker as the rest.
        if (drawMode == DRAW_EDIT && point->fSelected) {
            graphics->SetColorStruct(selected);
            graphics->DrawFatMarker(point->fPos.x, point->fPos.y, 3);
        } else {
            graphics->SetColorStruct(drawMode == DRAW_EDIT ? object : inactive);
            graphics->DrawMarker(point->fPos.x, point->fPos.y);
        }
    }
}
