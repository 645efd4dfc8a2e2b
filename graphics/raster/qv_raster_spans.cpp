// The span fillers of QV_Raster: which pixels of a row a span covers and how each fill kind
// writes them.
//
// Method: scan-line filling by forward differences. The polygon walk hands each row its left and
// right edge with every quantity (x, shade, u, v, r, g, b, a) in 16.16 fixed point; a span covers
// the pixels whose centres lie in (left, right], so two spans that meet at an edge share no pixel
// and leave no gap. Each quantity starts at the left edge's value and steps by
// (right - left) / (columns - 1) truncated toward zero, so the last pixel falls short of the right
// edge's value by less than 1/65536 of a unit per column (under 1/16 of a unit over 4,096
// columns); additions wrap as 32-bit registers, never overflowing. A colour lane is read as its
// integer part clamped to 0..255, a texel at the integer parts of u and v clamped to the texture
// or wrapped round it.
// The float spans (smooth alpha, procedures, filtered textures) instead place the first value
// at the first covered column and step so that the last covered column takes the right edge's
// value, to float rounding; their edges are clamped to the walk's row limit first, and with
// texel centres the edges move half a pixel left.
#include "qv_raster.h"

#include "fixed_span.h"
#include "growing_alpha.h"
#include "pixel_blend.h"
#include "polygon_walk.h"
#include "raster_rows.h"
#include "shade_ramps.h"
#include "texel_sampler.h"

#include <cstdlib>

using namespace fixed_span;

