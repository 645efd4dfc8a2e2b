#include "raster_alpha.h"

#include "blend_tables.h"
#include "raster_rows.h"

#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "wide_vector_unit.h"
#if defined(CELVANE_WIDE_VECTORS)
// This compiler's 512-bit intrinsics fill unused lanes from a variable it leaves unset on purpose,
// which its own warning then reports wherever they are inlined.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#pragma GCC diagnostic pop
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

#if defined(CELVANE_WIDE_VECTORS)
namespace {

// DivideFour's arithmetic on eight pixels at a time, for the processors that have the wider unit:
// the same single-precision operations, so the same bits. Answers how many pixels of the row it
// took, a multiple of eight.
CELVANE_WIDE_TARGET int32_t DivideEights(uint8_t* p, int32_t width)
{
    const __m256i byteMask = _mm256_set1_epi32(0xff);
    const __m256i ceiling = _mm256_set1_epi32(255);
    const __m256i none = _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi8(-1);
    const __m256 numerator = _mm256_set1_ps(255.0f);
    int32_t x = 0;
    for (; x + 8 <= width; x += 8, p += 32) {
        const __m256i eight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i ends = _mm256_or_si256(_mm256_cmpeq_epi8(eight, none), _mm256_cmpeq_epi8(eight, full));
        if ((uint32_t(_mm256_movemask_epi8(ends)) & 0x88888888u) == 0x88888888u)
            continue;
        const __m256i alpha = _mm256_srli_epi32(eight, 24);
        const __m256 scale = _mm256_div_ps(numerator, _mm256_cvtepi32_ps(alpha));
        __m256i out = _mm256_slli_epi32(alpha, 24);
        for (int shift = 0; shift < 24; shift += 8) {
            const __m256i v = _mm256_and_si256(_mm256_srl_epi32(eight, _mm_cvtsi32_si128(shift)), byteMask);
            const __m256i d = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(v), scale));
            out = _mm256_or_si256(
                out, _mm256_sll_epi32(_mm256_min_epi32(d, ceiling), _mm_cvtsi32_si128(shift)));
        }
        const __m256i clear = _mm256_cmpeq_epi32(alpha, none);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_blendv_epi8(out, eight, clear));
    }
    return x;
}

// The same arithmetic sixteen pixels a step, for processors with the 512-bit unit.
CELVANE_WIDEST_TARGET int32_t DivideSixteens(uint8_t* p, int32_t width)
{
    const __m512i byteMask = _mm512_set1_epi32(0xff);
    const __m512i ceiling = _mm512_set1_epi32(255);
    const __m512 numerator = _mm512_set1_ps(255.0f);
    int32_t x = 0;
    for (; x + 16 <= width; x += 16, p += 64) {
        const __m512i sixteen = _mm512_loadu_si512(p);
        const __m512i alpha = _mm512_srli_epi32(sixteen, 24);
        const __mmask16 clear = _mm512_cmpeq_epi32_mask(alpha, _mm512_setzero_si512());
        const __mmask16 opaque = _mm512_cmpeq_epi32_mask(alpha, ceiling);
        if (__mmask16(clear | opaque) == 0xFFFF)
            continue;
        const __m512 scale = _mm512_div_ps(numerator, _mm512_cvtepi32_ps(alpha));
        __m512i out = _mm512_slli_epi32(alpha, 24);
        for (int shift = 0; shift < 24; shift += 8) {
            const __m512i v = _mm512_and_si512(_mm512_srl_epi32(sixteen, _mm_cvtsi32_si128(shift)), byteMask);
            const __m512i d = _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_cvtepi32_ps(v), scale));
            out = _mm512_or_si512(out, _mm512_sll_epi32(_mm512_min_epi32(d, ceiling), _mm_cvtsi32_si128(shift)));
        }
        _mm512_storeu_si512(p, _mm512_mask_blend_epi32(clear, out, sixteen));
    }
    return x;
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
#if defined(CELVANE_WIDE_VECTORS)
    const bool eights = computed && HasWideVectorUnit();
    const bool sixteens = eights && HasWidestVectorUnit();
#endif
    for (int32_t y = 0; y < raster.height; y++) {
        uint8_t* p = RasterRow(raster, y);
        int32_t x = 0;
#if defined(CELVANE_WIDE_VECTORS)
        if (eights) {
            if (sixteens) {
                x = DivideSixteens(p, raster.width);
                p += 4 * x;
            }
            const int32_t eight = DivideEights(p, raster.width - x);
            x += eight;
            p += 4 * eight;
        }
#endif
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
