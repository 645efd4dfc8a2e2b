// Textured polygons of the document context: the polygon rasteriser's walk with spans that honour
// the context's fill mode and mask.
#include "xgraphics.h"

#include "fixed_bilinear.h"
#include "fixed_span.h"
#include "growing_alpha.h"
#include "pixel_blend.h"
#include "polygon_walk.h"
#include "raster_rows.h"

#include <cstddef>

using namespace fixed_span;
using namespace polygon_walk;

namespace {

// The copy test of the plain and masked spans: a texel counts as opaque when its index is not 0,
// its bit 15 is set, or its alpha is at least 128.
inline bool Opaque(const uint8_t* texel, int32_t bytes)
{
    // Any size other than 1 or 2 falls through to the alpha byte, so it is read as a 32-bit texel.
    if (bytes == 1)
        return *texel != 0;
    if (bytes == 2)
        return (LoadPixel16(texel) & 0x8000) != 0;
    return texel[kAlpha] >= 128;
}

// The columns and texture lanes of one span.
struct TexturedSpanSetUp {
    SpanColumns columns;
    Lane u;
    Lane v;

    // False when no column of the target is covered; the lanes are then unset and must not be
    // read. The columns come first because both lanes are interpolated over them.
    bool Set(const RasterEdge& left, const RasterEdge& right, int32_t width)
    {
        if (!columns.Set(left.x, right.x, width))
            return false;
        u = columns.Interpolate(left.u, right.u);
        v = columns.Interpolate(left.v, right.v);
        return true;
    }

    // The texel under the lanes' current position, in a texture of that many bytes a pixel.
    const uint8_t* Texel(const uint8_t* const* rows, int32_t bytes) const
    {
        // Lanes are 16.16 fixed point and the shift drops the fraction: u = 0x28000 reads column
        // 2. There is no bounds check here, so the edges must have been clamped to the texture
        // beforehand.
        return rows[v.value >> 16] + static_cast<ptrdiff_t>(u.value >> 16) * bytes;
    }
};

} // namespace

rgb_color XGraphics::SampleBilinear(int32_t u, int32_t v) const
{
    return SampleBilinearFixed(fTexture, fTextureRows.get(), u, v, false);
}

// Works in place: the list's vertices are converted to view units, then scaled, so the caller
// cannot pass the same list again as if it were untouched.
void XGraphics::DrawTexturedPolygon(RasterPolygon& list, bool inViewUnits)
{
    if (list.count <= 0 || list.count > RasterPolygon::kMaxVertices || !fTarget.pixels)
        return;
    // A vertex that cannot be projected abandons the whole polygon before any pixel or bound is
    // touched.
    if (!inViewUnits) {
        for (int32_t i = 0; i < list.count; i++) {
            RasterVertex& v = list.vertices[i];
            QV_Vector2 view;
            if (!WorldToScreen(QV_Vector2 { v.x, v.y }, view))
                return;
            v.x = view.x;
            v.y = view.y;
        }
    }
    const uint8_t kind = list.kind;
    PolygonBox box;
    for (int32_t i = 0; i < list.count; i++) {
        RasterVertex& v = list.vertices[i];
        ScaleVertex(v, fCenterX, fCenterY);
        // Kinds below kRasterPaletteTexture carry no texture coordinates to scale here.
        if (kind >= kRasterPaletteTexture)
            ScaleTexels(v, fTexture.width, fTexture.height, false);
        box.Add(v, i, true);
    }
    if (!box.Meets(fTarget.width, fTarget.height))
        return;
    // The bounds grow before the kind and texture tests, so they also take in a polygon that those
    // tests then drop.
    box.WidenBounds(fPolygonBounds, true);
    if (kind != kRasterTextureSkip && kind != kRasterTextureFiltered)
        return;
    // The texels must have the target's pixel size: anything else would be read past its rows.
    if (!fTexture.pixels || !fTextureRows || fTexture.width <= 0 || fTexture.height <= 0
        || fTexture.bytesPerPixel != fTarget.bytesPerPixel)
        return;
    WalkPolygon<RasterEdge>(list.vertices, list.count, box.top, box.minY, fTarget.height, false,
        kFieldX | kFieldShade | kFieldU | kFieldV | kFieldZ,
        [this, kind](int32_t row, RasterEdge& a, RasterEdge& b) {
            // The walk hands over its two edges in either order; TexturedSpan needs the smaller x
            // first.
            if (a.x < b.x)
                TexturedSpan(row, a, b, kind);
            else
                TexturedSpan(row, b, a, kind);
        });
}

