// The depth-tested span fillers of QV_Raster3D.
//
// Method: the 2D span fillers' forward differences (fixed_span.h: columns whose centres lie in
// (left, right], 16.16 steps truncated toward zero) with a z lane tested per pixel: a pixel is
// written only where its z is strictly greater than the depth buffer's, so of two surfaces at
// the same depth the first drawn stays, and the depth is kept only when the pixel was written
// (the alpha test refuses texels of alpha 128 or less). Affine texturing reads the texel at the
// integer parts of u and v, clamped to the texture or wrapped round it. Perspective texturing
// divides u and v by w at every pixel (32-bit targets step u / w, v / w and 1 / w in floats), the
// texel index rounded to the nearest and clamped, or the texel sampled bilinearly for the
// filtered kind; its error is the division's rounding alone, not the affine error that grows
// with the span's depth range.
#include "qv_raster3d.h"

#include "fixed_span.h"
#include "raster_rows.h"
#include "shade_ramps.h"

#include <cmath>
#include <cstdint>

using namespace fixed_span;

namespace {

inline uint32_t Color555(uint32_t r, uint32_t g, uint32_t b)
{
    return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
}

// A float texel coordinate rounded half away from zero and clamped to 0..size - 1 (NaN gives 0).
inline int32_t TexelIndex(float value, int32_t size)
{
    const float last = static_cast<float>(size - 1);
    if (!(value >= 0))
        return 0;
    if (value > last)
        return size - 1;
    return static_cast<int32_t>(value + 0.5f);
}

inline float ClampTexel(float value, int32_t size)
{
    if (!(value >= 0))
        return 0;
    const float last = static_cast<float>(size - 1);
    return value > last ? last : value;
}

// A clamped texel coordinate in 16.16; textures wider than 16.16 can count stay at its limit.
inline int32_t ToFixedTexel(float value)
{
    const float fixed = value * 65536.0f;
    return fixed < 2147483520.0f ? static_cast<int32_t>(fixed) : 2147483520;
}

inline int32_t WrapIndex(int32_t value, int32_t size)
{
    value %= size;
    return value < 0 ? value + size : value;
}

// The depth-tested loop: write(p) stores the pixel and answers whether it did (the alpha test may
// refuse); step() advances the kind's own interpolants, on every pixel.
template <typename Step, typename Write>
inline void DepthLoop(
    int32_t* depth, uint8_t* p, int32_t xs, int32_t xe, int32_t bytes, Lane z, Step step, Write write)
{
    for (int32_t x = xs; x <= xe; x++, p += bytes) {
        if (z.value > depth[x] && write(p))
            depth[x] = z.value;
        z.Next();
        step();
    }
}

// The interpolants of a depth-tested span. Perspective texturing on 32-bit targets steps u, v and
// 1 / w in floats as well.
struct DepthLanes {
    Lane shade, u, v, z, w, r, g, b;
    float fu, fv, fw;
    float dfu, dfv, dfw;

    DepthLanes(const SpanColumns& columns, const RasterEdge& left, const RasterEdge& right)
        : shade(columns.Interpolate(left.shade, right.shade))
        , u(columns.Interpolate(left.u, right.u))
        , v(columns.Interpolate(left.v, right.v))
        , z(columns.Interpolate(left.z, right.z))
        , w(columns.Interpolate(left.w, right.w))
        , r(columns.Interpolate(left.r, right.r))
        , g(columns.Interpolate(left.g, right.g))
        , b(columns.Interpolate(left.b, right.b))
        , fu(ToFloat(u.value))
        , fv(ToFloat(v.value))
        , fw(ToFloat(w.value))
        , dfu(ToFloat(u.step))
        , dfv(ToFloat(v.step))
        , dfw(ToFloat(w.step))
    {
    }

    static float ToFloat(int32_t fixed) { return static_cast<float>(fixed) * (1.0f / 65536.0f); }