namespace {

inline uint32_t PixelFromColor(rgb_color c, uint32_t alpha)
{
    return alpha << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

inline uint32_t Color555(uint32_t r, uint32_t g, uint32_t b)
{
    return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
}

// The interpolants of the fixed-point span, only those the kind reads being stepped.
struct SpanLanes {
    Lane shade, u, v, r, g, b, a;

    SpanLanes(const SpanColumns& columns, const RasterEdge& left, const RasterEdge& right)
        : shade(columns.Interpolate(left.shade, right.shade))
        , u(columns.Interpolate(left.u, right.u))
        , v(columns.Interpolate(left.v, right.v))
        , r(columns.Interpolate(left.r, right.r))
        , g(columns.Interpolate(left.g, right.g))
        , b(columns.Interpolate(left.b, right.b))
        , a(columns.Interpolate(left.a, right.a))
    {
    }

    void Next()
    {
        shade.Next();
        u.Next();
        v.Next();
        r.Next();
        g.Next();
        b.Next();
        a.Next();
    }
};

// What a pixel writer reads at one column: the lanes as bytes, and the texel under (u, v) on
// demand (kinds without a texture never touch the rows).
struct SpanPixel {
    const QV_Raster& raster;
    const SpanLanes& lane;
    int32_t texelBytes;

    uint32_t Shade() const { return Byte(lane.shade.value); }
    uint32_t Red() const { return Byte(lane.r.value); }
    uint32_t Green() const { return Byte(lane.g.value); }
    uint32_t Blue() const { return Byte(lane.b.value); }
    uint32_t Alpha() const { return Byte(lane.a.value); }

    // Texel coordinates come clamped from the vertex set-up; the clamp (or wrap) here only keeps
    // rounding at the edges, and the repeat of fWrap, inside the texture.
    const uint8_t* Texel() const
    {
        const QV_PixelBuffer& texture = raster.fTexture;
        int32_t column = lane.u.value >> 16;
        int32_t line = lane.v.value >> 16;
        if (raster.fWrap) {
            column %= texture.width;
            if (column < 0)
                column += texture.width;
            line %= texture.height;
            if (line < 0)
                line += texture.height;
        } else {
            column = column < 0 ? 0 : column >= texture.width ? texture.width - 1 : column;
            line = line < 0 ? 0 : line >= texture.height ? texture.height - 1 : line;
        }
        return raster.fTextureRows[line] + static_cast<ptrdiff_t>(column) * texelBytes;
    }
};

// Average and difference mix the texel into what the span lies on; an empty pixel takes the texel.
uint32_t MixTexel32(uint32_t texel, uint32_t under, uint8_t kind)
{
    if ((under >> 24) == 0)
        return texel;
    if (kind == kRasterTextureAverage)
        return ((texel >> 1) & 0x7F7F7F7Fu) + ((under >> 1) & 0x7F7F7F7Fu);
    auto difference = [texel, under](int32_t shift) {
        return uint32_t(std::abs(int32_t((under >> shift) & 0xFF) - int32_t((texel >> shift) & 0xFF))) << shift;
    };
    return 0xFF000000u | difference(16) | difference(8) | difference(0);
}

// A colour of any alpha onto a layer that builds up alpha: opaque replaces, clear leaves alone.
void BlendOnto32(uint8_t* p, uint32_t color)
{
    const uint32_t alpha = color >> 24;
    if (alpha == 255)
        StorePixel32(p, color);
    else if (alpha != 0)
        BlendGrowingAlpha(p, color);
}

uint32_t FilteredTexel32(const SpanPixel& pixel)
{
    rgb_color c;
    pixel.raster.SampleBilinear(pixel.lane.u.value, pixel.lane.v.value, c);
    return PixelFromColor(c, c.a);
}

void WritePixel32(uint8_t* p, uint8_t kind, const SpanPixel& pixel)
{
    const QV_Raster& raster = pixel.raster;
    switch (kind) {
    case kRasterFlat:
        StorePixel32(p, raster.fColor32);
        break;
    case kRasterShaded:
        StorePixel32(p, ShadeRamp32[raster.fColorIndex][pixel.Shade()]);
        break;
    case kRasterSmooth:
        StorePixel32(p, 0xFF000000u | pixel.Red() << 16 | pixel.Green() << 8 | pixel.Blue());
        break;
    case kRasterSmoothAlpha:
        StorePixel32(p, pixel.Alpha() << 24 | pixel.Red() << 16 | pixel.Green() << 8 | pixel.Blue());
        break;
    case kRasterPaletteTexture:
        StorePixel32(p, ShadeRamp32[*pixel.Texel()][pixel.Shade()]);
        break;
    case kRasterTexture:
        StorePixel32(p, LoadPixel32(pixel.Texel()));
        break;
    case kRasterTextureAverage:
    case kRasterTextureDifference:
        StorePixel32(p, MixTexel32(LoadPixel32(pixel.Texel()), LoadPixel32(p), kind));
        break;
    case kRasterTextureSkip: {
        const uint32_t t = LoadPixel32(pixel.Texel());
        if (t >> 24)
            StorePixel32(p, t);
        break;
    }
    case kRasterTextureBlend:
        BlendOnto32(p, LoadPixel32(pixel.Texel()));
        break;
    case kRasterTextureFiltered:
        BlendOnto32(p, FilteredTexel32(pixel));
        break;
    default:
        break;
    }
}

// 16-bit targets have no alpha to mix into: the mixing kinds copy, the rest skip clear texels.
void WritePixel16(uint8_t* p, uint8_t kind, const SpanPixel& pixel)
{
    const QV_Raster& raster = pixel.raster;
    switch (kind) {
    case kRasterFlat:
        StorePixel16(p, raster.fColor555);
        break;
    case kRasterShaded:
        StorePixel16(p, ShadeRamp15[raster.fColorIndex][pixel.Shade()]);
        break;
    case kRasterSmooth:
    case kRasterSmoothAlpha:
        StorePixel16(p, static_cast<uint16_t>(Color555(pixel.Red(), pixel.Green(), pixel.Blue())));
        break;
    case kRasterPaletteTexture:
        StorePixel16(p, ShadeRamp15[*pixel.Texel()][pixel.Shade()]);
        break;
    case kRasterTexture:
    case kRasterTextureAverage:
    case kRasterTextureDifference:
        StorePixel16(p, LoadPixel16(pixel.Texel()));
        break;
    default: {
        const uint16_t t = LoadPixel16(pixel.Texel());
        if (t & 0x8000)
            StorePixel16(p, t);
        break;
    }
    }
}

// Palette targets: index 0 is the clear texel.
void WritePixel8(uint8_t* p, uint8_t kind, const SpanPixel& pixel)
{
    const QV_Raster& raster = pixel.raster;
    switch (kind) {
    case kRasterFlat:
        *p = raster.fColorIndex;
        break;
    case kRasterShaded:
        *p = ShadeRamp8[raster.fColorIndex][pixel.Shade()];
        break;
    case kRasterSmooth:
    case kRasterSmoothAlpha:
        *p = raster.fInverseMap[Color555(pixel.Red(), pixel.Green(), pixel.Blue())];
        break;
    case kRasterPaletteTexture:
        *p = ShadeRamp8[*pixel.Texel()][pixel.Shade()];
        break;
    case kRasterTexture:
    case kRasterTextureAverage:
    case kRasterTextureDifference:
        *p = *pixel.Texel();
        break;
    default: {
        const uint8_t t = *pixel.Texel();
        if (t)
            *p = t;
        break;
    }
    }
}

} // namespace

void QV_Raster::FillSpan(int32_t row, RasterEdge& left, RasterEdge& right, uint8_t kind)
{
    if (!fTarget.pixels || row < 0 || row >= fTarget.height)
        return;
    const int32_t bytes = fTarget.bytesPerPixel;
    if (bytes != 1 && bytes != 2 && bytes != 4)
        return;
    const bool textured = kind >= kRasterPaletteTexture && kind <= kRasterTextureFiltered;
    if (kind == kRasterProcedure || kind > kRasterTextureFiltered || (textured && !TextureServes(kind)))
        return;
    SpanColumns columns;
    if (!columns.Set(left.x, right.x, fTarget.width))
        return;
    SpanLanes lane(columns, left, right);
    const SpanPixel pixel{*this, lane, kind == kRasterPaletteTexture ? 1 : bytes};
    uint8_t* p = RasterPixel(fTarget, columns.xs, row);
    for (int32_t x = columns.xs; x <= columns.xe; x++, p += bytes) {
        if (bytes == 4)
            WritePixel32(p, kind, pixel);
        else if (bytes == 2)
            WritePixel16(p, kind, pixel);
        else
            WritePixel8(p, kind, pixel);
        lane.Next();
    }
}

namespace {

// Float interpolant that reaches the right edge's value exactly at the last pixel.
struct FloatLane {
    float value = 0;
    float step = 0;
};

FloatLane InterpolateFloat(float left, float right, float leftX, float rightX, int32_t xs, int32_t xe)
{
    FloatLane lane;
    lane.value = left;
    if (xe == xs)
        return lane;
    const float slope = (right - left) / (rightX - leftX);
    lane.value = left + slope * (static_cast<float>(xs) - leftX);
    lane.step
        = ((right - slope * (rightX - static_cast<float>(xe))) - lane.value) / static_cast<float>(xe - xs);
    return lane;
}

inline uint32_t FloatByte(float v)
{
    if (!(v >= 0))
        return 0;
    return v >= 255 ? 255u : static_cast<uint32_t>(v);
}

} // namespace

void QV_Raster::FillSpanFloat(int32_t row, const RasterEdgeF& left, const RasterEdgeF& right, uint8_t kind)
{
    if (!fTarget.pixels || row < 0 || row >= fTarget.height || fTarget.bytesPerPixel != 4)
        return;
    if (kind != kRasterSmoothAlpha && kind != kRasterProcedure && kind != kRasterTextureFiltered)
        return;
    if (kind == kRasterProcedure && !fProcedure)
        return;
    // Sampling at centres: pixel i stands at i + 0.5, which is pixel i at its corner once the
    // edges move half a pixel left.
    const float shift = fTexelCentres ? 0.5f : 0.0f;
    const float lx = polygon_walk::Clamp(left.x - shift, -polygon_walk::kRowLimit, polygon_walk::kRowLimit);
    const float rx = polygon_walk::Clamp(right.x - shift, -polygon_walk::kRowLimit, polygon_walk::kRowLimit);
    int32_t xs = lx >= 0 ? static_cast<int32_t>(lx) + 1 : static_cast<int32_t>(lx);
    int32_t xe = rx >= 0 ? static_cast<int32_t>(rx) : static_cast<int32_t>(rx) - 1;
    if (xs > xe || xs >= fTarget.width || xe < 0)
        return;
    FloatLane lanes[6] = {
        InterpolateFloat(left.u, right.u, lx, rx, xs, xe),
        InterpolateFloat(left.v, right.v, lx, rx, xs, xe),
        InterpolateFloat(left.r, right.r, lx, rx, xs, xe),
        InterpolateFloat(left.g, right.g, lx, rx, xs, xe),
        InterpolateFloat(left.b, right.b, lx, rx, xs, xe),
        InterpolateFloat(left.a, right.a, lx, rx, xs, xe),
    };
    if (xs < 0) {
        for (FloatLane& lane : lanes)
            lane.value += lane.step * static_cast<float>(-xs);
        xs = 0;
    }
    if (xe >= fTarget.width)
        xe = fTarget.width - 1;
    FloatLane& u = lanes[0];
    FloatLane& v = lanes[1];
    uint8_t* p = RasterPixel(fTarget, xs, row);
    for (int32_t x = xs; x <= xe; x++, p += 4) {
        switch (kind) {
        case kRasterSmoothAlpha:
            StorePixel32(p,
                FloatByte(lanes[5].value) << 24 | FloatByte(lanes[2].value) << 16
                    | FloatByte(lanes[3].value) << 8 | FloatByte(lanes[4].value));
            break;
        case kRasterProcedure: {
            const uint32_t c = fProcedure(u.value, v.value, fProcedureData);
            if (c >> 24)
                BlendGrowingAlpha(p, c);
            break;
        }
        default: {
            const uint32_t c = SampleTexelBilinear(fTexture, u.value, v.value, fWrap);
            if (c >> 24)
                BlendGrowingAlpha(p, c);
            break;
        }
        }
        for (FloatLane& lane : lanes)
            lane.value += lane.step;
    }
}
