// The 3D layer in the editor's canvas and in renders, for models that show their back faces or
// reach behind the camera: what they draw stays where the model is.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "drawing_support.h"
#include "layer_render_support.h"
#include "mesh3dlayer.h"
#include "model_prefs.h"
#include "qv_raster3d.h"
#include "raster_rows.h"

namespace {

constexpr int32_t kShadedView = 4 | 16;

struct DrawnBox {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int pixels = 0;

    void Add(int x, int y)
    {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        pixels++;
    }
};

// Turned, the model shows three of its sides; unturned it stands as modelled.
void PrepareLayer(
    VornDoc& doc, Mesh3DLayer* layer, const std::string& model, bool allow3D, bool clockwise, bool turned)
{
    doc.fAllow3D = allow3D;
    doc.AddLayer(layer);
    ASSERT_TRUE(layer->SetSourceMesh(model.c_str()));
    ASSERT_GT(layer->Mesh().CountFaces(), 0) << model;
    // Blue faces, yellow back-face outlines: both unlike the editor's white.
    layer->Mesh().SetDefaultColor({ 0, 0, 255, 255 });
    layer->Mesh().SetEdgeColor({ 255, 255, 0, 255 });
    layer->Mesh().SetClockwise(clockwise);
    if (turned) {
        layer->fRotationY.SetValue(0, 0.5f);
        layer->fRotationX.SetValue(0, 0.4f);
    }
    doc.SetCurFrame(1);
}

// The model drawn by the editor's canvas at 100 x 100: the box of what is no longer white.
DrawnBox DrawnInEditor(const std::string& model, bool allow3D, bool clockwise, bool turned)
{
    EditorCanvas canvas;
    auto* layer = new Mesh3DLayer;
    PrepareLayer(canvas.doc, layer, model, allow3D, clockwise, turned);
    ScopedViewQualityFlags shaded(kShadedView);
    int32_t mode = DRAW_CURRENT;
    layer->Draw(&canvas.doc, &canvas.graphics, nullptr, mode, layer, nullptr, nullptr);
    DrawnBox box;
    for (int y = 0; y < 100; y++)
        for (int x = 0; x < 100; x++)
            if (!SameColour(canvas.Pixel(x, y), EditorCanvas::kWhite))
                box.Add(x, y);
    return box;
}

// The same model through the render job's protocol at 100 x 100.
DrawnBox DrawnInRender(const std::string& model, bool allow3D, bool clockwise, bool turned)
{
    RenderBench bench(100, 100, 0);
    auto* layer = new Mesh3DLayer;
    PrepareLayer(bench.doc, layer, model, allow3D, clockwise, turned);
    bench.Render(layer);
    delete bench.settings.fRaster3D;
    DrawnBox box;
    for (int y = 0; y < 100; y++)
        for (int x = 0; x < 100; x++)
            if (bench.Pixel(x, y)[kAlpha] != 0)
                box.Add(x, y);
    return box;
}

using DrawPath = DrawnBox (*)(const std::string&, bool, bool, bool);

const struct {
    const char* name;
    DrawPath draw;
} kPaths[] = {
    { "editor canvas", DrawnInEditor },
    { "render", DrawnInRender },
};

} // namespace

// A cube whose faces all wind the other way shows its back faces within the outline of the
// correct cube, in the editor as in renders, under either camera.
TEST(Mesh3DLayerDraw, AReversedCubeStaysWithinTheCorrectCubesOutline)
{
    const std::string right = std::string(CELVANE_TEST_DATA) + "/models/cube.obj";
    const std::string reversed = std::string(CELVANE_TEST_DATA) + "/models/cube_reversed.obj";
    for (const auto& path : kPaths) {
        for (const bool allow3D : { false, true }) {
            SCOPED_TRACE(std::string(path.name) + (allow3D ? ", 3D camera" : ", flat camera"));
            const DrawnBox outline = path.draw(right, allow3D, false, true);
            const DrawnBox shown = path.draw(reversed, allow3D, false, true);
            ASSERT_GT(outline.pixels, 0);
            ASSERT_GT(shown.pixels, 0) << "the reversed cube draws its back faces";
            EXPECT_GE(shown.left, outline.left);
            EXPECT_GE(shown.top, outline.top);
            EXPECT_LE(shown.right, outline.right);
            EXPECT_LE(shown.bottom, outline.bottom);
        }
    }
}

// A floor below the camera that runs from far ahead to behind it crosses the near plane, and a
// tile lies wholly behind the camera; a ground plane reaches the horizon and far aside. Whichever
// way the faces wind, only what lies ahead shows: below the horizon, never over the top half.
TEST(Mesh3DLayerDraw, FacesBehindTheCameraNeverCoverTheView)
{
    for (const char* model : { "floor_through_camera.obj", "ground_through_camera.obj" }) {
        const std::string path = std::string(CELVANE_TEST_DATA) + "/models/" + model;
        for (const auto& drawing : kPaths) {
            for (const bool clockwise : { false, true }) {
                SCOPED_TRACE(std::string(model) + ", " + drawing.name + (clockwise ? ", clockwise" : ", counter-clockwise"));
                const DrawnBox shown = drawing.draw(path, true, clockwise, false);
                ASSERT_GT(shown.pixels, 0) << "the floor ahead of the camera draws";
                EXPECT_GE(shown.top, 50);
                EXPECT_EQ(shown.bottom, 99);
                EXPECT_LE(shown.pixels, 50 * 100);
            }
        }
    }
}