    void Next()
    {
        shade.Next();
        u.Next();
        v.Next();
        z.Next();
        w.Next();
        r.Next();
        g.Next();
        b.Next();
        fu += dfu;
        fv += dfv;
        fw += dfw;
    }
};

// One depth-tested row: where it starts in the target and the depth buffer, and its columns.
struct DepthRow {
    int32_t* depth;
    uint8_t* p;
    int32_t xs;
    int32_t xe;
};

// The kinds the 3D layers draw most, on 32-bit targets, step only what they read.
void FlatSpan32(const DepthRow& row, const DepthLanes& lane, uint32_t color)
{
    DepthLoop(
        row.depth, row.p, row.xs, row.xe, 4, lane.z, [] {},
        [color](uint8_t* q) {
            StorePixel32(q, color);
            return true;
        });
}

void ClampedTextureSpan32(const QV_Raster3D& raster, const DepthRow& row, DepthLanes& lane)
{
    const int32_t texWidth = raster.fTexture.width;
    const int32_t texHeight = raster.fTexture.height;
    uint8_t* const* rows = raster.fTextureRows.get();
    Lane& u = lane.u;
    Lane& v = lane.v;
    DepthLoop(
        row.depth, row.p, row.xs, row.xe, 4, lane.z,
        [&u, &v] {
            u.Next();
            v.Next();
        },
        [rows, &u, &v, texWidth, texHeight](uint8_t* q) {
            int32_t column = u.value >> 16;
            int32_t line = v.value >> 16;
            column = column < 0 ? 0 : column >= texWidth ? texWidth - 1 : column;
            line = line < 0 ? 0 : line >= texHeight ? texHeight - 1 : line;
            StorePixel32(q, LoadPixel32(rows[line] + static_cast<ptrdiff_t>(column) * 4));
            return true;
        });
}

void PerspectiveSpan32(const QV_Raster3D& raster, const DepthRow& row, DepthLanes& lane)
{
    const int32_t texWidth = raster.fTexture.width;
    const int32_t texHeight = raster.fTexture.height;
    uint8_t* const* rows = raster.fTextureRows.get();
    float& fu = lane.fu;
    float& fv = lane.fv;
    float& fw = lane.fw;
    const float dfu = lane.dfu, dfv = lane.dfv, dfw = lane.dfw;
    DepthLoop(
        row.depth, row.p, row.xs, row.xe, 4, lane.z,
        [&fu, &fv, &fw, dfu, dfv, dfw] {
            fu += dfu;
            fv += dfv;
            fw += dfw;
        },
        [rows, &fu, &fv, &fw, texWidth, texHeight](uint8_t* q) {
            const float scale = 1.0f / fw;
            const uint8_t* t = rows[TexelIndex(fv * scale, texHeight)]
                + static_cast<ptrdiff_t>(TexelIndex(fu * scale, texWidth)) * 4;
            StorePixel32(q, LoadPixel32(t));
            return true;
        });
}

// False when the kind has no fast path here (or, for textures, not with wrapping).
bool FillFastSpan32(const QV_Raster3D& raster, uint8_t kind, const DepthRow& row, DepthLanes& lane)
{
    switch (kind) {
    case kRasterFlat:
        FlatSpan32(row, lane, raster.fColor32);
        return true;
    case kRasterTexture:
        if (raster.fWrap)
            return false;
        ClampedTextureSpan32(raster, row, lane);
        return true;
    case kRasterTexturePerspective:
        PerspectiveSpan32(raster, row, lane);
        return true;
    default:
        return false;
    }
}

void WriteFlat(const QV_Raster3D& raster, uint8_t* p, int32_t bytes)
{
    if (bytes == 4)
        StorePixel32(p, raster.fColor32);
    else if (bytes == 2)
        StorePixel16(p, raster.fColor565);
    else
        *p = raster.fColorIndex;
}

void WriteShaded(const QV_Raster3D& raster, uint8_t* p, int32_t bytes, uint32_t s)
{
    const uint8_t index = raster.fColorIndex;
    if (bytes == 4)
        StorePixel32(p, ShadeRamp32[index][s]);
    else if (bytes == 2)
        StorePixel16(p, ShadeRamp15[index][s]);
    else
        *p = ShadeRamp8[index][s];
}

void WriteSmooth(const QV_Raster3D& raster, uint8_t* p, int32_t bytes, const DepthLanes& lane)
{
    const uint32_t red = Byte(lane.r.value), green = Byte(lane.g.value), blue = Byte(lane.b.value);
    if (bytes == 4)
        StorePixel32(p, 0xFF000000u | red << 16 | green << 8 | blue);
    else if (bytes == 2)
        StorePixel16(p, static_cast<uint16_t>(Color555(red, green, blue)));
    else
        *p = raster.fInverseMap[Color555(red, green, blue)];
}

void WriteTexture(const QV_Raster3D& raster, uint8_t* p, int32_t bytes, const DepthLanes& lane)
{
    const int32_t texWidth = raster.fTexture.width;
    const int32_t texHeight = raster.fTexture.height;
    int32_t column = lane.u.value >> 16;
    int32_t line = lane.v.value >> 16;
    if (raster.fWrap) {
        column = WrapIndex(column, texWidth);
        line = WrapIndex(line, texHeight);
    } else {
        // The edges were clamped; this only guards the last bits of rounding.
        column = column < 0 ? 0 : column >= texWidth ? texWidth - 1 : column;
        line = line < 0 ? 0 : line >= texHeight ? texHeight - 1 : line;
    }
    CopyTexel(p, raster.fTextureRows[line] + static_cast<ptrdiff_t>(column) * bytes, bytes);
}

// False when the texel is too clear to be drawn (the depth is then left as it was).
bool WriteAlphaTested(const QV_Raster3D& raster, uint8_t* p, const DepthLanes& lane)
{
    rgb_color c;
    raster.SampleBilinear(lane.u.value, lane.v.value, c);
    if (c.a <= 128)
        return false;
    StorePixel32(p, 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
    return true;
}

void WritePerspective(const QV_Raster3D& raster, uint8_t* p, int32_t bytes, const DepthLanes& lane)
{
    float cu, cv;
    if (bytes == 4) {
        const float scale = 1.0f / lane.fw;
        cu = lane.fu * scale;
        cv = lane.fv * scale;
    } else {
        const float scale = 1.0f / DepthLanes::ToFloat(lane.w.value);
        cu = DepthLanes::ToFloat(lane.u.value) * scale;
        cv = DepthLanes::ToFloat(lane.v.value) * scale;
    }
    const uint8_t* texel = raster.fTextureRows[TexelIndex(cv, raster.fTexture.height)]
        + static_cast<ptrdiff_t>(TexelIndex(cu, raster.fTexture.width)) * bytes;
    CopyTexel(p, texel, bytes);
}

void WritePerspectiveFiltered(const QV_Raster3D& raster, uint8_t* p, const DepthLanes& lane)
{
    const float scale = 1.0f / static_cast<float>(lane.w.value);
    const float cu = ClampTexel(static_cast<float>(lane.u.value) * scale, raster.fTexture.width);
    const float cv = ClampTexel(static_cast<float>(lane.v.value) * scale, raster.fTexture.height);
    rgb_color c;
    raster.SampleBilinear(ToFixedTexel(cu), ToFixedTexel(cv), c);
    StorePixel32(p, 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
}

// One pixel that passed the depth test; false when the kind refused it after all.
bool WriteDepthPixel(const QV_Raster3D& raster, uint8_t kind, uint8_t* p, int32_t bytes, const DepthLanes& lane)
{
    switch (kind) {
    case kRasterFlat:
        WriteFlat(raster, p, bytes);
        return true;
    case kRasterShaded:
        WriteShaded(raster, p, bytes, Byte(lane.shade.value));
        return true;
    case kRasterSmoothAlpha:
        WriteSmooth(raster, p, bytes, lane);
        return true;
    case kRasterTexture:
        WriteTexture(raster, p, bytes, lane);
        return true;
    case kRasterTextureAlphaTest:
        return WriteAlphaTested(raster, p, lane);
    case kRasterTexturePerspective:
        WritePerspective(raster, p, bytes, lane);
        return true;
    default:
        WritePerspectiveFiltered(raster, p, lane);
        return true;
    }
}

} // namespace

bool QV_Raster3D::SpanKindServes(uint8_t kind, int32_t bytes) const
{
    const bool textured = kind == kRasterTexture || kind >= kRasterTextureAlphaTest;
    if (kind != kRasterFlat && kind != kRasterShaded && kind != kRasterSmoothAlpha && !textured)
        return false;
    if (kind > kRasterTexturePerspectiveFiltered || (textured && !TextureServes(kind)))
        return false;
    return !((kind == kRasterTextureAlphaTest || kind == kRasterTexturePerspectiveFiltered) && bytes != 4);
}

void QV_Raster3D::FillSpan(int32_t row, RasterEdge& left, RasterEdge& right, uint8_t kind)
{
    if (!fTarget.pixels || !fDepthRows || row < 0 || row >= fTarget.height || row >= fDepthHeight)
        return;
    const int32_t bytes = fTarget.bytesPerPixel;
    if (bytes != 1 && bytes != 2 && bytes != 4)
        return;
    if (kind == kRasterSmooth) {
        FillSmoothSpan(row, left, right);
        return;
    }
    if (!SpanKindServes(kind, bytes))
        return;
    SpanColumns columns;
    const int32_t width = fTarget.width < fDepthWidth ? fTarget.width : fDepthWidth;
    if (!columns.Set(left.x, right.x, width))
        return;
    const bool textured = kind == kRasterTexture || kind >= kRasterTextureAlphaTest;
    if (textured && !fWrap && kind != kRasterTexturePerspective
        && kind != kRasterTexturePerspectiveFiltered) {
        // Written back: the edges go on from the clamped values on later rows.
        ClampLane(left.u, fTexture.width);
        ClampLane(right.u, fTexture.width);
        ClampLane(left.v, fTexture.height);
        ClampLane(right.v, fTexture.height);
    }
    DepthLanes lane(columns, left, right);
    const DepthRow span{fDepthRows[row], RasterPixel(fTarget, columns.xs, row), columns.xs, columns.xe};
    if (bytes == 4 && FillFastSpan32(*this, kind, span, lane))
        return;
    uint8_t* p = span.p;
    for (int32_t x = columns.xs; x <= columns.xe; x++, p += bytes) {
        if (lane.z.value > span.depth[x] && WriteDepthPixel(*this, kind, p, bytes, lane))
            span.depth[x] = lane.z.value;
        lane.Next();
    }
}

void QV_Raster3D::FillSmoothSpan(int32_t row, const RasterEdge& left, const RasterEdge& right)
{
    SpanColumns columns;
    const int32_t width = fTarget.width < fDepthWidth ? fTarget.width : fDepthWidth;
    if (!columns.Set(left.x, right.x, width))
        return;
    Lane z = columns.Interpolate(left.z, right.z);
    Lane r = columns.Interpolate(left.r, right.r);
    Lane g = columns.Interpolate(left.g, right.g);
    Lane b = columns.Interpolate(left.b, right.b);
    const int32_t bytes = fTarget.bytesPerPixel;
    int32_t* depth = fDepthRows[row];
    uint8_t* p = RasterPixel(fTarget, columns.xs, row);
    for (int32_t x = columns.xs; x <= columns.xe; x++, p += bytes) {
        if (z.value > depth[x]) {
            depth[x] = z.value;
            const uint32_t red = Byte(r.value), green = Byte(g.value), blue = Byte(b.value);
            if (bytes == 4)
                StorePixel32(p, 0xFF000000u | red << 16 | green << 8 | blue);
            else if (bytes == 2)
                StorePixel16(p, static_cast<uint16_t>(Color555(red, green, blue)));
            else
                *p = fInverseMap[Color555(red, green, blue)];
        }
        z.Next();
        r.Next();
        g.Next();
        b.Next();
    }
}

void QV_Raster3D::FillSpanFloat(int32_t, const RasterEdgeF&, const RasterEdgeF&, uint8_t) { }
