#include "raster_alpha.h"

#include "blend_tables.h"
#include "raster_rows.h"

#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool Is32BitWithPixels(const QV_PixelBuffer& raster)
{
    return raster.pixels && raster.bytesPerPixel == 4;
}

bool DivideRowKeeps(int32_t alpha)
{
    for (int32_t v = 0; v < 256; v++) {
        if (BlendDivTable[alpha][v] != v)
            return false;
    }
    return true;
}

} // namespace

void SetRasterAlpha(const QV_PixelBuffer& raster, uint8_t alpha)
{
    if (!Is32BitWithPixels(raster))
        return;
    ForEachPixel32Of(raster, [alpha](uint8_t* p) { p[kAlpha] = alpha; });
}

void AlphaRangeRamp(int32_t low, int32_t high, int32_t maximum, uint8_t ramp[256])
{
    const float span = static_cast<float>(high - low);
    for (int32_t i = 0; i < 256; i++) {
        const float value = static_cast<float>(i - low) / span * static_cast<float>(maximum);
        long rounded = std::lround(value);
        if (rounded > maximum)
            rounded = maximum;
        if (rounded > 255)
            rounded = 255;
        if (rounded < 0)
            rounded = 0;
        ramp[i] = static_cast<uint8_t>(rounded);
    }
}

void RemapAlphaRange(const QV_PixelBuffer& raster, int32_t low, int32_t high, int32_t maximum)
{
    if (!Is32BitWithPixels(raster) || high <= low)
        return;
    uint8_t ramp[256];
    AlphaRangeRamp(low, high, maximum, ramp);
    ForEachPixel32Of(raster, [&ramp](uint8_t* p) { p[kAlpha] = ramp[p[kAlpha]]; });
}

#if defined(__SSE2__)
namespace {

// Four pixels divided as the divide table divides them: its entries are v x (255 / a) in single
// precision, truncated and kept to 255, which the vector unit's division, product and truncation
// give bit for bit. Alpha 0 keeps its colour, as the table's first row does.
__m128i DivideFour(__m128i four)
{
    const __m128i byteMask = _mm_set1_epi32(0xff);
    const __m128i alpha = _mm_srli_epi32(four, 24);
    const __m128 scale = _mm_div_ps(_mm_set1_ps(255.0f), _mm_cvtepi32_ps(alpha));
    const __m128i ceiling = _mm_set1_epi32(255);
    __m128i out = _mm_slli_epi32(alpha, 24);
    for (int shift = 0; shift < 24; shift += 8) {
        const __m128i v = _mm_and_si128(_mm_srl_epi32(four, _mm_cvtsi32_si128(shift)), byteMask);
        __m128i d = _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(v), scale));
        // min(d, 255) for the signed 32-bit d, which is never below 0.
        const __m128i over = _mm_cmpgt_epi32(d, ceiling);
        d = _mm_or_si128(_mm_andnot_si128(over, d), _mm_and_si128(over, ceiling));
        out = _mm_or_si128(out, _mm_sll_epi32(d, _mm_cvtsi32_si128(shift)));
    }
    const __m128i clear = _mm_cmpeq_epi32(alpha, _mm_setzero_si128());
    return _mm_or_si128(_mm_and_si128(clear, four), _mm_andnot_si128(clear, out));
}

} // namespace
#endif

void UnpremultiplyRaster(const QV_PixelBuffer& raster)
{
    if (!Is32BitWithPixels(raster))
        return;
    // The clear and the opaque pixels, most of a frame, divide to themselves in a built table:
    // those are passed over.
    const bool endsKeep = DivideRowKeeps(0) && DivideRowKeeps(255);
    const auto divide = [endsKeep](uint8_t* p) {
        if (endsKeep && (p[kAlpha] == 0 || p[kAlpha] == 255))
            return;
        const uint8_t* row = BlendDivTable[p[kAlpha]];
        p[kBlue] = row[p[kBlue]];
        p[kGreen] = row[p[kGreen]];
        p[kRed] = row[p[kRed]];
    };
#if defined(__SSE2__)
    static_assert(kAlpha == 3 && kRed == 2 && kGreen == 1 && kBlue == 0, "pixels are bytes b, g, r, a");
    const __m128i none = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi8(-1);
    // The arithmetic stands in for the table only once the table is what it computes.
    const bool computed = BlendTablesBuilt() && endsKeep;
#endif
    for (int32_t y = 0; y < raster.height; y++) {
        uint8_t* p = RasterRow(raster, y);
        int32_t x = 0;
#if defined(__SSE2__)
        // Four pixels at a time, passed over while every alpha is 0 or 255.
        for (; computed && x + 4 <= raster.width; x += 4, p += 16) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const int ends = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(four, none), _mm_cmpeq_epi8(four, full)));
            if ((ends & 0x8888) == 0x8888)
                continue;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), DivideFour(four));
        }
#endif
        for (; x < raster.width; x++, p += 4)
            divide(p);
    }
}
