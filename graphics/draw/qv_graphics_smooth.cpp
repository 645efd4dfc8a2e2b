// Smooth (anti-aliased) shape filling: the edges of a shape are handed to the scan-line
// rasteriser in 24.8 fixed point and rendered once per shape with straight-alpha blending.
#include "agg_renderer_base.h"
#include "agg_renderer_scanline.h"
#include "agg_scanline_u.h"
#include "qv_graphics.h"
#include "qv_graphics_agg.h"
#include "qv_graphics_internal.h"
#include "smooth_cell_grid.h"
#include <algorithm>
#include <cmath>
#include <new>

using namespace qv_graphics;

const uint8_t kSmoothFillGamma[256] = {
    0, 0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 7, 7, 8, 8, //
    9, 10, 10, 11, 11, 12, 13, 13, 14, 14, 15, 16, 16, 17, 18, 18, //
    19, 19, 20, 21, 21, 22, 22, 23, 24, 24, 25, 25, 26, 27, 27, 28, //
    29, 29, 30, 30, 31, 32, 32, 33, 34, 34, 35, 36, 36, 37, 37, 38, //
    39, 39, 40, 41, 41, 42, 43, 43, 44, 45, 45, 46, 47, 47, 48, 49, //
    49, 50, 51, 51, 52, 53, 53, 54, 55, 55, 56, 57, 57, 58, 59, 60, //
    60, 61, 62, 62, 63, 64, 65, 65, 66, 67, 68, 68, 69, 70, 71, 71, //
    72, 73, 74, 74, 75, 76, 77, 78, 78, 79, 80, 81, 82, 83, 83, 84, //
    85, 86, 87, 88, 89, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, //
    100, 101, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 114, 115, //
    116, 117, 118, 119, 120, 121, 122, 123, 124, 126, 127, 128, 129, 130, 131, 132, //
    134, 135, 136, 137, 139, 140, 141, 142, 144, 145, 146, 147, 149, 150, 151, 153, //
    154, 155, 157, 158, 159, 161, 162, 164, 165, 166, 168, 169, 171, 172, 174, 175, //
    177, 178, 180, 181, 183, 184, 186, 188, 189, 191, 192, 194, 195, 197, 199, 200, //
    202, 204, 205, 207, 209, 210, 212, 214, 215, 217, 219, 220, 222, 224, 225, 227, //
    229, 230, 232, 234, 236, 237, 239, 241, 242, 244, 246, 248, 249, 251, 253, 255, //
};

namespace {

// The rasteriser's gamma hook takes a function of 0..1 and stores round(f(i / 255) x 255) for
// each coverage i; handing back the table's entries over 255 stores them exactly.
struct TableGamma {
    double operator()(double x) const
    {
        const int32_t i = int32_t(x * 255.0 + 0.5);
        return kSmoothFillGamma[i < 0 ? 0 : (i > 255 ? 255 : i)] / 255.0;
    }
};

// 24.8 fixed point by truncation toward zero; NaN never arrives (the caller clamps it away).
int32_t Subpixel(float v)
{
    return TruncToInt(double(v) * 256.0);
}

// Edges are clamped to this many pixels either way before they reach the rasteriser.
constexpr float kEdgeLimit = 23000.0f;
// A span's start and length are 16-bit in the scan line: edges far outside the raster (a zoomed-in
// shape) are cut at this margin, so that no span wraps round and no pixel inside changes; the
// margin keeps clipping away from everything an ordinary drawing reaches.
constexpr double kClipMargin = 8000.0;
// Where the path starts out, so that the first edge of a shape always moves there.
constexpr float kNoLastPoint = -1234.0f;
// The rasteriser keeps at most 1024 blocks of 4096 cells.
constexpr int64_t kRasteriserCells = int64_t(1024) * 4096;

int32_t EdgeSubpixel(float v)
{
    return Subpixel(ClampFloat(v, -kEdgeLimit, kEdgeLimit));
}

} // namespace

void QV_Graphics::FreeAggObjects()
{
    delete fAggScanline;
    delete fAggRasterizer;
    delete fAggPixelFormat;
    delete fAggBuffer;
    fAggScanline = nullptr;
    fAggRasterizer = nullptr;
    fAggPixelFormat = nullptr;
    fAggBuffer = nullptr;
}

