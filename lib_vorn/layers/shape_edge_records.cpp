#include "shape_edge_records.h"

#include <algorithm>
#include <cstring>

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

ShapeEdgeRecords::Setup ShapeEdgeRecords::SetupOf(
    const XGraphics& g, int32_t drawMode, const RenderSettings* settings, int32_t shapes)
{
    Setup s {};
    s.matrix = g.fMatrices[g.fMatrixDepth];
    s.width = g.fTarget.width;
    s.height = g.fTarget.height;
    s.bytesPerPixel = g.fTarget.bytesPerPixel;
    s.clip = g.fClipRect;
    s.tolerance = g.fBezierTolerance;
    s.zoom = g.fZoom;
    s.curveSteps = g.fCurveSteps;
    s.maskDepth = g.fMaskDepth;
    s.drawMode = drawMode;
    s.quality = ViewQualityFlags();
    s.antialias = g.fAntialias;
    s.trackBounds = g.fTrackBounds;
    s.smoothing = g.fSmoothing;
    s.lineNoise = g.fLineNoise;
    s.noiseAmplitude = g.fNoiseAmplitude;
    s.noiseWavelength = g.fNoiseWavelength;
    s.noiseSeed = g.fNoiseSeed;
    s.settings = settings;
    s.shapes = shapes;
    return s;
}

bool ShapeEdgeRecords::SameSetup(const Setup& a, const Setup& b)
{
    return std::memcmp(&a.matrix, &b.matrix, sizeof(QV_Matrix)) == 0 && a.width == b.width
        && a.height == b.height && a.bytesPerPixel == b.bytesPerPixel && a.clip.left == b.clip.left
        && a.clip.top == b.clip.top && a.clip.right == b.clip.right && a.clip.bottom == b.clip.bottom
        && a.tolerance == b.tolerance && a.zoom == b.zoom && a.curveSteps == b.curveSteps
        && a.maskDepth == b.maskDepth && a.drawMode == b.drawMode && a.quality == b.quality
        && a.antialias == b.antialias && a.trackBounds == b.trackBounds && a.smoothing == b.smoothing
        && a.lineNoise == b.lineNoise
        // The noise a shape before left set but off moves nothing.
        && (!a.lineNoise
            || (a.noiseAmplitude == b.noiseAmplitude && a.noiseWavelength == b.noiseWavelength
                && a.noiseSeed == b.noiseSeed))
        && a.settings == b.settings && a.shapes == b.shapes;
}

void ShapeEdgeRecords::Record(MeshLayer& layer, VornDoc* doc, const XGraphics& graphics, int32_t drawMode,
    RenderSettings* settings, int32_t threads)
{
    fValid = false;
    const int32_t count = std::max(layer.fMesh.fNumShapes, 0);
    // Smooth filling keeps curves rather than edges, tracked bounds must see every shape, and
    // the recording contexts have no mask levels to fill through.
    if (count < kFewestShapes || graphics.fAntialias || graphics.fTrackBounds || graphics.fMaskDepth != 0)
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
            layer.DrawShape(i, doc, &recorder, nullptr, drawMode, false, settings);
            slot.end = recording.ShapeCount();
            // A brush's texture is stamped, not filled: nothing of it was recorded.
            slot.faithful = recording.Faithful() && !recorder.fTexture.pixels;
            recorder.SetTexture(nullptr);
            slot.color = recorder.fColor;
            slot.fillMode = recorder.fFillMode;
            slot.penWidth = recorder.fPenWidth;
            slot.lineNoise = recorder.fLineNoise;
            slot.noiseAmplitude = recorder.fNoiseAmplitude;
            slot.noiseWavelength = recorder.fNoiseWavelength;
            slot.noiseSeed = recorder.fNoiseSeed;
        }
        recorder.fEdgeRecording = nullptr;
    });
    // A run cut short left shapes unrecorded: the bands work every shape out for themselves.
    if (!recorded) {
        for (const std::unique_ptr<XGraphics>& recorder : fRecorders)
            recorder->fEdgeRecording = nullptr;
        return;
    }
    fSetup = SetupOf(graphics, drawMode, settings, count);
    fValid = true;
}

bool ShapeEdgeRecords::Serves(
    const XGraphics& graphics, int32_t drawMode, const RenderSettings* settings, int32_t shapes) const
{
    return fValid && int32_t(fSlots.size()) == shapes
        && SameSetup(fSetup, SetupOf(graphics, drawMode, settings, shapes));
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
    const bool smoothing = g.fSmoothing;
    fRuns[size_t(slot.run)].Replay(g, slot.first, slot.end);
    g.SetSmoothing(smoothing);
    g.SetColorStruct(slot.color);
    g.SetFillMode(slot.fillMode);
    g.SetPenWidth(slot.penWidth);
    g.fLineNoise = slot.lineNoise;
    g.fNoiseAmplitude = slot.noiseAmplitude;
    g.fNoiseWavelength = slot.noiseWavelength;
    g.fNoiseSeed = slot.noiseSeed;
    return true;
}

void ShapeEdgeRecords::Forget()
{
    fValid = false;
}
