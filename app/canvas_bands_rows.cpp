#include "canvas_bands_rows.h"

#include <algorithm>
#include <cmath>

#include "canvas_frame.h"
#include "grouplayer.h"
#include "layer_kinds.h"
#include "meshlayer.h"
#include "shape_band_cull.h"
#include "vorndoc.h"
#include "xgraphics.h"

namespace {

// What a shape or outline costs a band beyond the rows it covers, in rows: its style, its
// path's flattening and its edges' set-up, whichever of its rows the band draws.
constexpr double kItemRows = 24;

// Spreads the weight of everything in the boxes over the rows they cover, as differences from
// the row before (rows is the image's height; the weights have one entry more).
void AddBoxes(const PageArray<BandBox>& boxes, float a, float b, float c, std::vector<double>& weights)
{
    const int32_t rows = int32_t(weights.size()) - 1;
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
        const int32_t first = std::max(0, int32_t(std::floor(top)));
        const int32_t last = std::min(rows - 1, int32_t(std::ceil(bottom)));
        const double span = double(last - first + 1);
        const double perRow = (kItemRows + double(bottom - top)) / span;
        weights[size_t(first)] += perRow;
        weights[size_t(last) + 1] -= perRow;
    }
}

void AddLayer(VornLayer* layer, VornDoc* doc, const CanvasFrame& frame, const XGraphics& model,
    std::vector<double>& weights, bool& any)
{
    if (layer->LayerType() == LT_VECTOR) {
        const MeshFrame* measures = frame.Of(*static_cast<MeshLayer*>(layer));
        if (!measures || (measures->shapeBoxes.empty() && measures->curveBoxes.empty()))
            return;
        QV_Matrix full;
        layer->GetFullTransform(doc->CurFrame(), full, doc);
        QV_Matrix m = model.fMatrices[model.fMatrixDepth];
        m.Multiply(full);
        float a = 0, b = 0, c = 0;
        if (!ShapeBandCull::RowFunction(m, a, b, c))
            return;
        AddBoxes(measures->shapeBoxes, a, b, c, weights);
        AddBoxes(measures->curveBoxes, a, b, c, weights);
        any = true;
    }
    if (layer->IsGroupType()) {
        auto* group = static_cast<GroupLayer*>(layer);
        for (int32_t i = 0; i < group->CountLayers(); i++)
            AddLayer(group->Layer(i), doc, frame, model, weights, any);
    }
}

} // namespace

std::vector<int32_t> BalancedBandRows(VornDoc* doc, const CanvasFrame& frame, const XGraphics& model, int32_t threads)
{
    const int32_t rows = model.fTarget.height;
    if (!doc || threads < 2 || rows < threads)
        return {};
    std::vector<double> weights(size_t(rows) + 1, 0.0);
    bool any = false;
    for (int32_t i = 0; i < doc->CountLayers(); i++) {
        if (VornLayer* layer = doc->Layer(i))
            AddLayer(layer, doc, frame, model, weights, any);
    }
    if (!any)
        return {};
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
