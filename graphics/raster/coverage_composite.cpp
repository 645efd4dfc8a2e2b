#include "coverage_composite.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "coverage_composite_wide.h"
#include "raster_alpha.h"
#include "raster_overlap.h"
#include "raster_rows.h"
#include "wide_vector_unit.h"

namespace {

// The red byte of two 32-bit pixels read as one little-endian 64-bit value.
constexpr uint64_t kRedOfTwo = 0x00FF000000FF0000ull;
// Where each of four pixels' red lands in the packed value the walk makes of them.
constexpr int kRedShift[4] = { 16, 48, 8, 40 };

uint64_t Load64(const uint8_t* p)
{
    uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// A 32-bit pixel's four bytes spread over the 16-bit lanes of a 64-bit value, so that a byte
// times a byte lands in its own lane without carrying into the next.
uint64_t SpreadLanes(uint32_t pixel)
{
    const uint64_t v = pixel;
    return (v & 0xFFu) | ((v & 0xFF00u) << 8) | ((v & 0xFF0000u) << 16) | ((v & 0xFF000000u) << 24);
}

uint32_t PackLanes(uint64_t lanes)
{
    return uint32_t((lanes & 0xFFu) | ((lanes >> 8) & 0xFF00u) | ((lanes >> 16) & 0xFF0000u)
        | ((lanes >> 24) & 0xFF000000u));
}

constexpr uint64_t kLaneLow = 0x00FF00FF00FF00FFull;

// Each lane (a product of two bytes, at most 255 x 255) divided by 255 and rounded down: the
// BlendMulTable entry of the two bytes, without its table.
uint64_t DivideLanesBy255(uint64_t lanes)
{
    return ((lanes + 0x0001000100010001ull + ((lanes >> 8) & kLaneLow)) >> 8) & kLaneLow;
}

struct CoverageRow {
    // The colour's three channels, alpha 0.
    uint32_t colour;
    // The colour spread over lanes, with an opaque alpha: blending 255 into the alpha by the
    // coverage is what merging the coverage into it gives, a + c x (255 - a) / 255 rounded down
    // being c + (255 - c) x a / 255 rounded down.
    uint64_t colourLanes;
    bool mergeAlpha;

    static CoverageRow Of(rgb_color color, bool mergeAlpha)
    {
        uint8_t bytes[4] = {};
        bytes[kBlue] = color.b;
        bytes[kGreen] = color.g;
        bytes[kRed] = color.r;
        const uint32_t colour = LoadPixel32(bytes) & 0x00FFFFFFu;
        return CoverageRow { colour, SpreadLanes(colour | 0xFF000000u), mergeAlpha };
    }

    void Opaque(uint8_t* d) const
    {
        const uint32_t alpha = mergeAlpha ? 0xFF000000u : LoadPixel32(d) & 0xFF000000u;
        StorePixel32(d, colour | alpha);
    }

    // Each channel becomes colour x c / 255 + channel x (255 - c) / 255, each product rounded
    // down on its own.
    void Pixel(uint32_t coverage, uint8_t* d) const
    {
        if (coverage == 0)
            return;
        if (coverage == 255) {
            Opaque(d);
            return;
        }
        const uint32_t before = LoadPixel32(d);
        const uint64_t take = DivideLanesBy255(colourLanes * coverage);
        const uint64_t keep = DivideLanesBy255(SpreadLanes(before) * (255 - coverage));
        const uint32_t after = PackLanes(take + keep);
        StorePixel32(d, mergeAlpha ? after : (after & 0x00FFFFFFu) | (before & 0xFF000000u));
    }

    // Four pixels by four mask bytes, each exactly as Pixel does it: 0 and 255 need no case of
    // their own, the arithmetic keeping the pixel and storing the colour there.
    void Four(const uint8_t* mask, uint8_t* d) const
    {
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        uint32_t bytes;
        std::memcpy(&bytes, mask, sizeof bytes);
        __m128i coverage = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(bytes)), zero);
        coverage = _mm_unpacklo_epi16(coverage, coverage);
        const __m128i colour = _mm_set1_epi64x(int64_t(colourLanes));
        const __m128i half[2] = { _mm_unpacklo_epi32(coverage, coverage), _mm_unpackhi_epi32(coverage, coverage) };
        const __m128i before[2] = { _mm_unpacklo_epi8(pixels, zero), _mm_unpackhi_epi8(pixels, zero) };
        __m128i after[2];
        for (int i = 0; i < 2; i++) {
            const __m128i take = _mm_mullo_epi16(colour, half[i]);
            const __m128i keep = _mm_mullo_epi16(before[i], _mm_sub_epi16(_mm_set1_epi16(255), half[i]));
            after[i] = _mm_add_epi16(DivideBy255(take), DivideBy255(keep));
        }
        __m128i out = _mm_packus_epi16(after[0], after[1]);
        if (!mergeAlpha) {
            const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u));
            out = _mm_or_si128(_mm_andnot_si128(alpha, out), _mm_and_si128(alpha, pixels));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), out);
