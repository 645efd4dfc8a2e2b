#include "shape_edge_records.h"

#include <algorithm>

#include "each_range.h"
#include "meshlayer.h"
#include "model_prefs.h"
#include "xgraphics.h"

namespace {

// Below this many shapes a thread costs more to start than it saves.
constexpr int32_t kShapesPerRun = 256;
// A layer of fewer shapes is left to the bands: recorded on few threads ahead of them, its
// shapes would cost more than the bands working them out each, side by side.
constexpr int32_t kFewestShapes = 4 * kShapesPerRun;

} // namespace

ShapeEdgeRecords::ShapeEdgeRecords() = default;
ShapeEdgeRecords::~ShapeEdgeRecords() = default;

bool ShapeEdgeRecords::RecordsAlone(int32_t shapes)
{
    return shapes >= kFewestShapes;
}

// Every field of the drawing context either goes into the key or moves no shape's edges and
// looks (scratch, tables, the band, the recording itself). A field added to the context stops the
// build here, lest records made before it changed replay stale pixels: name it in Key (a setting
// a drawing sets and leaves goes into XDrawingState, which the key and the replay take whole),
// give it a row in the key's test, then write the new sizes.
static_assert(sizeof(QV_Graphics) == 2752 && sizeof(XGraphics) == 2952,
    "the drawing context has a field the edge-replay key does not know: see ShapeEdgeRecords::Key");

ShapeEdgeRecords::Key ShapeEdgeRecords::KeyOf(
    const XGraphics& g, int32_t drawMode, const RenderSettings* settings, int32_t shapes)
{
    Key key {};
    std::copy(g.fMatrices[g.fMatrixDepth].m, g.fMatrices[g.fMatrixDepth].m + 16, key.matrix.begin());
    key.viewMode = g.fViewMode;
    key.panX = g.fPanX;
    key.panY = g.fPanY;
    key.zoom = g.fZoom;
    key.rotation = g.fRotation;
    key.axisAligned = g.fAxisAligned;
    key.width = g.fTarget.width;
    key.height = g.fTarget.height;
    key.bytesPerPixel = g.fTarget.bytesPerPixel;
    key.clip = g.fClipRect;
    key.maskDepth = g.fMaskDepth;
    key.trackBounds = g.fTrackBounds;
    key.state = g.DrawingState();
    // Every shape sets its colour, pen and fill mode before drawing with them; noise left set but
    // off moves nothing.
    key.state.color = {};
    key.state.penWidth = 0;
    key.state.fillMode = 0;
    if (!key.state.lineNoise)
        key.state.noiseAmplitude = key.state.noiseWavelength = key.state.noiseSeed = 0;
    key.drawMode = drawMode;
    key.quality = ViewQualityFlags();
    key.settings = settings;
    key.shapes = shapes;
    return key;
}

void ShapeEdgeRecords::Record(MeshLayer& layer, const MeshFrame& measures, VornDoc* doc,
    const XGraphics& graphics, int32_t drawMode, RenderSettings* settings, int32_t threads)
{
    fValid = false;
    const int32_t count = std::max(layer.fMesh.fNumShapes, 0);
    // Smooth filling keeps curves rather than edges, tracked bounds must see every shape, and
    // the recording contexts have no mask levels to fill through.
    if (!RecordsAlone(count) || graphics.fAntialias || graphics.fTrackBounds || graphics.fMaskDepth != 0)
        return;
    fSlots.resize(size_t(count));
    // More runs than threads, claimed as threads come free: a thread slowed by other work then
    // holds back the bands by a short run.
    const int32_t runs = std::clamp(std::min(4 * threads, count / kShapesPerRun), 1, 64);
    while (int32_t(fRecorders.size()) < runs)
        fRecorders.push_back(std::make_unique<XGraphics>());
    if (int32_t(fRuns.size()) < runs)
        fRuns.resize(size_t(runs));
    const int32_t quality = ViewQualityFlags();
    const bool recorded = ForEachNumberedRange(count, runs, [&](int32_t run, int32_t first, int32_t end) {
        ScopedViewQualityFlags flags(quality);
        XGraphics& recorder = *fRecorders[size_t(run)];
        EdgeRecording& recording = fRuns[size_t(run)];
        recorder.TakeSetup(graphics);
        recording.Clear();
        recorder.fEdgeRecording = &recording;
        for (int32_t i = first; i < end; i++) {
            Slot& slot = fSlots[size_t(i)];
            slot.run = run;
            slot.first = recording.ShapeCount();
            recording.Trust();
            layer.DrawShape(i, doc, &recorder, nullptr, drawMode, false, settings, &measures);
            slot.end = recording.ShapeCount();
            // A brush's texture is stamped, not filled: nothing of it was recorded.
            slot.faithful = recording.Faithful() && !recorder.fTexture.pixels;
            recorder.SetTexture(nullptr);
            slot.after = recorder.DrawingState();
        }
        recorder.fEdgeRecording = nullptr;
    });
    // A run cut short left shapes unrecorded: the bands work every shape out for themselves.
    if (!recorded) {
        for (const std::unique_ptr<XGraphics>& recorder : fRecorders)
            recorder->fEdgeRecording = nullptr;
        return;
    }
    fKey = KeyOf(graphics, drawMode, settings, count);
    fValid = true;
}

bool ShapeEdgeRecords::Serves(
    const XGraphics& graphics, int32_t drawMode, const RenderSettings* settings, int32_t shapes) const
{
    return fValid && int32_t(fSlots.size()) == shapes && fKey == KeyOf(graphics, drawMode, settings, shapes);
}

bool ShapeEdgeRecords::Replay(int32_t index, XGraphics& g) const
{
    if (index < 0 || size_t(index) >= fSlots.size())
        return false;
    const Slot& slot = fSlots[size_t(index)];
    if (!slot.faithful)
        return false;
    // A shape that filled nothing (hidden, or neither filled nor outlined) left the state alone
    // but for the smoothing it restores.
    if (slot.first == slot.end)
        return true;
    fRuns[size_t(slot.run)].Replay(g, slot.first, slot.end);
    // The state the recording context was left in: what it found there is what this one holds
    // (the key), so every setting the shape's drawing did not change comes back as it was.
    g.SetDrawingState(slot.after);
    return true;
}

void ShapeEdgeRecords::Forget()
{
    fValid = false;
    FitToUse(fSlots);
    for (EdgeRecording& run : fRuns)
        run.FitToUse();
}
