#include "canvas_frame.h"

#include <algorithm>
#include <functional>

#include "meshlayer.h"

CanvasFrameMemory::CanvasFrameMemory() = default;
CanvasFrameMemory::~CanvasFrameMemory() = default;

CanvasFrame::CanvasFrame(CanvasFrameMemory& memory, int32_t threads)
    : fMemory(memory)
    , fMeshes(std::move(memory.fMeshes))
    , fThreads(std::max(threads, 1))
{
    memory.fMeshes.clear();
}

CanvasFrame::~CanvasFrame()
{
    // Emptied, keeping the room this frame used for the next one: what a larger document grew
    // them to, or the measures of layers no longer drawn, go back to the system.
    for (size_t i = 0; i < fUsed; i++) {
        MeshFrame& mesh = *fMeshes[i];
        ClearForNextFrame(mesh.shapeBoxes);
        ClearForNextFrame(mesh.curveBoxes);
        ClearForNextFrame(mesh.pointSpots);
        mesh.segmentBeziers.Clear();
        mesh.shapeEdges.Forget();
    }
    fMeshes.resize(fUsed);
    // Back to the memory, unless a frame made while this one lived (and so given none of it)
    // handed back more.
    if (fMeshes.size() >= fMemory.fMeshes.size())
        fMemory.fMeshes = std::move(fMeshes);
}

namespace {

bool BeforeLayer(const std::pair<const MeshLayer*, MeshFrame*>& entry, const MeshLayer* layer)
{
    return std::less<const MeshLayer*>()(entry.first, layer);
}

} // namespace

MeshFrame* CanvasFrame::Find(const MeshLayer& layer) const
{
    const auto at = std::lower_bound(fLayers.begin(), fLayers.end(), &layer, BeforeLayer);
    return at != fLayers.end() && at->first == &layer ? at->second : nullptr;
}

void CanvasFrame::Measure(MeshLayer& layer)
{
    MeshFrame* mesh = Find(layer);
    if (!mesh) {
        if (fUsed == fMeshes.size())
            fMeshes.push_back(std::make_unique<MeshFrame>());
        mesh = fMeshes[fUsed++].get();
        fLayers.insert(std::lower_bound(fLayers.begin(), fLayers.end(), &layer, BeforeLayer), { &layer, mesh });
    }
    ShapeBandCull::Measure(layer.fMesh, *mesh, fThreads);
}

const MeshFrame* CanvasFrame::Of(const MeshLayer& layer) const
{
    return Find(layer);
}

void CanvasFrame::RecordShapes(
    MeshLayer& layer, VornDoc* doc, const XGraphics& graphics, int32_t drawMode, RenderSettings* settings)
{
    if (MeshFrame* mesh = Find(layer))
        mesh->shapeEdges.Record(layer, *mesh, doc, graphics, drawMode, settings, fThreads);
}