#else
        for (int i = 0; i < 4; i++)
            Pixel(mask[i], d + 4 * i);
#endif
    }

#if defined(__SSE2__)
    // Four pixels all under one coverage, as Four does them: the colour's share is the same for
    // each, worked out once (`take`), and each pixel keeps its own times `keepBy`, 255 less the
    // coverage.
    void FourUnder(__m128i take, __m128i keepBy, uint8_t* d) const
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        const __m128i low
            = _mm_add_epi16(take, DivideBy255(_mm_mullo_epi16(_mm_unpacklo_epi8(pixels, zero), keepBy)));
        const __m128i high
            = _mm_add_epi16(take, DivideBy255(_mm_mullo_epi16(_mm_unpackhi_epi8(pixels, zero), keepBy)));
        __m128i out = _mm_packus_epi16(low, high);
        if (!mergeAlpha) {
            const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u));
            out = _mm_or_si128(_mm_andnot_si128(alpha, out), _mm_and_si128(alpha, pixels));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), out);
    }

    // DivideLanesBy255 on eight lanes.
    static __m128i DivideBy255(__m128i lanes)
    {
        const __m128i sum = _mm_add_epi16(_mm_add_epi16(lanes, _mm_set1_epi16(1)), _mm_srli_epi16(lanes, 8));
        return _mm_srli_epi16(sum, 8);
    }
#endif

    // A shape's mask is mostly long runs of no coverage around it and full coverage inside:
    // those go four pixels at a time, only the edge pixels one by one.
    // With clear, the mask is emptied behind the walk: only blocks holding anything are written.
    // With a fade, each coverage goes through it first, and every block holding any blends.
    template <bool clear> void Walk(uint8_t* s, uint8_t* d, int32_t width, const uint8_t* fade) const
    {
        int32_t column = 0;
        for (; column + 4 <= width; column += 4, s += 16, d += 16) {
            const uint64_t low = Load64(s);
            const uint64_t high = Load64(s + 8);
            if (clear) {
                if ((low | high) == 0)
                    continue;
                std::memset(s, 0, 8);
                std::memset(s + 8, 0, 8);
            }
            const uint64_t red = (low & kRedOfTwo) | ((high & kRedOfTwo) >> 8);
            if (red == 0)
                continue;
            if (fade) {
                uint8_t coverage[4];
                for (int i = 0; i < 4; i++)
                    coverage[i] = fade[uint8_t(red >> kRedShift[i])];
                Four(coverage, d);
                continue;
            }
            if (red == (kRedOfTwo | kRedOfTwo >> 8)) {
                for (int i = 0; i < 4; i++)
                    Opaque(d + 4 * i);
                continue;
            }
            for (int i = 0; i < 4; i++)
                Pixel(uint8_t(red >> (kRedShift[i])), d + 4 * i);
        }
        for (; column < width; column++, s += 4, d += 4) {
            Pixel(fade ? fade[s[kRed]] : s[kRed], d);
            if (clear)
                std::memset(s, 0, 4);
        }
    }
};