void QV_Graphics::SetAntialiasing(bool on)
{
    FreeAggObjects();
    fAntialias = false;
    // The objects render 32-bit pixels only; any other target keeps the scan-line filler.
    if (!on || !fTarget.pixels || fTarget.bytesPerPixel != 4)
        return;
    fAggBuffer = new (std::nothrow) QV_AggBuffer;
    if (!fAggBuffer)
        return;
    // The buffer takes the lowest row in memory and a signed stride; a bottom-up raster's first
    // row is its highest.
    uint8_t* lowest = fTarget.rowBytes < 0 ? fTarget.pixels + ptrdiff_t(fTarget.height - 1) * fTarget.rowBytes
                                           : fTarget.pixels;
    fAggBuffer->attach(lowest, unsigned(fTarget.width), unsigned(fTarget.height), fTarget.rowBytes);
    fAggPixelFormat = new (std::nothrow) QV_AggPixelFormat(*fAggBuffer);
    fAggRasterizer = new (std::nothrow) QV_AggRasterizer;
    fAggScanline = new (std::nothrow) QV_AggScanline;
    if (!fAggPixelFormat || !fAggRasterizer || !fAggScanline) {
        FreeAggObjects();
        return;
    }
    fAggRasterizer->filling_rule(agg::fill_even_odd);
    fAggRasterizer->gamma(TableGamma());
    // Shapes arrive as sets of edges in any order and direction (rectangles, rounded corners,
    // bone capsules mix separate curves and lines). Closing each run of edges on its own would
    // add a chord per run; under the even-odd rule the unclosed edges of a closed outline already
    // fill it exactly, whatever their order.
    fAggRasterizer->auto_close(false);
    fAggRasterizer->clip_box(-kClipMargin, -kClipMargin, fTarget.width + kClipMargin, fTarget.height + kClipMargin);
    fAntialias = true;
}

void QV_Graphics::ResetAggPath()
{
    if (fAggRasterizer)
        fAggRasterizer->reset();
    fAggLastX = fAggLastY = kNoLastPoint;
}

void QV_Graphics::AggAddEdge(float& x0, float& y0, float& x1, float& y1)
{
    x0 = ClampFloat(x0, -kEdgeLimit, kEdgeLimit);
    y0 = ClampFloat(y0, -kEdgeLimit, kEdgeLimit);
    x1 = ClampFloat(x1, -kEdgeLimit, kEdgeLimit);
    y1 = ClampFloat(y1, -kEdgeLimit, kEdgeLimit);
    if (!fAggRasterizer)
        return;
    if (std::fabs(x0 - fAggLastX) > 1e-6f || std::fabs(y0 - fAggLastY) > 1e-6f)
        fAggRasterizer->move_to(Subpixel(x0), Subpixel(y0));
    // The cell store counts an edge 16,384 pixels wide or more twice (it adds its halves and
    // then the whole), which turns the fill beside it inside out: such edges go in pieces.
    const float kWidestEdge = 16000.0f;
    const int32_t cuts = int32_t(std::fabs(x1 - x0) / kWidestEdge);
    for (int32_t i = 1; i <= cuts; i++) {
        const float t = float(i) / float(cuts + 1);
        fAggRasterizer->line_to(Subpixel(x0 + (x1 - x0) * t), Subpixel(y0 + (y1 - y0) * t));
    }
    fAggRasterizer->line_to(Subpixel(x1), Subpixel(y1));
    fAggLastX = x1;
    fAggLastY = y1;
}

void SmoothCoverageSink::CoverRow(int32_t x, int32_t y, int32_t count, const uint8_t* covers)
{
    SmoothCellGrid::EachRun(x, y, count, covers,
        [this](int32_t runX, int32_t runY, int32_t n, const uint8_t* run) { Covers(runX, runY, n, run); });
}

// The same runs, clipped to the target the same way, as the solid renderer would blend.
void QV_Graphics::SweepToSink()
{
    QV_AggRasterizer& rasterizer = *fAggRasterizer;
    QV_AggScanline& scanline = *fAggScanline;
    if (!rasterizer.rewind_scanlines())
        return;
    scanline.reset(rasterizer.min_x(), rasterizer.max_x());
    while (rasterizer.sweep_scanline(scanline)) {
        unsigned spans = scanline.num_spans();
        for (auto span = scanline.begin(); spans > 0; --spans, ++span) {
            int32_t x = span->x, count = span->len;
            const uint8_t* covers = span->covers;
            if (InBand(scanline.y())
                && ClipCoverRun(fTarget.width, fTarget.height, x, scanline.y(), count, covers))
                fSmoothSink->Covers(x, scanline.y(), count, covers);
        }
    }
}

