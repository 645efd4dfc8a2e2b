/*
 * Draws an image into a layer as a grid of textured triangles placed by two handle points.
 * ApplyEffect loads the source, derives a frame from the handles, maps the grid's corners to the
 * target and rasterises them through the work buffer. The steps that can refuse the pass all come
 * before StartGridWorkArea, so that call and FinishGridWorkArea stay paired. The record methods
 * and the drawing share fSource.
 */
#include "ss_texture2.h"

#include <cmath>

#include "layer_grid.h"
#include "m_shape.h"
#include "qv_raster.h"
#include "raster_fill.h"
#include "shape_style_factory.h"
#include "style_units.h"
#include "xgraphics.h"

namespace {

// Handles closer than this give the image no size.
constexpr float kShortestHandle = 1e-6f;

} // namespace

SS_Texture2::SS_Texture2()
    : ShapeEffect(kStyleTexture2)
{
}

SS_Texture2::~SS_Texture2() = default;

bool SS_Texture2::ReadRecord(QV_IoStream* stream)
{
    return fSource.ReadRecord(stream);
}

void SS_Texture2::WriteRecord(QV_IoStream* stream)
{
    fSource.WriteRecord(stream);
}

void SS_Texture2::ApplyEffect(const EffectPass& pass)
{
    if (!fSource.Load())
        return;
    if (!pass.graphics || !IsEffectRaster(&pass.graphics->fTarget) || !IsEffectRaster(pass.work))
        return;
    QV_PixelBuffer target = pass.graphics->fTarget;
    QV_PixelBuffer workTarget;
    QV_PixelBuffer workArea;
    if (!LayerSpaceWorkAreas(pass.rect, target, *pass.work, workTarget, workArea))
        return;

    const LayerGridArea area(pass.bounds, 1.149999976158142f);
    QV_Vector2 h1 = area.centre;
    QV_Vector2 h2 { area.centre.x, pass.bounds.max.y };
    if (pass.shape) {
        h1 = pass.shape->EffectHandle1();
        h2 = pass.shape->EffectHandle2();
    }
    QV_Vector2 e { h2.x - h1.x, h2.y - h1.y };
    const float length = std::sqrt(e.x * e.x + e.y * e.y);
    // Written as a negated >= so that a NaN length is refused too; an overflowed, infinite length
    // fails the second test.
    if (!(length >= kShortestHandle) || !std::isfinite(length))
        return;
    e.x /= length;
    e.y /= length;
    const QV_BaseImage& image = fSource.fImage;
    const float aspect = static_cast<float>(image.buffer.width) / static_cast<float>(image.buffer.height);
    // The top row lies 2.25 / 2 = 1.125 handle lengths from h1, so the second handle falls just
    // inside it, at v = 0.5 - 1 / 2.25 = 0.056.
    const float imageHeight = 2.25f * length;
    const float imageWidth = imageHeight * aspect;

    // A named local, so it lives until the function returns, past the last corner mapped.
    const SavedTransform saved(*pass.graphics);
    const LayerPointMapper mapper(*pass.graphics, pass.doc, pass.layer, false);
    StartGridWorkArea(pass.rect, target, workArea, pass.finalRender != 0);
    QV_Raster raster;
    raster.SetRaster(workTarget, nullptr);
    raster.SetTexture(&image.buffer);
    raster.fWrap = fSource.fFillMode == 0;

    int32_t across;
    int32_t down;
    LayerGridCells(pass.rect, pass.finalRender != 0, across, down);
    auto corner = [&](float u, float v, TextureCorner& out) {
        const QV_Vector2 point = area.At(u, v);
        const QV_Vector2 q { point.x - h1.x, point.y - h1.y };
        // Projects q on the axis across e for u and on e itself for v, so h1 lands on texel (0.5,
        // 0.5). With e = (0, 1), a point half an image width to the right gets u = 1.
        out.texel = QV_Vector2 { 0.5f + (e.y * q.x - e.x * q.y) / imageWidth,
            0.5f - (e.x * q.x + e.y * q.y) / imageHeight };
        return mapper.Map(point, out.position);
    };
    auto triangle = [&](const TextureCorner& a, const TextureCorner& b, const TextureCorner& c,
                        const TextureCorner*) { DrawTextureTriangle(raster, a, b, c); };
    WalkGridCells<TextureCorner>(
        1.0f / static_cast<float>(across), 1.0f / static_cast<float>(down), corner, triangle);
    FinishGridWorkArea(pass.rect, target, workArea, pass.finalRender != 0);
}

bool SS_Texture2::IsPositionDependent()
{
    return true;
}

bool SS_Texture2::HasHandle()
{
    return true;
}