// The mask byte a cover leaves where the smooth renderer blends opaque white over transparent
// black: a full cover stores white, any other moves 0 toward 255 by 255 x cover >> 16.
struct MaskOfCover {
    uint8_t value[256];
    constexpr MaskOfCover()
        : value()
    {
        for (int32_t c = 0; c < 256; c++)
            value[c] = static_cast<uint8_t>(c == 255 ? 255 : (255 * 255 * c) >> 16);
    }
};

constexpr MaskOfCover kMaskOfCover;

// Every opacity's fade of a mask byte and of a cover, worked out once: each shape composites at
// its own opacity, and a frame can have hundreds of them.
struct FadeTables {
    uint8_t fade[256][256];
    uint8_t coverFade[256][256];
    FadeTables()
    {
        for (int32_t opacity = 0; opacity < 256; opacity++) {
            AlphaRangeRamp(0, 255, opacity, fade[opacity]);
            for (int32_t c = 0; c < 256; c++)
                coverFade[opacity][c] = fade[opacity][kMaskOfCover.value[c]];
        }
    }
};

const FadeTables& Fades()
{
    static const FadeTables tables;
    return tables;
}

// The mask pixels the walk does not reach: rows above and below the overlap, columns beside it.
void ClearOutside(const QV_PixelBuffer& mask, const RasterOverlap* overlap)
{
    for (int32_t row = 0; row < mask.height; row++) {
        uint8_t* line = RasterPixel(mask, 0, row);
        if (!overlap || row < overlap->sourceY || row >= overlap->sourceY + overlap->height) {
            std::memset(line, 0, size_t(mask.width) * 4);
            continue;
        }
        std::memset(line, 0, size_t(overlap->sourceX) * 4);
        const int32_t after = overlap->sourceX + overlap->width;
        std::memset(line + size_t(after) * 4, 0, size_t(mask.width - after) * 4);
    }
}

} // namespace

CoverageRunComposite::CoverageRunComposite(rgb_color color, bool mergeAlpha, uint8_t opacity)
    : fColour(0)
    , fColourLanes(0)
    , fMergeAlpha(mergeAlpha)
    , fFaded(opacity < 255)
    , fFade(nullptr)
    , fCoverFade(nullptr)
{
    const CoverageRow row = CoverageRow::Of(color, mergeAlpha);
    fColour = row.colour;
    fColourLanes = row.colourLanes;
    if (!fFaded)
        return;
    fFade = Fades().fade[opacity];
    fCoverFade = Fades().coverFade[opacity];
}

// Nothing is stored outright: every pixel with any cover blends, four at a time.
void CoverageRunComposite::FadedRun(const uint8_t* covers, int32_t count, uint8_t* d) const
{
    if (HasWideVectorUnit()) {
        WideFadedRun(fColourLanes, fMergeAlpha, fCoverFade, covers, count, d);
        return;
    }
    const CoverageRow walk { fColour, fColourLanes, fMergeAlpha };
#if defined(__SSE2__)
    // A shape's inside, most of a translucent fill, is whole covers: one coverage for all of it.
    const __m128i inside = _mm_set1_epi16(fCoverFade[255]);
    const __m128i insideTake
        = CoverageRow::DivideBy255(_mm_mullo_epi16(_mm_set1_epi64x(int64_t(fColourLanes)), inside));
    const __m128i insideKeepBy = _mm_sub_epi16(_mm_set1_epi16(255), inside);
#endif
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        uint32_t four;
        std::memcpy(&four, covers + i, sizeof four);
        if (four == 0)
            continue;
#if defined(__SSE2__)
        if (four == ~uint32_t(0)) {
            walk.FourUnder(insideTake, insideKeepBy, d + 4 * i);
            continue;
        }
#endif
        const uint8_t coverage[4] = { fCoverFade[covers[i]], fCoverFade[covers[i + 1]],
            fCoverFade[covers[i + 2]], fCoverFade[covers[i + 3]] };
        walk.Four(coverage, d + 4 * i);
    }
    for (; i < count; i++)
        walk.Pixel(fCoverFade[covers[i]], d + 4 * i);
}

