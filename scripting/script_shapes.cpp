// Building shapes from the selected edges of the script context's vector layer.

#include "script_interface.h"

#include <memory>
#include <vector>

#include "interpsetting.h"
#include "layer_script_host.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_style.h"
#include "model_prefs.h"
#include "script_app_services.h"
#include "vorndoc.h"
#include "vornlayer.h"

namespace {

// Set by the canvas when the selection it previews does not close; cleared by each CreateShape.
bool gOpenOutline = false;

void SetStyleReference(QV_String& name, M_Style*& reference, M_Style* style)
{
    // Name and pointer are set together so that they always refer to the same style.
    name = style->fName;
    reference = style;
}

// An edge by its place in the mesh: the curve's index and the segment's index within it. It is
// dangling when at least one of its end points is.
struct SelectedEdge {
    int32_t curve;
    int32_t segment;
    bool dangling;
};

std::vector<SelectedEdge> SelectedEdges(M_Mesh* mesh)
{
    std::vector<SelectedEdge> edges;
    for (int32_t c = 0; c < mesh->GetNumCurves(); c++) {
        M_Curve* curve = mesh->GetCurve(c);
        for (int32_t s = 0; s < curve->GetNumSegments(); s++) {
            // Segment s joins points s and s + 1, and counts as selected when both are. The edges
            // come out ordered by curve, then segment, which SameEdges relies on.
            M_Point* a = curve->GetPoint(s);
            M_Point* b = curve->GetPoint(s + 1);
            if (a && b && a->fSelected && b->fSelected)
                edges.push_back({ c, s, a->fDangling || b->fDangling });
        }
    }
    return edges;
}

// Invisible before the frame it was made at: a step from alpha 0 at the layer's start.
void HideBefore(AnimColor& channel, int32_t frame, int32_t offset)
{
    // The colour at the frame is keyed first, so that it survives the changes to the earlier keys.
    // With frame 30 and offset 0, key 30 keeps the colour and key 0 gets the same one with alpha
    // 0; the step holds that until 30, where a gradual kind would fade in.
    channel.SetValue(frame, channel.GetValue(frame));
    channel.DeleteKey(0);
    QV_ColorVector before = channel.GetValue(offset);
    before.a = 0;
    channel.SetValue(offset, before);
    channel.SetKeyInterp(offset, INTERP_STEP, -1, -1);
}

bool SameEdges(M_Shape* shape, const std::vector<SelectedEdge>& edges)
{
    // Edges are compared pair by pair in order, so the same edges stored in another order count as
    // a different shape.
    if (shape->GetNumEdges() != int32_t(edges.size()))
        return false;
    for (int32_t i = 0; i < shape->GetNumEdges(); i++) {
        int32_t curve = -1;
        int32_t segment = -1;
        shape->GetEdge(i, curve, segment);
        if (curve != edges[size_t(i)].curve || segment != edges[size_t(i)].segment)
            return false;
    }
    return true;
}

int32_t Build(M_Mesh* mesh, bool fill, int32_t frame, int32_t height, int32_t offset)
{
    const std::vector<SelectedEdge> edges = SelectedEdges(mesh);
    int32_t solid = 0;
    for (const SelectedEdge& edge : edges)
        solid += edge.dangling ? 0 : 1;
    // A fill needs at least three edges that do not dangle, while an outline is content with a
    // single edge of either kind.
    if (edges.empty() || (fill && solid <= 2))
        return -1;
    auto shape = std::make_unique<M_Shape>(frame);
    shape->fMyStyle.fFillCol.SetValue(frame, ModelPrefColor("VornColFill", rgb_color { 255, 255, 255, 255 }));
    // The width is a fraction of the document's height, one pixel at full size: 1/1080 for a
    // height of 1080. The height must not be 0; CreateShape passes 1 when there is no document.
    shape->fMyStyle.fLineWidth = 1.0f / float(height);
    shape->fMyStyle.fLineCol.SetValue(frame, ModelPrefColor("VornColLine", rgb_color { 0, 0, 0, 255 }));
    ScriptAppServices& services = ScriptServices();
    // Copied after the defaults above, so that the properties chosen for new shapes can replace
    // them.
    if (M_Shape* properties = services.NewShapeProperties())
        shape->CopyStyleProperties(properties);
    if (M_Style* style = services.SelectedDocumentStyle()) {
        // The style takes the first slot when that is empty or already holds it, otherwise the
        // second on the same terms. When both hold other styles, neither changes.
        if (!shape->fStyle1 || shape->fStyle1 == style)
            SetStyleReference(shape->fStyleName1, shape->fStyle1, style);
        else if (!shape->fStyle2 || shape->fStyle2 == style)
            SetStyleReference(shape->fStyleName2, shape->fStyle2, style);
    }
    shape->SetCurFrame(frame);
    shape->fHasFill = fill;
    shape->fFillAllowed = solid > 2;
    // A shape made at the layer's start has no earlier time in which to be hidden.
    if (frame != offset) {
        HideBefore(shape->fMyStyle.fFillCol, frame, offset);
        HideBefore(shape->fMyStyle.fLineCol, frame, offset);
    }
    shape->fHasOutline = true;
    for (const SelectedEdge& edge : edges)
        shape->AddEdge(edge.curve, edge.segment, edge.dangling ? 1 : 0);
    for (int32_t i = 0; i < mesh->GetNumShapes(); i++)
        mesh->GetShape(i)->fSelected = false;
    // A filled shape on the same edges is restyled and selected instead of being doubled, and the
    // new one is freed on return. This comes before the test for an open outline, which therefore
    // stops only the adding of a shape.
    for (int32_t i = 0; i < mesh->GetNumShapes(); i++) {
        M_Shape* existing = mesh->GetShape(i);
        if (existing->fHasFill && SameEdges(existing, edges)) {
            existing->fSelected = true;
            existing->CopyStyleProperties(shape.get());
            return i;
        }
    }
    // An outline that does not close cannot be filled.
    if (gOpenOutline && fill)
        return -1;
    // The mesh takes ownership here; on the earlier returns the unique_ptr deletes the shape.
    mesh->AddShape(shape.release());
    return mesh->GetNumShapes() - 1;
}

} // namespace

void NoteOpenOutline() { gOpenOutline = true; }

int32_t ScriptInterface::CreateShape(bool fill, int32_t frame, bool redraw)
{
    M_Mesh* mesh = Mesh();
    if (!mesh)
        return -1;
    // Cleared before the redraw, during which NoteOpenOutline may set it again. Without a redraw
    // it stays false and a fill is not refused for an open outline.
    gOpenOutline = false;
    // The redraw's checkerboard preview of the selection tells whether the outline closes.
    if (redraw)
        ScriptRedrawViews();
    // A negative frame stands for the current one, shifted by the layer's timing offset.
    if (frame < 0)
        frame = fFrame + fLayer->TotalTimingOffset();
    const int32_t height = fDoc ? fDoc->Height() : 1;
    // Must come before Build, which sorts edges by the points' fDangling flags.
    mesh->MarkDanglingPoints(false);
    const int32_t result = Build(mesh, fill, frame, height, fLayer->TotalTimingOffset());
    mesh->MarkDanglingPoints(false);
    if (result >= 0 && fDoc)
        fDoc->SetDirty();
    return result;
}
