/*
 * Blends one raster over another in the layer modes. Each mode supplies just a colour function of
 * a source and a destination pixel, and CompositeOver takes it along with the position and
 * mergeAlpha. PerChannel wraps the modes that treat blue, green and red separately, FromHSL those
 * that recombine hue, saturation and lightness. CompositeRasterMode picks the operation from a
 * layer's mode number.
 */
#include "composite_modes.h"

#include "alpha_composite.h"
#include "blend_tables.h"
#include "qv_color.h"
#include "raster_blit.h"
#include "raster_rows.h"

namespace {

// Applies a per-channel blend B(s, d) to blue, green and red.
template <typename Channel> auto PerChannel(Channel channel)
{
    // The blend is captured by value because the returned function outlives this call. Its result
    // must lie within 0..255: the cast keeps only the low eight bits.
    return [channel](const uint8_t* s, const uint8_t* d, uint8_t* out) {
        for (int c = kBlue; c <= kRed; c++)
            out[c] = static_cast<uint8_t>(channel(s[c], d[c]));
    };
}

struct HSL {
    uint8_t h;
    uint8_t s;
    uint8_t l;
};

HSL ToHSL(const uint8_t* p)
{
    HSL hsl;
    RGBToHSL(p[kRed], p[kGreen], p[kBlue], hsl.h, hsl.s, hsl.l);
    return hsl;
}

// Builds the triple from hue, saturation and lightness picked from the two
// pixels.
template <typename Pick> auto FromHSL(Pick pick)
{
    // Writes the three colour bytes of out and no alpha, as PerChannel does, so either kind of
    // blend can be passed to CompositeOver.
    return [pick](const uint8_t* s, const uint8_t* d, uint8_t* out) {
        const HSL result = pick(ToHSL(s), ToHSL(d));
        HSLToRGB(result.h, result.s, result.l, out[kRed], out[kGreen], out[kBlue]);
    };
}

} // namespace

void CompositeMultiply(
    QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y, bool mergeAlpha)
{
    CompositeOver(source, destination, x, y, mergeAlpha,
        PerChannel([](uint32_t s, uint32_t d) { return BlendMulTable[s][d]; }));
}

void CompositeScreen(
    QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y, bool mergeAlpha)
{
    // Both values are inverted, multiplied through the table, and the product inverted back; 255 -
    // s and 255 - d stay within the table's 0..255 indices.
    CompositeOver(source, destination, x, y, mergeAlpha,
        PerChannel([](uint32_t s, uint32_t d) { return 255u - BlendMulTable[255 - s][255 - d]; }));
}

void CompositeOverlay(
    QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y, bool mergeAlpha)
{
    CompositeOver(source, destination, x, y, mergeAlpha, PerChannel([](uint32_t s, uint32_t d) {
        // The shift divides by 128, not 127.5, so neither branch leaves the byte range: s = 255, d
        // = 127 gives 253, and s = 0, d = 128 gives 2. In between, s = 100 turns d = 64 into 50
        // and d = 200 into 189.
        return d < 128 ? (s * d) >> 7 : 255u - (((255u - s) * (255u - d)) >> 7);
    }));
}

void CompositeAdd(
    QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y, bool mergeAlpha)
{
    // The sum is formed in 32 bits, so 200 + 100 reaches the cap as 300 instead of wrapping to 44.
    CompositeOver(source, destination, x, y, mergeAlpha,
        PerChannel([](uint32_t s, uint32_t d) { return s + d > 255 ? 255u : s + d; }));
}

void CompositeDifference(
    QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y, bool mergeAlpha)
{
    // The operands are unsigned, so the smaller is taken from the larger: 50 and 200 give 150
    // either way round.
    CompositeOver(source, destination, x, y, mergeAlpha,
        PerChannel([](uint32_t s, uint32_t d) { return s > d ? s - d : d - s; }));
}

void CompositeHue(
    QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y, bool mergeAlpha)
{
    CompositeOver(source, destination, x, y, mergeAlpha, FromHSL([](HSL s, HSL d) {
        return HSL { s.h, d.s, d.l };
    }));
}

void CompositeSaturation(
    QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y, bool mergeAlpha)
{
    CompositeOver(source, destination, x, y, mergeAlpha, FromHSL([](HSL s, HSL d) {
        return HSL { d.h, s.s, d.l };
    }));
}

void CompositeColor(
    QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y, bool mergeAlpha)
{
    CompositeOver(source, destination, x, y, mergeAlpha, FromHSL([](HSL s, HSL d) {
        return HSL { s.h, s.s, d.l };
    }));
}

void CompositeLuminosity(
    QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y, bool mergeAlpha)
{
    // The mirror of CompositeColor: exchanging the roles of the two pixels turns one pick into the
    // other.
    CompositeOver(source, destination, x, y, mergeAlpha, FromHSL([](HSL s, HSL d) {
        return HSL { d.h, d.s, s.l };
    }));
}

void CompositeRasterMode(int32_t blendMode, QV_PixelBuffer& source, const QV_PixelBuffer& destination,
    int32_t x, int32_t y, bool mergeAlpha)
{
    // BM_NORMAL has no case and takes the default; a new mode without a case here would silently
    // composite the same way.
    switch (blendMode) {
    case BM_MULTIPLY:
        return CompositeMultiply(source, destination, x, y, mergeAlpha);
    case BM_SCREEN:
        return CompositeScreen(source, destination, x, y, mergeAlpha);
    case BM_OVERLAY:
        return CompositeOverlay(source, destination, x, y, mergeAlpha);
    case BM_ADD:
        return CompositeAdd(source, destination, x, y, mergeAlpha);
    case BM_DIFFERENCE:
        return CompositeDifference(source, destination, x, y, mergeAlpha);
    case BM_HUE:
        return CompositeHue(source, destination, x, y, mergeAlpha);
    case BM_SATURATION:
        return CompositeSaturation(source, destination, x, y, mergeAlpha);
    case BM_COLOR:
        return CompositeColor(source, destination, x, y, mergeAlpha);
    case BM_LUMINOSITY:
        return CompositeLuminosity(source, destination, x, y, mergeAlpha);
    default:
        return BlitRasterAlpha(source, destination, x, y, mergeAlpha);
    }
}
