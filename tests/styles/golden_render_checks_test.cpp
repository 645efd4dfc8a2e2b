// Beside the golden renders (which the code under test wrote): checks whose expected pixels come
// from the document's own values and the plain formulas, not from an earlier render.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "composite_modes.h"
#include "image_format_registry.h"
#include "raster_rows.h"
#include "render_job.h"
#include "render_settings.h"
#include "shape_style_factory.h"
#include "vector_shapes.h"
#include "vorndoc.h"

namespace {

// One unit of document space is half the frame height, 24 pixels, so the width covers x from about
// -1.33 to 1.33.
constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;
const rgb_color kWhite { 255, 255, 255, 255 };
const rgb_color kBlack { 0, 0, 0, 255 };

// Holds one document and the raster it was last rendered into. A test adds layers, calls Render()
// and then reads colours through At() or Pixel(). Tests that need several renders call
// NewDocument() before each one, so no layer carries over.
class DocumentChecks : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterShapeStyles();
        ImageFormatRegistry::Init();
        NewDocument();
    }
    // A fresh white document of 64 x 48.
    void NewDocument()
    {
        doc = std::make_unique<VornDoc>();
        ASSERT_TRUE(doc->SetShape(kWidth, kHeight));
        doc->fBackColor = kWhite;
    }
    void TearDown() override { ImageFormatRegistry::Free(); }

    // Frame 0 of the document, in memory.
    void Render()
    {
        ASSERT_EQ(image.Allocate(kWidth, kHeight, 32), 0);
        RenderSettings settings;
        settings.fDoc = doc.get();
        settings.fImage = &image;
        settings.fFormat = BmpWriterIndex;
        RenderJob job;
        job.fSettings = &settings;
        // RenderFrame() does one step of the work and returns true while more remains, so the
        // status is read after the loop has run out.
        while (job.RenderFrame()) { }
        ASSERT_EQ(job.LastStatus(), 0) << job.LastError().CString();
    }

    // The pixel under a point of the frame (the default camera: the frame's height spans -1..1).
    rgb_color At(float x, float y) const
    {
        // Rows count downwards while y points up, hence the minus for py. The point (-0.8, 0.45)
        // gives 32 - 19.2 = 12.8 and 24 - 10.8 = 13.2, so pixel (12, 13).
        const int32_t px = int32_t(std::floor(kWidth / 2.0f + x * kHeight / 2.0f));
        const int32_t py = int32_t(std::floor(kHeight / 2.0f - y * kHeight / 2.0f));
        return Pixel(px, py);
    }
    rgb_color Pixel(int32_t x, int32_t y) const
    {
        // The channel constants pick the bytes, so the tests don't depend on the channel order in
        // the raster. No range check is made here; callers keep x and y within the frame.
        const uint8_t* p = RasterPixel(image.buffer, x, y);
        return rgb_color { p[kRed], p[kGreen], p[kBlue], p[kAlpha] };
    }

    std::unique_ptr<VornDoc> doc;
    QV_BaseImage image;
};