void QV_Graphics::RenderSmoothShape()
{
    if (!fAggRasterizer || !fAggPixelFormat || !fAggScanline)
        return;
    if (fSmoothSink) {
        SweepToSink();
        fAggRasterizer->reset();
        return;
    }
    agg::renderer_base<QV_AggPixelFormat> base(*fAggPixelFormat);
    base.clip_box(
        0, fBandTop, fTarget.width - 1, fBandBottom < fTarget.height - 1 ? fBandBottom : fTarget.height - 1);
    agg::render_scanlines_aa_solid(
        *fAggRasterizer, *fAggScanline, base, agg::rgba8(fColor.r, fColor.g, fColor.b, fColor.a));
    fAggRasterizer->reset();
}

bool QV_Graphics::FillSmallSmoothPolygon(const QV_Vector2* points, int32_t count)
{
    if (!fAntialias || fFillMode != kFillPlain || !fAggRasterizer || !fAggPixelFormat || count < 2)
        return false;
    if (!fCellGrid) {
        uint8_t gamma[256];
        for (int32_t i = 0; i < 256; i++)
            gamma[i] = uint8_t(fAggRasterizer->apply_gamma(unsigned(i)));
        fCellGrid = new (std::nothrow) SmoothCellGrid(gamma);
        if (!fCellGrid)
            return false;
    }
    // The grid takes the path the rasteriser would: the same clamped points in the same fixed
    // point, one run of edges from a move to the first point (the rasteriser moves only when it
    // differs from where a path starts out), closed, none of them cut at the clip box.
    const float firstX = ClampFloat(points[0].x, -kEdgeLimit, kEdgeLimit);
    const float firstY = ClampFloat(points[0].y, -kEdgeLimit, kEdgeLimit);
    if (!(std::fabs(firstX - kNoLastPoint) > 1e-6f || std::fabs(firstY - kNoLastPoint) > 1e-6f))
        return false;
    int32_t* corners = fCellGrid->Corners(count);
    if (!corners)
        return false;
    const int32_t clipLow = agg::iround(-kClipMargin * double(agg::poly_subpixel_scale));
    const int32_t clipRight = agg::iround((fTarget.width + kClipMargin) * double(agg::poly_subpixel_scale));
    const int32_t clipBottom = agg::iround((fTarget.height + kClipMargin) * double(agg::poly_subpixel_scale));
    int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (int32_t i = 0; i < count; i++) {
        const int32_t x = EdgeSubpixel(points[i].x), y = EdgeSubpixel(points[i].y);
        if (x < clipLow || x > clipRight || y < clipLow || y > clipBottom)
            return false;
        corners[2 * i] = x;
        corners[2 * i + 1] = y;
        left = std::min(left, x >> agg::poly_subpixel_shift);
        right = std::max(right, x >> agg::poly_subpixel_shift);
        top = std::min(top, y >> agg::poly_subpixel_shift);
        bottom = std::max(bottom, y >> agg::poly_subpixel_shift);
    }
    if (corners[0] != corners[2 * count - 2] || corners[1] != corners[2 * count - 1])
        return false;
    // Nor may the rasteriser run out of cells, which drops the rest: an edge makes at most a cell
    // per column and row of the box it crosses.
    if (int64_t(count) * (int64_t(right) - left + int64_t(bottom) - top + 2) > kRasteriserCells)
        return false;
    if (!fCellGrid->Begin(left, top, right, bottom))
        return false;
    fCellGrid->Edges(corners, count);
    if (fSmoothSink) {
        fCellGrid->Sweep([this](int32_t x, int32_t y, int32_t n, const uint8_t* covers) {
            if (InBand(y) && ClipCoverRun(fTarget.width, fTarget.height, x, y, n, covers))
                fSmoothSink->CoverRow(x, y, n, covers);
        });
    } else {
        agg::renderer_base<QV_AggPixelFormat> base(*fAggPixelFormat);
        base.clip_box(
        0, fBandTop, fTarget.width - 1, fBandBottom < fTarget.height - 1 ? fBandBottom : fTarget.height - 1);
        const agg::rgba8 color(fColor.r, fColor.g, fColor.b, fColor.a);
        const auto blend = [&base, &color](int32_t x, int32_t y, int32_t n, const uint8_t* covers) {
            base.blend_solid_hspan(x, y, n, color, covers);
        };
        fCellGrid->Sweep([&blend](int32_t x, int32_t y, int32_t n, const uint8_t* covers) {
            SmoothCellGrid::EachRun(x, y, n, covers, blend);
        });
    }
    // The path left as the shape would leave it.
    ResetAggPath();
    fAggLastX = ClampFloat(points[count - 1].x, -kEdgeLimit, kEdgeLimit);
    fAggLastY = ClampFloat(points[count - 1].y, -kEdgeLimit, kEdgeLimit);
    return true;
}
