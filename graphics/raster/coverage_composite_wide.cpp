#include "coverage_composite_wide.h"

#include <algorithm>
#include <cstring>

#include "wide_vector_unit.h"

#if defined(CELVANE_WIDE_VECTORS)
#include <immintrin.h>

namespace {

uint64_t Load64(const uint8_t* p)
{
    uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// A product of two bytes in each 16-bit lane divided by 255, rounded down.
CELVANE_WIDE_TARGET inline __m256i DivideBy255(__m256i lanes)
{
    const __m256i sum
        = _mm256_add_epi16(_mm256_add_epi16(lanes, _mm256_set1_epi16(1)), _mm256_srli_epi16(lanes, 8));
    return _mm256_srli_epi16(sum, 8);
}

// Eight pixels, their bytes spread over two vectors of 16-bit lanes the way the unpacks lay them
// out: in each 128-bit half, the low vector holds that half's first two pixels, the high one its
// last two.
struct EightPixels {
    uint64_t colourLanes;
    bool mergeAlpha;

    // Alpha from before unless the coverage merges into it.
    CELVANE_WIDE_TARGET inline __m256i WithAlpha(__m256i out, __m256i before) const
    {
        if (mergeAlpha)
            return out;
        const __m256i alpha = _mm256_set1_epi32(int32_t(0xFF000000u));
        return _mm256_or_si256(_mm256_andnot_si256(alpha, out), _mm256_and_si256(alpha, before));
    }

    CELVANE_WIDE_TARGET inline void Store(__m256i out, __m256i before, uint8_t* d) const
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), WithAlpha(out, before));
    }

    // Each channel colour x c / 255 + channel x (255 - c) / 255, each product rounded down, with
    // the coverage c of its own pixel (eight bytes).
    CELVANE_WIDE_TARGET inline void Blend(uint64_t coverage, uint8_t* d) const
    {
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
        Store(Blended(coverage, pixels), pixels, d);
    }

    // The same for the first count (below eight) pixels at d, the only ones read or written.
    CELVANE_WIDE_TARGET inline void BlendFirst(uint64_t coverage, uint8_t* d, int32_t count) const
    {
        const __m256i lanes
            = _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        int* at = reinterpret_cast<int*>(d);
        const __m256i pixels = _mm256_maskload_epi32(at, lanes);
        _mm256_maskstore_epi32(at, lanes, WithAlpha(Blended(coverage, pixels), pixels));
    }

    CELVANE_WIDE_TARGET inline __m256i Blended(uint64_t coverage, __m256i pixels) const
    {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i full = _mm256_set1_epi16(255);
        const __m256i bytes = _mm256_set1_epi64x(int64_t(coverage));
        const char z = char(0x80);
        // Each pixel's coverage in the low byte of its four lanes: pixels 0, 1 and 4, 5 for the
        // low vector, 2, 3 and 6, 7 for the high.
        const __m256i lowPick = _mm256_setr_epi8(
            0, z, 0, z, 0, z, 0, z, 1, z, 1, z, 1, z, 1, z, 4, z, 4, z, 4, z, 4, z, 5, z, 5, z, 5, z, 5, z);
        const __m256i highPick = _mm256_setr_epi8(
            2, z, 2, z, 2, z, 2, z, 3, z, 3, z, 3, z, 3, z, 6, z, 6, z, 6, z, 6, z, 7, z, 7, z, 7, z, 7, z);
        const __m256i colour = _mm256_set1_epi64x(int64_t(colourLanes));
        const __m256i cover[2]
            = { _mm256_shuffle_epi8(bytes, lowPick), _mm256_shuffle_epi8(bytes, highPick) };
        const __m256i before[2] = { _mm256_unpacklo_epi8(pixels, zero), _mm256_unpackhi_epi8(pixels, zero) };
        __m256i after[2];
        for (int i = 0; i < 2; i++) {
            const __m256i take = _mm256_mullo_epi16(colour, cover[i]);
            const __m256i keep = _mm256_mullo_epi16(before[i], _mm256_sub_epi16(full, cover[i]));
            after[i] = _mm256_add_epi16(DivideBy255(take), DivideBy255(keep));
        }
        return _mm256_packus_epi16(after[0], after[1]);
    }

    // Eight pixels under one coverage: the colour's share (take) is the same for each, and each
    // keeps its own times keepBy, 255 less the coverage.
    CELVANE_WIDE_TARGET inline void BlendUnder(__m256i take, __m256i keepBy, uint8_t* d) const
    {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
        const __m256i low = _mm256_add_epi16(
            take, DivideBy255(_mm256_mullo_epi16(_mm256_unpacklo_epi8(pixels, zero), keepBy)));
        const __m256i high = _mm256_add_epi16(
            take, DivideBy255(_mm256_mullo_epi16(_mm256_unpackhi_epi8(pixels, zero), keepBy)));
        Store(_mm256_packus_epi16(low, high), pixels, d);
    }
};

