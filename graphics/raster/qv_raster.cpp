/*
 * Sets up the drawing state and turns polygon lists into horizontal spans. SetRaster comes first,
 * since it supplies the centre that places vertices and the inverse map that SetColor reads. A
 * draw call moves the list's vertices to pixels in place, rejects polygons whose box misses the
 * raster, widens the running bounds, and lets WalkPolygon deliver two edges per row, which are
 * ordered left to right for the span fillers. Integer and float walks share this path and differ
 * in edge type and texel scaling.
 */
#include "qv_raster.h"

#include "blend_tables.h"
#include "fixed_bilinear.h"
#include "polygon_walk.h"
#include "shade_ramps.h"
#include "system_palette.h"
#include "texture_rows.h"

using namespace polygon_walk;

namespace {

// A count the list record cannot hold means the record is not what its count claims: reading
// vertices past the eighth would leave the record, so such a list is refused.
bool CountFits(int32_t count)
{
    return count > 0 && count <= RasterPolygon::kMaxVertices;
}

// Both tests rely on the numeric order of the kinds, so a kind inserted into that enumeration can
// change which ones get their u and v scaled.
bool ScalesTexels(uint8_t kind, bool floatWalk)
{
    return floatWalk ? kind > kRasterProcedure
                     : (kind >= kRasterPaletteTexture && kind <= kRasterTextureAlphaTest);
}

} // namespace

// The bounds start inverted, minima at 1e6 and maxima at -1e6, so that the first polygon drawn
// replaces them.
QV_Raster::QV_Raster()
    : fTarget()
    , fTexture()
    , fWrap(false)
    , fPaletteCount(0)
    , fPaletteColors(nullptr)
    , fInverseMap(nullptr)
    , fEvenRowsOnly(false)
    , fColor32(0xFFFFFFFFu)
    , fColor565(0xFFFF)
    , fColor555(0xFFFF)
    , fColorIndex(0)
    , fCenterX(0)
    , fCenterY(0)
    , fBounds { 1e6f, 1e6f, 1e6f, -1e6f, -1e6f, -1e6f }
    , fProcedure(nullptr)
    , fProcedureData(nullptr)
    , fTexelCentres(false)
{
}

QV_Raster::~QV_Raster() = default;

// The palette's arrays are borrowed as raw pointers, so the palette must outlive their use here.
void QV_Raster::SetRaster(const QV_PixelBuffer& target, const SystemPalette* palette)
{
    fTarget = target;
    // A palette record that was never built has nothing to index: the process palette stands in.
    if (!palette || !palette->fColors || !palette->fInverseMap)
        palette = &EnsureSystemPalette();
    fPaletteCount = palette->fCount;
    fPaletteColors = palette->fColors.get();
    fInverseMap = palette->fInverseMap.get();
    // Both axes are later scaled by the vertical half size. On a 640 x 480 target the centre is
    // (320, 240), and view position (1, 1) lands on pixel position (560, 0).
    fCenterX = static_cast<float>(target.width) * 0.5f;
    fCenterY = static_cast<float>(target.height) * 0.5f;
    BuildShadeRamps(fPaletteColors, fInverseMap);
    // The blending kinds read the blend tables; this returns at once once they exist.
    BuildBlendTables();
}

// Prepares the colour for every pixel depth at once. The palette index comes from the inverse map
// in force at this moment, so a later SetRaster with another palette leaves it unchanged.
void QV_Raster::SetColor(uint8_t r, uint8_t g, uint8_t b)
{
    fColor32 = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    fColor565 = static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    fColor555 = static_cast<uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
    // The map is indexed by a 5:5:5 colour: (255, 128, 0) gives 31 << 10 | 16 << 5 | 0 = 32256.
    // Without a map the index is 0.
    fColorIndex = fInverseMap ? fInverseMap[(r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)] : 0;
}

void QV_Raster::SetTexture(const QV_PixelBuffer* texture)
{
    SetTextureRows(texture, fTexture, fTextureRows);
}

void QV_Raster::SampleBilinear(int32_t u, int32_t v, rgb_color& out) const
{
    out = SampleBilinearFixed(fTexture, fTextureRows.get(), u, v, fWrap);
}

