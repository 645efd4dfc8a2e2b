// One shape effect applied per iteration, the way the vector layer renders a shape: a 400 x 400
// pixel disc in a full-HD layer frame with a work buffer of the frame's size. The effects that
// work on the shape's rectangle or on a bounded part of the frame must not cost in proportion to
// the frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "blend_tables.h"
#include "m_shapestyle.h"
#include "qv_graphics.h"
#include "shape_style_factory.h"
#include "ss_halo.h"
#include "ss_shaded.h"
#include "ss_soft.h"
#include "style_document.h"
#include "xgraphics.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int32_t kLeft = 760;
constexpr int32_t kTop = 340;
constexpr int32_t kSide = 400;

struct Raster {
    Raster()
        : bytes(static_cast<size_t>(kWidth) * kHeight * 4, 0)
    {
        buffer = QV_PixelBuffer { bytes.data(), kWidth, kHeight, 32, 4, kWidth * 4 };
    }
    std::vector<uint8_t> bytes;
    QV_PixelBuffer buffer;
};

class BenchDocument : public StyleDocument {
public:
    int32_t HeightPixels() override { return kHeight; }
    int32_t CurrentFrame() override { return 0; }
    const char* CurrentToolName() override { return ""; }
};

void PaintDisc(Raster& target)
{
    const float r = kSide / 2.0f;
    for (int32_t y = 0; y < kSide; y++)
        for (int32_t x = 0; x < kSide; x++) {
            const float dx = x + 0.5f - r;
            const float dy = y + 0.5f - r;
            uint8_t* p = target.buffer.pixels + (size_t(kTop + y) * kWidth + kLeft + x) * 4;
            p[0] = 40;
            p[1] = 160;
            p[2] = 220;
            p[3] = dx * dx + dy * dy < r * r ? 255 : 0;
        }
}

void ApplyEffect(benchmark::State& state)
{
    BuildBlendTables();
    RegisterShapeStyles();
    const int32_t index = static_cast<int32_t>(state.range(0));
    std::unique_ptr<M_ShapeStyle> style(NewShapeStyle(kFirstShapeStyleId + index));
    Raster target;
    Raster work;
    XGraphics graphics;
    graphics.SetRaster(&target.buffer);
    graphics.fViewMode = QV_Graphics::kViewCentered;
    graphics.BeginDraw();
    BenchDocument doc;
    const QV_Rect rect { kLeft, kTop, kLeft + kSide - 1, kTop + kSide - 1 };
    QV_BBox bounds;
    const float half = kSide / static_cast<float>(kHeight);
    bounds.min = QV_Vector3 { -half, -half, 0 };
    bounds.max = QV_Vector3 { half, half, 0 };
    for (auto _ : state) {
        state.PauseTiming();
        PaintDisc(target);
        state.ResumeTiming();
        QV_PixelBuffer shape;
        shape = target.buffer;
        shape.pixels += (size_t(kTop) * kWidth + kLeft) * 4;
        shape.width = kSide;
        shape.height = kSide;
        style->ApplyInLayer(&graphics, &shape, rect, bounds, &work.buffer, &doc, nullptr, 1.0f, nullptr, 1);
        benchmark::DoNotOptimize(target.bytes.data());
    }
}

// The blurs of the shaded, soft edge and halo effects over the whole frame, at a radius in
// pixels: their cost must not grow with the radius, so that an output rendered many times larger
// than the document, whose radii grow with it, stays as fast per pixel.
void LargeBlur(benchmark::State& state)
{
    BuildBlendTables();
    const int32_t index = static_cast<int32_t>(state.range(0));
    const float radius = static_cast<float>(state.range(1)) / kHeight;
    std::unique_ptr<M_ShapeStyle> style;
    if (index == kStyleShaded)
        style.reset(new SS_Shaded(0, 10.0f / kHeight, radius, rgb_color { 0, 0, 0, 255 }));
    else if (index == kStyleSoftEdge)
        style.reset(new SS_Soft(radius));
    else {
        auto* halo = new SS_Halo();
        halo->fBlurRadius.SetValue(0, radius);
        style.reset(halo);
    }
    Raster target;
    Raster work;
    XGraphics graphics;
    graphics.SetRaster(&target.buffer);
    graphics.fViewMode = QV_Graphics::kViewCentered;
    graphics.BeginDraw();
    BenchDocument doc;
    const QV_Rect rect { 0, 0, kWidth - 1, kHeight - 1 };
    for (auto _ : state) {
        state.PauseTiming();
        PaintDisc(target);
        state.ResumeTiming();
        style->ApplyInLayer(&graphics, &target.buffer, rect, QV_BBox {}, &work.buffer, &doc, nullptr, 1.0f, nullptr, 1);
        benchmark::DoNotOptimize(target.bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

} // namespace

BENCHMARK(LargeBlur)
    ->ArgsProduct({ { kStyleShaded, kStyleSoftEdge, kStyleHalo }, { 64, 256, 1000, 4000 } })
    ->ArgNames({ "style", "radius" })
    ->Unit(benchmark::kMillisecond);

// Every kind but the textures, which need an image file.
BENCHMARK(ApplyEffect)
    ->DenseRange(kStyleShaded, kStyleGradient)
    ->Arg(kStyleSketchy)
    ->Arg(kStyleAngledPen)
    ->Arg(kStyleGradient2)
    ->Unit(benchmark::kMillisecond);