// Eight bytes, each through the table unless it is null.
uint64_t Through(const uint8_t* table, const uint8_t* bytes)
{
    if (!table)
        return Load64(bytes);
    uint64_t out = 0;
    for (int i = 7; i >= 0; i--)
        out = (out << 8) | table[bytes[i]];
    return out;
}

// The first count (1 to 7) bytes the same way, the rest 0. Always eight steps, the last byte
// standing in for those past it: a loop of count steps ends where no branch can foretell.
uint64_t FirstThrough(const uint8_t* table, const uint8_t* bytes, int32_t count)
{
    uint64_t out = 0;
    for (int i = 7; i >= 0; i--) {
        const uint8_t byte = bytes[std::min(i, count - 1)];
        out = (out << 8) | (table ? table[byte] : byte);
    }
    return out & ((uint64_t(1) << (8 * count)) - 1);
}

} // namespace

CELVANE_WIDE_TARGET void WideFadedRun(uint64_t colourLanes, bool mergeAlpha, const uint8_t* coverFade,
    const uint8_t* covers, int32_t count, uint8_t* d)
{
    const EightPixels walk { colourLanes, mergeAlpha };
    const __m256i inside = _mm256_set1_epi16(coverFade[255]);
    const __m256i insideTake
        = DivideBy255(_mm256_mullo_epi16(_mm256_set1_epi64x(int64_t(colourLanes)), inside));
    const __m256i insideKeepBy = _mm256_sub_epi16(_mm256_set1_epi16(255), inside);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const uint64_t eight = Load64(covers + i);
        if (eight == 0)
            continue;
        if (eight == ~uint64_t(0))
            walk.BlendUnder(insideTake, insideKeepBy, d + 4 * i);
        else
            walk.Blend(Through(coverFade, covers + i), d + 4 * i);
    }
    if (i < count)
        walk.BlendFirst(FirstThrough(coverFade, covers + i, count - i), d + 4 * i, count - i);
}

CELVANE_WIDE_TARGET void WideMask(uint64_t colourLanes, bool mergeAlpha, const uint8_t* fade,
    const uint8_t* mask, int32_t count, uint8_t* d)
{
    const EightPixels walk { colourLanes, mergeAlpha };
    int32_t i = 0;
    // An outline's rows are mostly clear between its two sides: 32 bytes at a time there.
    for (; i + 32 <= count; i += 32) {
        const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + i));
        if (_mm256_testz_si256(block, block))
            continue;
        for (int32_t k = i; k < i + 32; k += 8) {
            if (Load64(mask + k) != 0)
                walk.Blend(Through(fade, mask + k), d + 4 * k);
        }
    }
    for (; i + 8 <= count; i += 8) {
        if (Load64(mask + i) != 0)
            walk.Blend(Through(fade, mask + i), d + 4 * i);
    }
    if (i < count)
        walk.BlendFirst(FirstThrough(fade, mask + i, count - i), d + 4 * i, count - i);
}

#else

void WideFadedRun(uint64_t, bool, const uint8_t*, const uint8_t*, int32_t, uint8_t*) { }

void WideMask(uint64_t, bool, const uint8_t*, const uint8_t*, int32_t, uint8_t*) { }

#endif
