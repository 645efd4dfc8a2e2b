/*
 * Compares two ways of turning polygons into antialiased pixel coverage and demands exactly equal
 * results. Random generators produce closed 24.8 fixed-point polygons; one helper feeds them to
 * the AGG rasteriser, another to SmoothCellGrid, and both return lists of runs that are compared
 * element by element. A second test works one level up, on a canvas: it fills a polyline in one
 * call and again edge by edge, first capturing coverage through a recording sink, then comparing
 * the blended raster bytes.
 */
#include "graphics_canvas.h"
#include "qv_graphics.h"
#include "qv_graphics_agg.h"
#include "smooth_cell_grid.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

// One horizontal stretch of pixels from x on row y, with one cover per pixel. Equality includes
// where a run starts and ends, so the same coverage split differently counts as a mismatch.
struct Run {
    int32_t x;
    int32_t y;
    std::vector<uint8_t> covers;
    bool operator==(const Run&) const = default;
};

using Runs = std::vector<Run>;

std::ostream& operator<<(std::ostream& out, const Run& run)
{
    out << "(" << run.x << "," << run.y << ":";
    // The cast makes covers print as numbers; a uint8_t would go to the stream as a character.
    for (const uint8_t c : run.covers)
        out << " " << int(c);
    return out << ")";
}

// The rasteriser as the smooth fills set it up.
struct Rasteriser : QV_AggRasterizer {
    Rasteriser()
    {
        filling_rule(agg::fill_even_odd);
        // AGG passes x from 0 to 1. Adding 0.5 before truncation recovers the table index despite
        // floating-point error: 100 / 255.0 gives 100 again.
        gamma([](double x) { return kSmoothFillGamma[int32_t(x * 255.0 + 0.5)] / 255.0; });
        // No closing edge is added here, so each polygon must repeat its first corner at the end.
        auto_close(false);
    }
};

struct Recorder final : SmoothCoverageSink {
    void Covers(int32_t x, int32_t y, int32_t count, const uint8_t* covers) override
    {
        runs.push_back(Run { x, y, std::vector<uint8_t>(covers, covers + count) });
    }
    Runs runs;
};

using Polygon = std::vector<std::pair<int32_t, int32_t>>; // 24.8, closed

// The polygon must have at least one corner, since the first is read unconditionally.
Runs ByRasteriser(const Polygon& polygon)
{
    Rasteriser rasteriser;
    QV_AggScanline scanline;
    rasteriser.move_to(polygon[0].first, polygon[0].second);
    for (size_t i = 1; i < polygon.size(); i++)
        rasteriser.line_to(polygon[i].first, polygon[i].second);
    Runs runs;
    // False means the polygon left no cells, which is a valid empty result. The call must come
    // before the sweep, and the scanline is then sized from the x bounds.
    if (!rasteriser.rewind_scanlines())
        return runs;
    scanline.reset(rasteriser.min_x(), rasteriser.max_x());
    while (rasteriser.sweep_scanline(scanline)) {
        unsigned spans = scanline.num_spans();
        for (auto span = scanline.begin(); spans > 0; --spans, ++span)
            runs.push_back(Run { span->x, scanline.y(), std::vector<uint8_t>(span->covers, span->covers + span->len) });
    }
    return runs;
}

Runs ByGrid(SmoothCellGrid& grid, const Polygon& polygon)
{
    int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (const auto& [x, y] : polygon) {
        // The shift rounds down for negatives too: -1 (just left of zero) falls in pixel -1, not
        // 0. The box is inclusive on all four sides.
        left = std::min(left, x >> 8);
        right = std::max(right, x >> 8);
        top = std::min(top, y >> 8);
        bottom = std::max(bottom, y >> 8);
    }
    Runs runs;
    if (!grid.Begin(left, top, right, bottom)) {
        // A non-fatal failure, because gtest's fatal macros cannot be used in a function that
        // returns a value.
        ADD_FAILURE() << "the grid refused a box of " << right - left + 1 << " x " << bottom - top + 1;
        return runs;
    }
    std::vector<int32_t> corners;
    for (const auto& [x, y] : polygon) {
        corners.push_back(x);
        corners.push_back(y);
    }
    // The count is of corners, half the number of integers in the array.
    grid.Edges(corners.data(), int32_t(polygon.size()));
    grid.Sweep([&runs](int32_t x, int32_t y, int32_t count, const uint8_t* covers) {
        // EachRun divides what Sweep reports into separate runs, the form in which ByRasteriser
        // collects its spans.
        SmoothCellGrid::EachRun(x, y, count, covers, [&runs](int32_t runX, int32_t runY, int32_t n, const uint8_t* run) {
            runs.push_back(Run { runX, runY, std::vector<uint8_t>(run, run + n) });
        });
    });
    return runs;
}

