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
    static_assert(kAlpha == 3, "the alpha bytes are the top of each pixel");
    const __m128i none = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi8(-1);
#endif
    for (int32_t y = 0; y < raster.height; y++) {
        uint8_t* p = RasterRow(raster, y);
        int32_t x = 0;
#if defined(__SSE2__)
        // Four pixels at a time while every alpha is 0 or 255.
        for (; endsKeep && x + 4 <= raster.width; x += 4, p += 16) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const int ends = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(four, none), _mm_cmpeq_epi8(four, full)));
            if ((ends & 0x8888) == 0x8888)
                continue;
            for (int32_t i = 0; i < 4; i++)
                divide(p + 4 * i);
        }
#endif
        for (; x < raster.width; x++, p += 4)
            divide(p);
    }
}
