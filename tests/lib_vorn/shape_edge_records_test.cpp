// The key that decides whether a shape's recorded edges may be filled in place of drawing it:
// every setting of the context that moves what a shape draws changes it, and what each shape sets
// for itself does not.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "drawing_support.h"
#include "model_prefs.h"
#include "qv_font.h"
#include "render_settings.h"
#include "shape_edge_records.h"
#include "view_quality.h"

namespace {

using Key = ShapeEdgeRecords::Key;

struct Context : EditorCanvas {
    Key KeyNow(int32_t drawMode = DRAW_BELOW, const RenderSettings* settings = nullptr, int32_t shapes = 5) const
    {
        return ShapeEdgeRecords::KeyOf(graphics, drawMode, settings, shapes);
    }
};

// What a row changes, from a context as `prepare` (when given) leaves it.
struct KeyRow {
    const char* name;
    std::function<void(Context&)> prepare;
    std::function<Key(Context&)> change;
};

// A setting left out of the key would replay stale pixels once changed; a field added to the
// context and named nowhere stops the build beside the key.
TEST(ShapeEdgeRecordsKey, EveryDrawingSettingChangesTheKey)
{
    QV_BaseImage other;
    other.Allocate(100, 80, 32);
    QV_PixelBuffer otherRaster;
    other.GetPixelBuffer(otherRaster);
    QV_BaseImage narrow;
    narrow.Allocate(100, 100, 16);
    QV_PixelBuffer narrowRaster;
    narrow.GetPixelBuffer(narrowRaster);
    std::unique_ptr<QV_Font> font(QV_Font::CreateBuiltIn(1));
    ASSERT_NE(font, nullptr);
    RenderSettings settings;
    const auto noisy = [](Context& c) { c.graphics.SetLineNoise(4, 9, 2); };

    const std::vector<KeyRow> rows = {
        { "matrix", nullptr, [](Context& c) { c.graphics.Translate(0.25f, 0); return c.KeyNow(); } },
        { "view mode", nullptr,
            [](Context& c) { c.graphics.fViewMode = QV_Graphics::kViewPlain; return c.KeyNow(); } },
        { "pan x", nullptr, [](Context& c) { c.graphics.fPanX = 0.5f; return c.KeyNow(); } },
        { "pan y", nullptr, [](Context& c) { c.graphics.fPanY = 0.5f; return c.KeyNow(); } },
        { "zoom", nullptr, [](Context& c) { c.graphics.fZoom = 2; return c.KeyNow(); } },
        { "rotation", nullptr, [](Context& c) { c.graphics.fRotation = 0.3f; return c.KeyNow(); } },
        { "axis aligned", nullptr,
            [](Context& c) { c.graphics.fAxisAligned = !c.graphics.fAxisAligned; return c.KeyNow(); } },
        { "target size", nullptr, [&](Context& c) { c.graphics.SetRaster(&otherRaster); return c.KeyNow(); } },
        { "target depth", nullptr, [&](Context& c) { c.graphics.SetRaster(&narrowRaster); return c.KeyNow(); } },
        { "clip", nullptr, [](Context& c) { c.graphics.fClipRect.right -= 10; return c.KeyNow(); } },
        { "mask", nullptr, [](Context& c) { c.graphics.PushMask(true); return c.KeyNow(); } },
        { "tracked bounds", nullptr, [](Context& c) { c.graphics.fTrackBounds = true; return c.KeyNow(); } },
        { "antialiasing", nullptr, [](Context& c) { c.graphics.SetAntialiasing(true); return c.KeyNow(); } },
        { "smoothing", nullptr,
            [](Context& c) { c.graphics.SetSmoothing(!c.graphics.fSmoothing); return c.KeyNow(); } },
        { "curve tolerance", nullptr,
            [](Context& c) { c.graphics.SetBezierTolerance(0.37f); return c.KeyNow(); } },
        { "font", nullptr, [&](Context& c) { c.graphics.SetFont(font.get()); return c.KeyNow(); } },
        { "curve steps", nullptr, [](Context& c) { c.graphics.fCurveSteps += 3; return c.KeyNow(); } },
        { "line noise", nullptr, [](Context& c) { c.graphics.SetLineNoise(0, 1, 0); return c.KeyNow(); } },
        { "noise amplitude", noisy, [](Context& c) { c.graphics.SetLineNoise(5, 9, 2); return c.KeyNow(); } },
        { "noise wavelength", noisy, [](Context& c) { c.graphics.SetLineNoise(4, 10, 2); return c.KeyNow(); } },
        { "noise seed", noisy, [](Context& c) { c.graphics.SetLineNoise(4, 9, 3); return c.KeyNow(); } },
        { "outline fills", nullptr,
            [](Context& c) { c.graphics.fOutlineFills = !c.graphics.fOutlineFills; return c.KeyNow(); } },
        { "smooth texture", nullptr,
            [](Context& c) { c.graphics.fSmoothTexture = !c.graphics.fSmoothTexture; return c.KeyNow(); } },
        { "draw mode", nullptr, [](Context& c) { return c.KeyNow(DRAW_CURRENT); } },
        { "render settings", nullptr, [&](Context& c) { return c.KeyNow(DRAW_BELOW, &settings); } },
        { "shape count", nullptr, [](Context& c) { return c.KeyNow(DRAW_BELOW, nullptr, 6); } },
        { "view quality", nullptr,
            [](Context& c) {
                ScopedViewQualityFlags flags(ViewQualityFlags() ^ kQualityFills);
                return c.KeyNow();
            } },
    };
    for (const KeyRow& row : rows) {
        SCOPED_TRACE(row.name);
        Context context, twin;
        if (row.prepare) {
            row.prepare(context);
            row.prepare(twin);
        }
        const Key before = context.KeyNow();
        EXPECT_TRUE(before == twin.KeyNow()) << "the same set-up gives the same key";
        EXPECT_FALSE(row.change(context) == before);
    }
}

// Each shape sets its colour, pen width and fill mode before it draws with them, and noise left
// set but switched off moves nothing: a layer drawn after others left them otherwise still fills
// its recorded edges. The band is no part of the key either, as the records hold every row.
TEST(ShapeEdgeRecordsKey, WhatEachShapeSetsForItselfLeavesTheKey)
{
    const std::vector<std::pair<const char*, std::function<void(XGraphics&)>>> changes = {
        { "colour", [](XGraphics& g) { g.SetColorStruct(rgb_color { 1, 2, 3, 4 }); } },
        { "pen width", [](XGraphics& g) { g.SetPenWidth(g.fPenWidth + 5); } },
        { "fill mode", [](XGraphics& g) { g.SetFillMode(QV_Graphics::kFillChecker); } },
        { "noise switched off",
            [](XGraphics& g) {
                g.SetLineNoise(7, 8, 9);
                g.fLineNoise = false;
            } },
        { "band", [](XGraphics& g) { g.SetBand(20, 40); } },
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        Context context;
        const Key before = context.KeyNow();
        change(context.graphics);
        EXPECT_TRUE(context.KeyNow() == before);
    }
}

// The drawing state a context hands on comes back whole in another.
TEST(ShapeEdgeRecordsKey, DrawingStateGoesAcrossWhole)
{
    std::unique_ptr<QV_Font> font(QV_Font::CreateBuiltIn(1));
    Context from;
    from.graphics.SetAntialiasing(true);
    from.graphics.SetColorStruct(rgb_color { 9, 8, 7, 6 });
    from.graphics.SetPenWidth(3);
    from.graphics.SetSmoothing(true);
    from.graphics.SetBezierTolerance(0.4f);
    from.graphics.SetFont(font.get());
    from.graphics.SetFillMode(QV_Graphics::kFillChecker);
    from.graphics.fCurveSteps = 11;
    from.graphics.SetLineNoise(4, 5, 6);
    from.graphics.fOutlineFills = true;
    from.graphics.fSmoothTexture = true;
    Context to;
    ASSERT_FALSE(to.graphics.DrawingState() == from.graphics.DrawingState());
    to.graphics.TakeDrawingState(from.graphics);
    EXPECT_TRUE(to.graphics.DrawingState() == from.graphics.DrawingState());
    Context again;
    again.graphics.SetDrawingState(from.graphics.DrawingState());
    EXPECT_TRUE(again.graphics.DrawingState() == from.graphics.DrawingState());
}

} // namespace
