#include "canvas_bands_rows.h"

#include <algorithm>
#include <cmath>

#include "canvas_frame.h"
#include "grouplayer.h"
#include "layer_kinds.h"
#include "meshlayer.h"
#include "shape_band_cull.h"
#include "shape_edge_records.h"
#include "vorndoc.h"
#include "xgraphics.h"

namespace {

// What a shape or outline costs a band beyond the rows it covers, in rows: its style, its
// path's flattening and its edges' set-up, whichever of its rows the band draws.
constexpr double kItemRows = 24;
// What a band reaching a shape pays again for working it out, in rows (a filled, outlined blob's
// flattening and stroking cost about what filling 64 of its rows does), and what it pays again
// for each vector layer it goes through (its transform, style and looks at every shape's bounds:
// measured on many layers of two blobs, about what 96 rows cost).
constexpr double kSetUpRows = 64;
constexpr double kLayerRows = 96;
// What bringing a vector layer to the frame and going through it in the recording pass costs
// the caller's thread before any band starts, in rows (measured alike).
constexpr double kPrepareRows = 96;

// A shape or outline as the rows it covers; worked out once where every band fills its recorded
// edges (ShapeEdgeRecords), or looked at cheaply, rather than worked out by every band.
struct BandItem {
    float top, bottom;
    bool recorded;
};

struct BandItems {
    std::vector<BandItem> items;
    int32_t vectorLayers = 0;
};

void AddBoxes(const PageArray<BandBox>& boxes, float a, float b, float c, int32_t rows, bool recorded,
    std::vector<BandItem>& items)
{
    for (const BandBox& box : boxes) {
        if (!box.known || box.left > box.right || box.top > box.bottom)
            continue;
        float top = INFINITY, bottom = -INFINITY;
        for (const float x : { box.left, box.right }) {
            for (const float y : { box.top, box.bottom }) {
                const float row = a * x + b * y + c;
                top = std::min(top, row);
                bottom = std::max(bottom, row);
            }
        }
        if (!std::isfinite(top) || !std::isfinite(bottom) || bottom < 0 || top > float(rows - 1))
            continue;
        items.push_back(BandItem { top, bottom, recorded });
    }
}

void AddLayer(VornLayer* layer, VornDoc* doc, const CanvasFrame& frame, const XGraphics& model, int32_t rows,
    BandItems& found)
{
    if (layer->LayerType() == LT_VECTOR) {
        auto* mesh = static_cast<MeshLayer*>(layer);
        const MeshFrame* measures = frame.Of(*mesh);
        if (!measures || (measures->shapeBoxes.empty() && measures->curveBoxes.empty()))
            return;
        QV_Matrix full;
        layer->GetFullTransform(doc->CurFrame(), full, doc);
        QV_Matrix m = model.fMatrices[model.fMatrixDepth];
        m.Multiply(full);
        float a = 0, b = 0, c = 0;
        if (!ShapeBandCull::RowFunction(m, a, b, c))
            return;
        const bool recorded = ShapeEdgeRecords::RecordsAlone(mesh->fMesh.fNumShapes);
        AddBoxes(measures->shapeBoxes, a, b, c, rows, recorded, found.items);
        // An outline overlay's curves cost a band little to look at beyond their rows.
        AddBoxes(measures->curveBoxes, a, b, c, rows, true, found.items);
        found.vectorLayers++;
    }
    if (layer->IsGroupType()) {
        auto* group = static_cast<GroupLayer*>(layer);
        for (int32_t i = 0; i < group->CountLayers(); i++)
            AddLayer(group->Layer(i), doc, frame, model, rows, found);
    }
}

BandItems ItemsOf(VornDoc* doc, const CanvasFrame& frame, int32_t rows, const XGraphics& model)
{
    BandItems found;
    for (int32_t i = 0; i < doc->CountLayers(); i++) {
        if (VornLayer* layer = doc->Layer(i))
            AddLayer(layer, doc, frame, model, rows, found);
    }
    return found;
}

int32_t FirstRow(const BandItem& item)
{
    return std::max(0, int32_t(std::floor(item.top)));
}

int32_t LastRow(const BandItem& item, int32_t rows)
{
    return std::min(rows - 1, int32_t(std::ceil(item.bottom)));
}

// The item's weight on each of its rows: its own cost spread evenly over them.
double RowWeight(const BandItem& item, int32_t rows)
{
    return (kItemRows + double(item.bottom - item.top)) / double(LastRow(item, rows) - FirstRow(item) + 1);
}

std::vector<int32_t> RowsOf(const std::vector<BandItem>& items, int32_t rows, int32_t threads)
{
    if (items.empty() || threads < 2 || rows < threads)
        return {};
    // The weight of everything spread over the rows it covers, as differences from the row before.
    std::vector<double> weights(size_t(rows) + 1, 0.0);
    for (const BandItem& item : items) {
        const double perRow = RowWeight(item, rows);
        weights[size_t(FirstRow(item))] += perRow;
        weights[size_t(LastRow(item, rows)) + 1] -= perRow;
    }
    // Every row costs a little on its own (the empty rows between shapes), so that a frame of
    // few shapes still splits its rows about evenly.
    double total = 0;
    double running = 0;
    for (int32_t r = 0; r < rows; r++) {
        running += weights[size_t(r)];
        weights[size_t(r)] = std::max(running, 0.0) + 1.0;
        total += weights[size_t(r)];
    }
    std::vector<int32_t> tops(size_t(threads) + 1, rows);
    tops[0] = 0;
    double reached = 0;
    int32_t band = 1;
    for (int32_t r = 0; r < rows && band < threads; r++) {
        reached += weights[size_t(r)];
        // Each band keeps a row at least, and leaves one to each band after it.
        while (band < threads && reached >= total * band / threads) {
            tops[size_t(band)] = std::clamp(r + 1, tops[size_t(band) - 1] + 1, rows - (threads - band));
            band++;
        }
    }
    for (; band < threads; band++)
        tops[size_t(band)] = std::clamp(rows - (threads - band), tops[size_t(band) - 1] + 1, rows);
    return tops;
}

// How long the frame takes, in rows, drawing the items in bands split at those rows (none: on
// one band): the caller prepares every layer for the bands, then the busiest band ends it. Each
// band pays for the rows of an item it holds, works out again every item it reaches whose edges
// are not recorded for all of them, and goes through every vector layer.
double FrameTime(const BandItems& found, const std::vector<int32_t>& tops, int32_t rows)
{
    const size_t bands = tops.empty() ? 1 : tops.size() - 1;
    std::vector<double> costs(bands, kLayerRows * found.vectorLayers);
    for (const BandItem& item : found.items) {
        const int32_t first = FirstRow(item);
        const int32_t last = LastRow(item, rows);
        const double perRow = RowWeight(item, rows);
        size_t band = tops.empty() ? 0 : size_t(std::upper_bound(tops.begin(), tops.end() - 1, first) - tops.begin()) - 1;
        for (int32_t top = first; top <= last; band++) {
            const int32_t bottom = tops.empty() ? last : std::min(last, tops[band + 1] - 1);
            costs[band] += perRow * double(bottom - top + 1) + (item.recorded ? 0.0 : kSetUpRows);
            top = bottom + 1;
        }
    }
    const double before = bands > 1 ? kPrepareRows * found.vectorLayers : 0.0;
    return before + *std::max_element(costs.begin(), costs.end());
}

} // namespace

std::vector<int32_t> BalancedBandRows(VornDoc* doc, const CanvasFrame& frame, const XGraphics& model, int32_t threads)
{
    const int32_t rows = model.fTarget.height;
    if (!doc || threads < 2 || rows < threads)
        return {};
    return RowsOf(ItemsOf(doc, frame, rows, model).items, rows, threads);
}

BandRows BandsWorthDrawing(VornDoc* doc, const CanvasFrame& frame, const XGraphics& model, int32_t threads)
{
    const int32_t rows = model.fTarget.height;
    if (!doc || threads < 2 || rows < threads)
        return BandRows { threads, {} };
    const BandItems found = ItemsOf(doc, frame, rows, model);
    if (found.items.empty())
        return BandRows { threads, {} };
    const double alone = FrameTime(found, {}, rows);
    for (int32_t bands = threads; bands >= 2; bands /= 2) {
        std::vector<int32_t> tops = RowsOf(found.items, rows, bands);
        // Worth it while the bands draw the frame in at most twice the time of as many bands
        // splitting the work evenly, and two bands in two-thirds of one's.
        if (alone / FrameTime(found, tops, rows) >= 0.5 * (bands + 1))
            return BandRows { bands, std::move(tops) };
    }
    return BandRows { 1, {} };
}