// Palette textures must hold one byte per texel; the other kinds need the target's own depth,
// since no conversion between depths happens here.
bool QV_Raster::TextureServes(uint8_t kind) const
{
    if (!fTexture.pixels || !fTextureRows || fTexture.width <= 0 || fTexture.height <= 0)
        return false;
    if (kind == kRasterPaletteTexture)
        return fTexture.bytesPerPixel == 1;
    return fTexture.bytesPerPixel == fTarget.bytesPerPixel;
}

// Overwrites the list's vertices with pixel values, so a list must be refilled before it is drawn
// again; otherwise it would be scaled twice.
bool QV_Raster::PlaceVertices(RasterPolygon& list, bool floatWalk, PolygonBox& box)
{
    const bool texels = ScalesTexels(list.kind, floatWalk);
    for (int32_t i = 0; i < list.count; i++) {
        RasterVertex& v = list.vertices[i];
        ScaleVertex(v, fCenterX, fCenterY);
        // Only the float walk can use texel centres. For u = 0.5 on a 64-texel width this gives
        // 31.5, where the plain scaling gives 32.
        if (texels && floatWalk && fTexelCentres)
            ScaleTexelCentres(v, fTexture.width, fTexture.height);
        else if (texels)
            ScaleTexels(v, fTexture.width, fTexture.height, fWrap);
        box.Add(v, i, true);
    }
    // Tested before the bounds are widened, so a polygon entirely off the raster leaves them
    // untouched.
    if (!box.Meets(fTarget.width, fTarget.height))
        return false;
    box.WidenBounds(fBounds, true);
    return true;
}

void QV_Raster::DrawPolygon(RasterPolygon& list)
{
    if (!CountFits(list.count) || !fTarget.pixels)
        return;
    if (list.kind == kRasterSmooth) {
        DrawSmoothPolygon(list);
        return;
    }
    const uint8_t kind = list.kind;
    PolygonBox box;
    if (!PlaceVertices(list, false, box))
        return;
    WalkPolygon<RasterEdge>(list.vertices, list.count, box.top, box.minY, fTarget.height, fEvenRowsOnly,
        kFieldsAllButY, [this, kind](int32_t row, RasterEdge& a, RasterEdge& b) {
            // The two chains are not tied to a side: which one is left depends on the winding and
            // can change where edges cross, so the order is decided on each row.
            if (a.x < b.x)
                FillSpan(row, a, b, kind);
            else
                FillSpan(row, b, a, kind);
        });
}

// Scales just position, depth, red, green and blue; shade, alpha and texture coordinates are left
// as given.
void QV_Raster::DrawSmoothPolygon(RasterPolygon& list)
{
    PolygonBox box;
    for (int32_t i = 0; i < list.count; i++) {
        RasterVertex& v = list.vertices[i];
        MapPosition(v, fCenterX, fCenterY);
        v.z = ScaleDepth(v.z);
        v.r = ScaleByte(v.r);
        v.g = ScaleByte(v.g);
        v.b = ScaleByte(v.b);
        // Depth stays out of the box, so smooth polygons widen the bounds in x and y only.
        box.Add(v, i, false);
    }
    if (!box.Meets(fTarget.width, fTarget.height))
        return;
    box.WidenBounds(fBounds, false);
    // The mask matches the fields scaled above; the remaining edge fields stay 0 in the spans.
    WalkPolygon<RasterEdge>(list.vertices, list.count, box.top, box.minY, fTarget.height, fEvenRowsOnly,
        kFieldX | kFieldZ | kFieldR | kFieldG | kFieldB, [this](int32_t row, RasterEdge& a, RasterEdge& b) {
            if (a.x < b.x)
                FillSpan(row, a, b, kRasterSmooth);
            else
                FillSpan(row, b, a, kRasterSmooth);
        });
}

// Same steps as DrawPolygon, but edge values stay floats and so escape the clamp to +-32760 that
// 16.16 values get.
void QV_Raster::DrawPolygonFloat(RasterPolygon& list)
{
    if (!CountFits(list.count) || !fTarget.pixels)
        return;
    const uint8_t kind = list.kind;
    PolygonBox box;
    if (!PlaceVertices(list, true, box))
        return;
    WalkPolygon<RasterEdgeF>(list.vertices, list.count, box.top, box.minY, fTarget.height, fEvenRowsOnly,
        kFieldsAllButY, [this, kind](int32_t row, RasterEdgeF& a, RasterEdgeF& b) {
            if (b.x <= a.x)
                FillSpanFloat(row, b, a, kind);
            else
                FillSpanFloat(row, a, b, kind);
        });
}
