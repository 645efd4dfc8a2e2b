#include "coverage_accumulator.h"

#include <algorithm>
#include <cstring>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "coverage_composite.h"
#include "raster_rows.h"

bool CoverageAccumulator::Begin(const QV_Rect& area)
{
    // Whatever was left from an area never composited is emptied first.
    if (fTop <= fBottom)
        CompositeAndClear(rgb_color {}, QV_PixelBuffer {}, 0);
    fArea = QV_Rect { 0, 0, -1, -1 };
    fWidth = 0;
    fTop = 0;
    fBottom = -1;
    fOutside = false;
    if (area.left > area.right || area.top > area.bottom)
        return false;
    const int32_t width = area.right - area.left + 1;
    const int32_t height = area.bottom - area.top + 1;
    const size_t bytes = size_t(width) * size_t(height);
    if (bytes > fCapacity) {
        fCoverage.reset(new (std::nothrow) uint8_t[bytes]());
        fCapacity = fCoverage ? bytes : 0;
        if (!fCoverage)
            return false;
    }
    if (height > fRowCapacity) {
        fFirst.reset(new (std::nothrow) int32_t[size_t(height)]);
        fLast.reset(new (std::nothrow) int32_t[size_t(height)]);
        if (!fFirst || !fLast) {
            fRowCapacity = 0;
            return false;
        }
        fRowCapacity = height;
        std::fill_n(fFirst.get(), height, 1);
        std::fill_n(fLast.get(), height, 0);
    }
    fArea = area;
    fWidth = width;
    return true;
}

void CoverageAccumulator::Covers(int32_t x, int32_t y, int32_t count, const uint8_t* covers)
{
    if (count <= 0)
        return;
    if (y < fArea.top || y > fArea.bottom || x < fArea.left || x + count - 1 > fArea.right) {
        fOutside = true;
        return;
    }
    const int32_t row = y - fArea.top;
    const int32_t column = x - fArea.left;
    uint8_t* bytes = fCoverage.get() + size_t(row) * size_t(fWidth) + column;
    int32_t i = 0;
#if defined(__SSE2__)
    // Eight at a time, as below: (255 - byte) x cover fits 16 bits, and its product with 255
    // shifted down 16 is the high half of that product.
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    for (; i + 8 <= count; i += 8) {
        const __m128i before
            = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + i)), zero);
        const __m128i cover
            = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(covers + i)), zero);
        const __m128i room = _mm_mullo_epi16(_mm_sub_epi16(full, before), cover);
        const __m128i blended = _mm_add_epi16(before, _mm_mulhi_epu16(room, full));
        const __m128i whole = _mm_cmpeq_epi16(cover, full);
        const __m128i after = _mm_or_si128(_mm_andnot_si128(whole, blended), _mm_and_si128(whole, full));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + i), _mm_packus_epi16(after, after));
    }
#endif
    for (; i < count; i++) {
        const int32_t cover = covers[i];
        // What the smooth renderer's blend of opaque white does to the byte; a whole cover ORs
        // every bit in, without a branch to guess.
        const int32_t blended = bytes[i] + ((255 - bytes[i]) * 255 * cover >> 16);
        bytes[i] = uint8_t(blended | -int32_t(cover == 255));
    }
    // A row not drawn on has first > last, and an empty area top > bottom: either then takes the
    // piece's own, picked without branches.
    const bool rowEmpty = fFirst[row] > fLast[row];
    fFirst[row] = rowEmpty ? column : std::min(fFirst[row], column);
    fLast[row] = rowEmpty ? column + count - 1 : std::max(fLast[row], column + count - 1);
    const bool areaEmpty = fTop > fBottom;
    fTop = areaEmpty ? row : std::min(fTop, row);
    fBottom = areaEmpty ? row : std::max(fBottom, row);
}

void CoverageAccumulator::CoverRow(int32_t x, int32_t y, int32_t count, const uint8_t* covers)
{
    int32_t first = 0, last = count - 1;
    while (first <= last && covers[first] == 0)
        first++;
    while (last > first && covers[last] == 0)
        last--;
    if (first <= last)
        Covers(x + first, y, last - first + 1, covers + first);
}

bool CoverageAccumulator::CompositeAndClear(rgb_color color, const QV_PixelBuffer& destination, int32_t offset)
{
    const bool composite = !fOutside && destination.bytesPerPixel == 4 && destination.pixels;
    const CoverageRunComposite run(color, true);
    for (int32_t row = fTop; row <= fBottom; row++) {
        const int32_t first = fFirst[row];
        const int32_t last = fLast[row];
        if (first > last)
            continue;
        uint8_t* bytes = fCoverage.get() + size_t(row) * size_t(fWidth);
        const int32_t line = fArea.top + row - offset;
        if (composite && line >= 0 && line < destination.height) {
            // Raster columns left + first .. left + last, clipped to the destination's.
            const int32_t from = std::max(fArea.left + first, offset) - fArea.left;
            const int32_t to = std::min(fArea.left + last, offset + destination.width - 1) - fArea.left;
            if (from <= to)
                run.Mask(bytes + from, to - from + 1, RasterPixel(destination, fArea.left + from - offset, line));
        }
        std::memset(bytes + first, 0, size_t(last - first + 1));
        fFirst[row] = 1;
        fLast[row] = 0;
    }
    fTop = 0;
    fBottom = -1;
    const bool composited = !fOutside;
    fOutside = false;
    return composited;
}