// A wide stroke's outline as the curves make it: a bending centre line of a few steps with a
// width at each sample, up one side and back down the other; sharp turns fold it over itself.
Polygon StrokeOutline(std::mt19937& random)
{
    std::uniform_real_distribution<float> unit(0, 1);
    const int32_t steps = 1 + int32_t(random() % 8);
    float x = -60 + 300 * unit(random), y = -60 + 300 * unit(random);
    float angle = 6.2832f * unit(random);
    std::vector<QV_Vector2> left, right;
    for (int32_t i = 0; i <= steps; i++) {
        // About one sample in ten has zero width, pinching both sides to a single point; the
        // others reach 0.5 to 12.5 pixels to each side.
        const float h = unit(random) < 0.1f ? 0 : 0.5f + 12 * unit(random) * unit(random);
        left.push_back({ x - std::sin(angle) * h, y + std::cos(angle) * h });
        right.push_back({ x + std::sin(angle) * h, y - std::cos(angle) * h });
        const float length = 30 * unit(random);
        x += std::cos(angle) * length;
        y += std::sin(angle) * length;
        // Roughly one turn in seven is 2.8 radians, about 160 degrees, which doubles the stroke
        // back over itself; the rest stay within 0.4 either way.
        angle += unit(random) < 0.15f ? 2.8f : 0.8f * (unit(random) - 0.5f);
    }
    Polygon polygon;
    const auto add = [&](QV_Vector2 p) { polygon.emplace_back(int32_t(p.x * 256), int32_t(p.y * 256)); };
    // Starting at right[0] closes the outline, because the walk back down the right side ends
    // there.
    add(right[0]);
    for (const QV_Vector2& p : left)
        add(p);
    for (size_t i = right.size(); i-- > 0;)
        add(right[i]);
    return polygon;
}

// Corners anywhere in a box of a fraction of a pixel to 60 pixels, crossing itself at will.
Polygon ScatteredPolygon(std::mt19937& random)
{
    std::uniform_real_distribution<float> unit(0, 1);
    // Multiplying two random factors favours small polygons.
    const float size = 0.2f + 60 * unit(random) * unit(random);
    // These are 24.8 units, so the origin lies within about 39 pixels of zero.
    const int32_t x0 = int32_t(random() % 20000) - 10000, y0 = int32_t(random() % 20000) - 10000;
    Polygon polygon;
    const int32_t corners = 3 + int32_t(random() % 8);
    for (int32_t i = 0; i < corners; i++)
        polygon.emplace_back(x0 + int32_t(size * 256 * unit(random)), y0 + int32_t(size * 256 * unit(random)));
    polygon.push_back(polygon[0]);
    return polygon;
}

// Corners on a lattice of whole and half pixels: vertical and horizontal edges, edges along cell
// borders and corners on them.
Polygon LatticePolygon(std::mt19937& random)
{
    Polygon polygon;
    const int32_t corners = 3 + int32_t(random() % 6);
    // Steps of 128 are half pixels, from -4 to 7.5. Corners may coincide, giving edges of no
    // length.
    for (int32_t i = 0; i < corners; i++)
        polygon.emplace_back(128 * int32_t(random() % 24) - 1024, 128 * int32_t(random() % 24) - 1024);
    polygon.push_back(polygon[0]);
    return polygon;
}

} // namespace