// Draws the texture unscaled, one texel to a pixel, by building the edges of each row itself
// instead of walking a polygon. False means the texture, kind or position cannot be handled; true
// includes a rectangle wholly off the target, where there is nothing to draw.
bool XGraphics::DrawTexelsAt(int32_t left, int32_t top, bool mirrorX, bool mirrorY, uint8_t kind)
{
    if (!fTarget.pixels || (kind != kRasterTextureSkip && kind != kRasterTextureFiltered))
        return false;
    if (!fTexture.pixels || !fTextureRows || fTexture.width <= 0 || fTexture.height <= 0
        || fTexture.bytesPerPixel != fTarget.bytesPerPixel)
        return false;
    // Columns become 16.16 values in an int32_t: 32767 * 65536 = 2147418112 still fits, 32768 *
    // 65536 does not. The top needs no such limit, as rows are computed in 64 bits and never
    // shifted.
    constexpr int64_t kReach = 0x7FFF;
    const int64_t right = int64_t(left) + fTexture.width;
    if (left < -kReach || right > kReach || fTexture.width > kReach || fTexture.height > kReach)
        return false;
    // Two opposite corners are enough for the box that is tested against the target and added to
    // the bounds.
    RasterVertex corners[2] {};
    corners[0].x = float(left);
    corners[0].y = float(top);
    corners[1].x = float(right);
    corners[1].y = float(int64_t(top) + fTexture.height);
    PolygonBox box;
    for (int32_t i = 0; i < 2; i++) {
        corners[i].z = ScaleDepth(0);
        box.Add(corners[i], i, true);
    }
    if (!box.Meets(fTarget.width, fTarget.height))
        return true;
    box.WidenBounds(fPolygonBounds, true);
    // The lanes run from the first texel to the last in whole steps: span columns are the pixels
    // whose centres lie inside the edges, one for each texel.
    const int32_t last = (fTexture.width - 1) << 16;
    for (int32_t j = 0; j < fTexture.height; j++) {
        const int64_t row = int64_t(top) + j;
        if (row < 0 || row >= fTarget.height)
            continue;
        RasterEdge a {}, b {};
        // Multiplied rather than shifted, since left may be negative.
        a.x = int32_t(left) * 65536;
        b.x = int32_t(right) * 65536;
        // Mirroring swaps the ends of the u lane: for a width of 4 it runs from 3 down to 0
        // instead of 0 up to 3.
        a.u = mirrorX ? last : 0;
        b.u = mirrorX ? 0 : last;
        // Both edges get the same v, so the whole span reads one texture row; mirrored at height
        // 4, j = 0 reads row 3.
        a.v = b.v = (mirrorY ? fTexture.height - 1 - j : j) << 16;
        TexturedSpan(int32_t(row), a, b, kind);
    }
    return true;
}

// Clamps the edges in place, then chooses the passes by fill mode. Plain and checker as exact
// values need just one plain span; any other mode is read as a set of flags.
void XGraphics::TexturedSpan(int32_t row, RasterEdge& left, RasterEdge& right, uint8_t kind)
{
    ClampLane(left.u, fTexture.width);
    ClampLane(right.u, fTexture.width);
    ClampLane(left.v, fTexture.height);
    ClampLane(right.v, fTexture.height);
    if (fFillMode == kFillPlain || fFillMode == kFillChecker) {
        PlainSpan(row, left, right, kind);
        return;
    }
    if (fFillMode & kFillPlain)
        PlainSpan(row, left, right, kind);
    // With kFillSetMask the colour is drawn without testing the mask; otherwise only pixels whose
    // mask bits are set are drawn.
    if (fFillMode & kFillMasked) {
        if (fFillMode & kFillSetMask)
            PlainSpan(row, left, right, kind);
        else
            MaskedSpan(row, left, right, kind);
    }
    // The mask is written last, so MaskedSpan tests it as it was before this span. Clearing first
    // would take away the bits that test looks for.
    if (fFillMode & (kFillSetMask | kFillClearMask))
        MaskWriteSpan(row, left, right, kind);
}

