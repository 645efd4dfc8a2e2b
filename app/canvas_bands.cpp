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
// From this many vector layers, ones of fewer shapes than that on average are drawn on one
// thread without measuring them for bands (WorthPreparing).
constexpr int64_t kManySmallLayers = 1000;
constexpr int64_t kShapesWorthABand = 8;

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

void CountVectorLayers(VornLayer* layer, int64_t& layers, int64_t& shapes)
{
    if (layer->LayerType() == LT_VECTOR) {
        layers++;
        shapes += static_cast<MeshLayer*>(layer)->fMesh.fNumShapes;
    }
    if (layer->IsGroupType()) {
        auto* group = static_cast<GroupLayer*>(layer);
        for (int32_t i = 0; i < group->CountLayers(); i++)
            CountVectorLayers(group->Layer(i), layers, shapes);
    }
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

bool CanvasBands::WorthPreparing(VornDoc* doc)
{
    int64_t layers = 0, shapes = 0;
    for (int32_t i = 0; doc && i < doc->CountLayers(); i++) {
        if (VornLayer* layer = doc->Layer(i))
            CountVectorLayers(layer, layers, shapes);
    }
    // Below some eight shapes a layer, a layer costs the bands more to prepare and go through than
    // its shapes save them (BandsWorthDrawing); a few hundred such layers are prepared quickly
    // enough to let the shapes' sizes decide.
    return layers < kManySmallLayers || shapes >= kShapesWorthABand * layers;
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

int32_t CanvasBands::Balance(VornDoc* doc, const CanvasFrame& frame, const XGraphics& model, int32_t threads, bool chosen)
{
    if (!chosen) {
        fRows = BalancedBandRows(doc, frame, model, threads);
        return threads;
    }
    BandRows worth = BandsWorthDrawing(doc, frame, model, threads);
    fRows = std::move(worth.tops);
    return worth.threads;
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