// The grid's covers are the rasteriser's, run for run: strokes with sharp and folding joins, small
// and tiny polygons crossing themselves at any subpixel position on either side of zero, and
// edges along the pixel lattice.
TEST(SmoothCellGrid, CoversAreTheRasterisersRunForRun)
{
    Rasteriser rasteriser;
    uint8_t gamma[256];
    // Read back from the rasteriser, so both sides map coverage through identical values.
    for (int32_t i = 0; i < 256; i++)
        gamma[i] = uint8_t(rasteriser.apply_gamma(unsigned(i)));
    // One grid serves every polygon, so anything left over from one would show up in the next.
    SmoothCellGrid grid(gamma);
    // All families draw from this one generator; changing the draws of one alters the polygons of
    // those after it.
    std::mt19937 random(20261212);
    const struct {
        const char* name;
        Polygon (*make)(std::mt19937&);
    } families[] = {
        { "stroke", StrokeOutline },
        { "scattered", ScatteredPolygon },
        { "lattice", LatticePolygon },
    };
    for (const auto& family : families) {
        int32_t covered = 0;
        for (int32_t k = 0; k < 3000; k++) {
            const Polygon polygon = family.make(random);
            const Runs expected = ByRasteriser(polygon);
            covered += !expected.empty();
            const Runs actual = ByGrid(grid, polygon);
            if (actual != expected) {
                std::string corners;
                for (const auto& [x, y] : polygon)
                    corners.append(" ").append(std::to_string(x)).append(",").append(std::to_string(y));
                // Finds the first differing run. If one list is a prefix of the other, the shorter
                // one is reported as missing.
                size_t i = 0;
                while (i < actual.size() && i < expected.size() && actual[i] == expected[i])
                    i++;
                FAIL() << family.name << " " << k << ", corners" << corners << ": run " << i << " is "
                       << (i < actual.size() ? testing::PrintToString(actual[i]) : "missing")
                       << ", the rasteriser's "
                       << (i < expected.size() ? testing::PrintToString(expected[i]) : "missing");
            }
        }
        // Two empty results also compare equal, so this makes sure most polygons really covered
        // something.
        EXPECT_GT(covered, 2000) << family.name;
    }
}

// A closed polyline filled in one call gives what the same edges filled as a shape give, to a sink
// and blended onto the raster: inside the raster (through the grid), across its edges, beyond the
// clip margin, larger than the grid takes, and left open.
TEST(SmoothCellGrid, PolylineFillsAsItsShapeDoes)
{
    const std::vector<QV_Vector2> cases[] = {
        { { 10.3f, 4.7f }, { 30.9f, 12.2f }, { 27.1f, 16.6f }, { 8.2f, 9.4f }, { 10.3f, 4.7f } },
        { { -5.6f, -3.1f }, { 12.4f, 6.2f }, { 50.2f, 38.7f }, { 44.9f, 45.3f }, { -5.6f, -3.1f } },
        { { -9100.5f, 20.2f }, { 30.1f, 22.8f }, { 28.4f, 27.3f }, { -9100.5f, 20.2f } },
        { { 2.5f, 3.5f }, { 700.0f, 40.5f }, { 40.3f, 700.5f }, { 2.5f, 3.5f } },
        { { 12.5f, 3.5f }, { 40.0f, 30.5f }, { 3.3f, 33.5f } },
    };
    for (size_t k = 0; k < std::size(cases); k++) {
        SCOPED_TRACE(k);
        const std::vector<QV_Vector2>& points = cases[k];
        Recorder byCall, byShape;
        for (Recorder* recorder : { &byCall, &byShape }) {
            Canvas c(48, 40);
            c.g.SetAntialiasing(true);
            c.g.fSmoothSink = recorder;
            if (recorder == &byCall) {
                c.g.FillPolyline(points.data(), int32_t(points.size()));
                if (k == 0) {
                    EXPECT_NE(c.g.fCellGrid, nullptr) << "the small polyline did not go through the grid";
                }
            } else {
                c.g.BeginShape();
                // Joins consecutive points only: the open case's three points give two edges and
                // no closing one.
                for (size_t i = 0; i + 1 < points.size(); i++)
                    c.g.AddEdge(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
                c.g.EndShape();
            }
        }
        EXPECT_EQ(byCall.runs, byShape.runs);
        EXPECT_FALSE(byShape.runs.empty());

        Canvas byCallCanvas(48, 40), byShapeCanvas(48, 40);
        for (Canvas* c : { &byCallCanvas, &byShapeCanvas }) {
            // Neighbouring pixels differ by 5 across and 3 down, so coverage blended one pixel off
            // would change the bytes.
            for (int32_t y = 0; y < 40; y++)
                for (int32_t x = 0; x < 48; x++)
                    c->raster.Set32(x, y, 0x80402010u + uint32_t(x * 5 + y * 3));
            c->g.SetAntialiasing(true);
            c->g.SetColor(200, 90, 30, 170);
        }
        byCallCanvas.g.FillPolyline(points.data(), int32_t(points.size()));
        byShapeCanvas.g.BeginShape();
        for (size_t i = 0; i + 1 < points.size(); i++)
            byShapeCanvas.g.AddEdge(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
        byShapeCanvas.g.EndShape();
        EXPECT_EQ(byCallCanvas.raster.bytes, byShapeCanvas.raster.bytes);
    }
}