// Filtered 32-bit textures blend by alpha; everything else copies opaque texels and skips the
// rest.
void XGraphics::PlainSpan(int32_t row, const RasterEdge& left, const RasterEdge& right, uint8_t kind)
{
    TexturedSpanSetUp span;
    if (!span.Set(left, right, fTarget.width))
        return;
    const int32_t bytes = fTarget.bytesPerPixel;
    uint8_t* p = RasterPixel(fTarget, span.columns.xs, row);
    if (kind == kRasterTextureFiltered && bytes == 4) {
        // Smoothing wins over the checker, which also needs the exact mode and not just its bits.
        const bool checker = !fSmoothTexture && fFillMode == kFillChecker;
        for (int32_t x = span.columns.xs; x <= span.columns.xe; x++, p += 4, span.u.Next(), span.v.Next()) {
            if (fSmoothTexture) {
                const rgb_color c = SampleBilinear(span.u.value, span.v.value);
                const uint32_t color = uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
                if (c.a == 0)
                    continue;
                // A target pixel of alpha 0 has nothing to blend with, so the sample is stored
                // with its own alpha.
                if (c.a == 255 || p[kAlpha] == 0)
                    StorePixel32(p, color);
                else
                    BlendGrowingAlpha(p, color);
                continue;
            }
            // Leaves squares of 4 by 4 target pixels: x = 5 on row 2 is skipped (4 against 0), x =
            // 5 on row 6 is drawn. The pattern is fixed to the target, not to the texture.
            if (checker && (x & 4) != (row & 4))
                continue;
            const uint32_t t = LoadPixel32(span.Texel(fTextureRows.get(), bytes));
            const uint32_t alpha = t >> 24;
            if (alpha == 0)
                continue;
            if (alpha == 255) {
                StorePixel32(p, t);
            } else if (alpha == 128 && !checker) {
                // Half and half without multiplying: each channel is halved and the mask removes
                // the bit shifted in from its neighbour. Two halves reach at most 127 + 127 = 254,
                // so no channel carries into the next; 200 over 100 gives 100 + 50 = 150.
                const uint32_t d = LoadPixel32(p);
                StorePixel32(p, GrowAlpha(((t >> 1) & 0x7F7F7F7Fu) + ((d >> 1) & 0x7F7F7F7Fu), d >> 24, 128));
            } else {
                BlendGrowingAlpha(p, t);
            }
        }
        return;
    }
    if (kind != kRasterTextureSkip && kind != kRasterTextureFiltered)
        return;
    // Filtered textures of 1 or 2 bytes a pixel come here too; smoothing and the checker have no
    // effect on this path.
    for (int32_t x = span.columns.xs; x <= span.columns.xe; x++, p += bytes, span.u.Next(), span.v.Next()) {
        const uint8_t* t = span.Texel(fTextureRows.get(), bytes);
        if (Opaque(t, bytes))
            CopyTexel(p, t, bytes);
    }
}

void XGraphics::MaskedSpan(int32_t row, const RasterEdge& left, const RasterEdge& right, uint8_t kind)
{
    TexturedSpanSetUp span;
    if (!fMask || !span.Set(left, right, fTarget.width))
        return;
    const int32_t bytes = fTarget.bytesPerPixel;
    const uint8_t all = fMaskAllBits;
    // The mask holds one byte for each target pixel, in rows of exactly the target's width.
    const uint8_t* mask = fMask + static_cast<size_t>(row) * static_cast<size_t>(fTarget.width);
    uint8_t* p = RasterPixel(fTarget, span.columns.xs, row);
    for (int32_t x = span.columns.xs; x <= span.columns.xe; x++, p += bytes, span.u.Next(), span.v.Next()) {
        // Every bit of fMaskAllBits must be set: with 3, a mask of 1 is skipped and 7 passes. With
        // 0, every pixel passes.
        if ((mask[x] & all) != all)
            continue;
        const uint8_t* t = span.Texel(fTextureRows.get(), bytes);
        if (kind == kRasterTextureFiltered && bytes == 4) {
            const uint32_t texel = LoadPixel32(t);
            if (texel >> 24)
                BlendGrowingAlpha(p, texel);
        } else if (Opaque(t, bytes)) {
            CopyTexel(p, t, bytes);
        }
    }
}

// The kind is ignored, so a filtered texel of alpha 100 is blended into the colour yet leaves the
// mask as it was.
void XGraphics::MaskWriteSpan(int32_t row, const RasterEdge& left, const RasterEdge& right, uint8_t)
{
    TexturedSpanSetUp span;
    if (!fMask || !span.Set(left, right, fTarget.width))
        return;
    const int32_t bytes = fTarget.bytesPerPixel;
    // Setting wins when both mask flags are present.
    const bool set = (fFillMode & kFillSetMask) != 0;
    uint8_t* mask = fMask + static_cast<size_t>(row) * static_cast<size_t>(fTarget.width);
    for (int32_t x = span.columns.xs; x <= span.columns.xe; x++, span.u.Next(), span.v.Next()) {
        const uint8_t* t = span.Texel(fTextureRows.get(), bytes);
        if (!Opaque(t, bytes))
            continue;
        if (set)
            mask[x] |= fMaskBit;
        else
            mask[x] &= fMaskBitInverse;
    }
}
