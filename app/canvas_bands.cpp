#include "canvas_bands.h"

#include "canvas_bands_rows.h"

#include <algorithm>
#include <climits>

#include "canvas_frame.h"
#include "each_range.h"
#include "grouplayer.h"
#include "layer_kinds.h"
#include "m_shape.h"
#include "m_style.h"
#include "meshlayer.h"
#include "plat_machine.h"
#include "shape_render_style.h"
#include "vorndoc.h"

namespace {

// Below this many rows a band costs more in walking every shape again than it saves.
constexpr int32_t kRowsPerBand = 16;

// Whether one of the shape's styles draws with a brush (its tinted copy is written at every
// draw) or with an effect (a preview reads the pixels around the shape).
bool ShapeDrawsAlone(M_Shape* shape)
{
    M_Style* styles[3];
    const int32_t count = ShapeEffectStyles(shape, styles);
    for (int32_t i = 0; i < count; i++) {
        if (styles[i]->fBrush)
            return true;
        for (const M_ShapeStyle* effect : styles[i]->fEffects) {
            if (effect)
                return true;
        }
    }
    return false;
}

bool LayerDrawsInBands(VornLayer* layer)
{
    const LayerKind* kind = FindLayerKind(layer->LayerType());
    if (!kind || !kind->drawsInBands || !layer->fLayerScript.IsEmpty())
        return false;
    if (layer->LayerType() == LT_VECTOR) {
        M_Mesh& mesh = static_cast<MeshLayer*>(layer)->fMesh;
        for (int32_t i = 0; i < mesh.fNumShapes; i++) {
            if (ShapeDrawsAlone(mesh.fShapes[i]))
                return false;
        }
    }
    if (layer->IsGroupType()) {
        auto* group = static_cast<GroupLayer*>(layer);
        // A group's mask is read and written across the rows; without one the masking modes
        // leave the pixels alone.
        if (group->RenderGroupMask() != GROUP_MASK_NONE)
            return false;
        for (int32_t i = 0; i < group->CountLayers(); i++) {
            if (!LayerDrawsInBands(group->Layer(i)))
                return false;
        }
    }
    return true;
}

void BringLayerToFrame(VornLayer* layer, VornDoc* doc, CanvasFrame& frame)
{
    layer->UpdateToDocFrame(doc);
    if (layer->LayerType() == LT_VECTOR) {
        // Set here, the bands only read it.
        auto* mesh = static_cast<MeshLayer*>(layer);
        const int32_t fillMode = mesh->EditorFillMode();
        if (mesh->fEditorFillMode != fillMode)
            mesh->fEditorFillMode = fillMode;
        // Once here, on the frame's threads, where every band would otherwise bound every shape
        // for itself.
        frame.Measure(*mesh);
    }
    if (layer->IsGroupType()) {
        auto* group = static_cast<GroupLayer*>(layer);
        for (int32_t i = 0; i < group->CountLayers(); i++)
            BringLayerToFrame(group->Layer(i), doc, frame);
    }
}

} // namespace

CanvasBands::~CanvasBands() = default;

bool CanvasBands::DrawsInBands(VornDoc* doc)
{
    if (!doc)
        return false;
    for (int32_t i = 0; i < doc->CountLayers(); i++) {
        VornLayer* layer = doc->Layer(i);
        if (layer && !LayerDrawsInBands(layer))
            return false;
    }
    return true;
}

void CanvasBands::BringToFrame(VornDoc* doc, CanvasFrame& frame, int32_t fromDepth)
{
    for (int32_t i = 0; i < doc->CountLayers(); i++) {
        VornLayer* layer = fromDepth > 0 ? (i >= fromDepth ? doc->LayerByDepth(i) : nullptr) : doc->Layer(i);
        if (layer)
            BringLayerToFrame(layer, doc, frame);
    }
}

int32_t CanvasBands::Threads(int32_t asked, int32_t rows)
{
    if (asked > 0)
        return asked;
    return std::clamp(std::min(PlatUsableProcessors(), rows / kRowsPerBand), 1, 64);
}

void CanvasBands::PrepareBand(XGraphics& g, const XGraphics& model, int32_t top, int32_t bottom)
{
    g.TakeSetup(model);
    g.SetBand(top, bottom);
}

void CanvasBands::Balance(VornDoc* doc, const CanvasFrame& frame, const XGraphics& model, int32_t threads)
{
    fRows = BalancedBandRows(doc, frame, model, threads);
}

void CanvasBands::Record(CanvasFrame& frame, const XGraphics& model, const std::function<void(XGraphics&)>& draw)
{
    if (!fRecorder)
        fRecorder = std::make_unique<XGraphics>();
    fRecorder->TakeSetup(model);
    // No rows: whatever else the layers draw on the way leaves the target alone.
    fRecorder->SetBand(INT32_MAX, INT32_MAX - 1);
    frame.SetRecording(true);
    draw(*fRecorder);
    frame.SetRecording(false);
}

bool CanvasBands::Draw(XGraphics& model, int32_t threads, const std::function<void(XGraphics&)>& draw)
{
    const int32_t rows = model.fTarget.height;
    threads = std::clamp(threads, 1, std::max(rows, 1));
    while (int32_t(fBands.size()) < threads)
        fBands.push_back(std::make_unique<XGraphics>());
    const bool balanced = fRows.size() == size_t(threads) + 1 && fRows.back() == rows;
    for (int32_t i = 0; i < threads; i++) {
        const int32_t top = balanced ? fRows[size_t(i)] : int32_t(int64_t(rows) * i / threads);
        const int32_t bottom = (balanced ? fRows[size_t(i) + 1] : int32_t(int64_t(rows) * (i + 1) / threads)) - 1;
        PrepareBand(*fBands[size_t(i)], model, top, bottom);
    }
    // On threads that stay from frame to frame: a thread started afresh for every band of every
    // frame cost more than a band of a few shapes takes to draw.
    const bool drawn = ForEachRun(threads, [this, &draw](int32_t band) { draw(*fBands[size_t(band)]); });
    // What follows the layers starts from the state they leave, as on one thread.
    model.TakeDrawingState(*fBands[0]);
    return drawn;
}