bool SameColor(rgb_color a, rgb_color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

std::string Text(rgb_color c)
{
    return std::string("(") + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", "
        + std::to_string(c.a) + ")";
}

::testing::AssertionResult Near(rgb_color actual, rgb_color expected, int32_t tolerance = 0)
{
    // The subtraction is done in int, so a darker channel gives a negative difference instead of
    // wrapping. Alpha counts like the colours, and a difference equal to the tolerance still
    // passes.
    const int32_t d[4] = { actual.r - expected.r, actual.g - expected.g, actual.b - expected.b,
        actual.a - expected.a };
    for (int32_t v : d) {
        if (std::abs(v) > tolerance)
            return ::testing::AssertionFailure() << Text(actual) << " against " << Text(expected);
    }
    return ::testing::AssertionSuccess();
}

TEST_F(DocumentChecks, TheCentreOfAnOpaqueShapeHasItsFillColour)
{
    struct Rect {
        float x0, y0, x1, y1;
        rgb_color fill;
    };
    // The rectangles don't overlap, and each centre is at least 8 pixels from its nearest edge
    // (0.35 * 24 = 8.4), so neither outline nor antialiasing reaches the sampled pixel.
    const Rect rects[] = { { -1.2f, 0.8f, -0.4f, 0.1f, { 220, 40, 40, 255 } },
        { 0.1f, 0.9f, 1.2f, 0.2f, { 30, 160, 70, 255 } }, { -0.6f, -0.2f, 0.7f, -0.9f, { 12, 34, 200, 255 } } };
    MeshLayer* layer = NewLayer("Shapes");
    for (const Rect& r : rects)
        AddRect(layer, r.x0, r.y0, r.x1, r.y1, r.fill, kBlack, 0.02f);
    doc->AddLayer(layer);
    Render();
    for (const Rect& r : rects)
        EXPECT_TRUE(Near(At((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2), r.fill));
    // The leftmost edge is at 32 - 1.2 * 24 = 3.2 and the topmost at 24 - 0.9 * 24 = 2.4, so pixel
    // (1, 1) shows the background.
    EXPECT_TRUE(Near(Pixel(1, 1), kWhite));
}

TEST_F(DocumentChecks, TheShadowLiesAtTheKeyedOffset)
{
    // A hard black shadow 8 pixels away (a sixth of the frame height) along each keyed angle:
    // beside the shape, a pixel is black exactly where the shape's inside lies 8 pixels back.
    const rgb_color fill { 240, 200, 40, 255 };
    const float pi = 3.14159265f;
    struct Case {
        float angle;
        int32_t dx;
        int32_t dy;
    };
    // Angles turn counterclockwise but rows count downwards, so pi / 2 moves the shadow up, to dy
    // = -8. At pi / 4 each part is 8 * 0.707 = 5.66, rounded to 6; the neighbourhood test below
    // absorbs the rounding.
    const Case cases[] = { { 0, 8, 0 }, { pi / 2, 0, -8 }, { pi, -8, 0 }, { -pi / 2, 0, 8 }, { pi / 4, 6, -6 } };
    auto build = [&](bool shadow, float angle) {
        NewDocument();
        MeshLayer* layer = NewLayer("Shadowed");
        AddRect(layer, -0.5f, 0.5f, 0.5f, -0.5f, fill, kBlack, 0);
        layer->fLayerShadow.SetValue(0, shadow);
        layer->fShadowAngle.SetValue(0, angle);
        layer->fShadowOffset.SetValue(0, 8.0f / kHeight);
        // Without blur, expansion and noise the shadow is an exact copy of the shape, which makes
        // a plain shift predict it.
        layer->fShadowBlur.SetValue(0, 0);
        layer->fShadowExpansion.SetValue(0, 0);
        layer->fShadowNoiseAmp.SetValue(0, 0);
        layer->fShadowColor.SetValue(0, kBlack);
        doc->AddLayer(layer);
        Render();
    };
    // The render without shadow has to be copied out first, because each later build() draws over
    // the same image.
    build(false, 0);
    std::vector<rgb_color> plain;
    for (int32_t y = 0; y < kHeight; y++)
        for (int32_t x = 0; x < kWidth; x++)
            plain.push_back(Pixel(x, y));
    // Whether every pixel around (x, y) is the colour in the render without shadow; outside the
    // frame counts as background.
    auto all = [&](int32_t x, int32_t y, rgb_color c) {
        for (int32_t j = y - 1; j <= y + 1; j++)
            for (int32_t i = x - 1; i <= x + 1; i++) {
                const bool inside = i >= 0 && j >= 0 && i < kWidth && j < kHeight;
                if (!SameColor(inside ? plain[size_t(j * kWidth + i)] : kWhite, c))
                    return false;
            }
        return true;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        build(true, c.angle);
        int32_t shadowPixels = 0;
        int32_t wrong = 0;
        std::string first;
        for (int32_t y = 0; y < kHeight; y++) {
            for (int32_t x = 0; x < kWidth; x++) {
                // Pixels on or touching the shape are skipped: there the shape or its own edge
                // covers the shadow.
                if (!all(x, y, kWhite))
                    continue;
                const int32_t sx = x - c.dx;
                const int32_t sy = y - c.dy;
                // Looks back along the offset in the plain render: fill all around there means
                // shadow here, white all around means background.
                const bool shadowed = all(sx, sy, fill);
                if (!shadowed && !all(sx, sy, kWhite))
                    continue; // the shadow's antialiased edge
                shadowPixels += shadowed;
                // The counter is reached only on a mismatch, so it counts them all while the text
                // keeps the first.
                if (!Near(Pixel(x, y), shadowed ? kBlack : kWhite) && wrong++ == 0)
                    first = std::to_string(x) + ", " + std::to_string(y) + ": " + Text(Pixel(x, y));
            }
        }
        // Keeps the test from passing with nothing compared. At angle 0 the 24 pixel wide shape
        // leaves about 6 columns of 22 rows, 132 pixels, of clear shadow beside it.
        EXPECT_GT(shadowPixels, 100);
        EXPECT_EQ(wrong, 0) << first;
    }
}

TEST_F(DocumentChecks, BlendModesFollowTheirFormulas)
{
    const rgb_color below { 200, 120, 40, 255 };
    const rgb_color above { 90, 180, 230, 255 };
    struct Case {
        int32_t mode;
        // s is the channel of the upper layer and d that of the layer below it.
        std::function<int32_t(int32_t s, int32_t d)> formula;
        int32_t tolerance;
    };
    // Multiply and screen divide by 255, so their rounding may differ by one; the others are exact
    // integers. For red, with s = 90 and d = 200, multiply gives 71, screen 219, add 255 (clamped
    // from 290) and difference 110.
    const Case cases[] = {
        { BM_NORMAL, [](int32_t s, int32_t) { return s; }, 0 },
        { BM_MULTIPLY, [](int32_t s, int32_t d) { return int32_t(std::lround(s * d / 255.0)); }, 1 },
        { BM_SCREEN, [](int32_t s, int32_t d) { return 255 - int32_t(std::lround((255 - s) * (255 - d) / 255.0)); },
            1 },
        { BM_ADD, [](int32_t s, int32_t d) { return std::min(255, s + d); }, 0 },
        { BM_DIFFERENCE, [](int32_t s, int32_t d) { return std::abs(s - d); }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        NewDocument();
        MeshLayer* bottom = NewLayer("Below");
        AddRect(bottom, -1.0f, 0.8f, 0.3f, -0.8f, below, kBlack, 0);
        doc->AddLayer(bottom);
        // Added second, so it lies on top. The two rectangles share x from -0.3 to 0.3, which
        // leaves part of the lower one uncovered.
        MeshLayer* top = NewLayer("Above");
        AddRect(top, -0.3f, 0.6f, 1.0f, -0.6f, above, kBlack, 0);
        top->SetBlendingMode(c.mode);
        doc->AddLayer(top);
        Render();
        // Each formula stays within 0..255 for these colours, so the casts lose nothing.
        const rgb_color expected { uint8_t(c.formula(above.r, below.r)), uint8_t(c.formula(above.g, below.g)),
            uint8_t(c.formula(above.b, below.b)), 255 };
        EXPECT_TRUE(Near(At(0, 0), expected, c.tolerance));
        // Beside the upper rectangle the mode must leave the lower colour untouched.
        EXPECT_TRUE(Near(At(-0.7f, 0), below));
    }
}

} // namespace