void CoverageRunComposite::Run(const uint8_t* covers, int32_t count, uint8_t* d) const
{
    if (fFaded) {
        FadedRun(covers, count, d);
        return;
    }
    const CoverageRow walk { fColour, fColourLanes, fMergeAlpha };
    const uint32_t opaque = walk.colour | 0xFF000000u;
    for (int32_t i = 0; i < count;) {
        if (covers[i] != 255) {
            walk.Pixel(kMaskOfCover.value[covers[i]], d + 4 * i);
            i++;
            continue;
        }
        // The inside of a shape: a run of full covers stores the colour.
        int32_t end = i + 1;
        while (end + 8 <= count && Load64(covers + end) == ~uint64_t(0))
            end += 8;
        while (end < count && covers[end] == 255)
            end++;
        if (fMergeAlpha) {
            for (; i < end; i++)
                StorePixel32(d + 4 * i, opaque);
        } else {
            for (; i < end; i++)
                walk.Opaque(d + 4 * i);
        }
    }
}

void CoverageRunComposite::Mask(const uint8_t* mask, int32_t count, uint8_t* d) const
{
    if (HasWideVectorUnit()) {
        WideMask(fColourLanes, fMergeAlpha, fFaded ? fFade : nullptr, mask, count, d);
        return;
    }
    const CoverageRow walk { fColour, fColourLanes, fMergeAlpha };
    const auto four = [&](int32_t k) {
        if (!fFaded) {
            walk.Four(mask + k, d + 4 * k);
            return;
        }
        const uint8_t coverage[4]
            = { fFade[mask[k]], fFade[mask[k + 1]], fFade[mask[k + 2]], fFade[mask[k + 3]] };
        walk.Four(coverage, d + 4 * k);
    };
    const auto eight = [&](int32_t k) {
        if (Load64(mask + k) == 0)
            return;
        four(k);
        four(k + 4);
    };
    int32_t i = 0;
    // An outline's rows are mostly clear between its two sides: 32 bytes at a time there, then
    // eight.
    for (; i + 32 <= count; i += 32) {
        const uint8_t* m = mask + i;
        if ((Load64(m) | Load64(m + 8) | Load64(m + 16) | Load64(m + 24)) == 0)
            continue;
        for (int32_t k = i; k < i + 32; k += 8)
            eight(k);
    }
    for (; i + 8 <= count; i += 8)
        eight(i);
    for (; i < count; i++)
        walk.Pixel(fFaded ? fFade[mask[i]] : mask[i], d + 4 * i);
}

void CompositeCoverage(const QV_PixelBuffer& mask, rgb_color color, const QV_PixelBuffer& destination,
    int32_t x, int32_t y, bool mergeAlpha, bool clearMask, uint8_t opacity)
{
    if (mask.bytesPerPixel != 4 || destination.bytesPerPixel != 4)
        return;
    RasterOverlap overlap;
    const bool overlaps = FindRasterOverlap(mask, destination, x, y, overlap);
    if (clearMask && mask.pixels)
        ClearOutside(mask, overlaps ? &overlap : nullptr);
    if (!overlaps)
        return;
    const CoverageRow walk = CoverageRow::Of(color, mergeAlpha);
    const uint8_t* fade = opacity < 255 ? Fades().fade[opacity] : nullptr;
    for (int32_t row = 0; row < overlap.height; row++) {
        uint8_t* s = RasterPixel(mask, overlap.sourceX, overlap.sourceY + row);
        uint8_t* d = RasterPixel(destination, overlap.destinationX, overlap.destinationY + row);
        if (clearMask)
            walk.Walk<true>(s, d, overlap.width, fade);
        else
            walk.Walk<false>(s, d, overlap.width, fade);
    }
}
