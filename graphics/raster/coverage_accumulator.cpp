#include "coverage_accumulator.h"

#include <algorithm>
#include <cstring>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "coverage_composite.h"
#include "raster_rows.h"

namespace {

constexpr size_t kBlockSlack = 8;
// The first column or row of nothing drawn; its negative is the last.
constexpr int32_t kNoRow = INT32_MAX;

} // namespace

bool CoverageAccumulator::Begin(const QV_Rect& area)
{
    // Whatever was left from an area never composited is emptied first.
    if (fTop <= fBottom)
        CompositeAndClear(rgb_color {}, QV_PixelBuffer {}, 0);
    fArea = QV_Rect { 0, 0, -1, -1 };
    fWidth = 0;
    fTop = kNoRow;
    fBottom = -kNoRow;
    fOutside = false;
    if (area.left > area.right || area.top > area.bottom)
        return false;
    const int32_t width = area.right - area.left + 1;
    const int32_t height = area.bottom - area.top + 1;
    const size_t bytes = size_t(width) * size_t(height);
    if (bytes > fCapacity) {
        // Room for a block of eight past the last row's end: a run's last few covers blend as one
        // block, zeros past its end leaving their bytes as they are.
        fCoverage.reset(new (std::nothrow) uint8_t[bytes + kBlockSlack]());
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
        std::fill_n(fFirst.get(), height, kNoRow);
        std::fill_n(fLast.get(), height, -kNoRow);
    }
    fArea = area;
    fWidth = width;
    return true;
}

void CoverageAccumulator::Covers(int32_t x, int32_t y, int32_t count, const uint8_t* covers)
{
    Gather(x, y, count, covers, false);
}

void CoverageAccumulator::Gather(int32_t x, int32_t y, int32_t count, const uint8_t* covers, bool readPast)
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
    const auto blendEight = [&](uint8_t* at, __m128i eight) {
        const __m128i before = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)), zero);
        const __m128i cover = _mm_unpacklo_epi8(eight, zero);
        const __m128i room = _mm_mullo_epi16(_mm_sub_epi16(full, before), cover);
        const __m128i blended = _mm_add_epi16(before, _mm_mulhi_epu16(room, full));
        const __m128i whole = _mm_cmpeq_epi16(cover, full);
        const __m128i after = _mm_or_si128(_mm_andnot_si128(whole, blended), _mm_and_si128(whole, full));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(at), _mm_packus_epi16(after, after));
    };
    for (; i + 8 <= count; i += 8)
        blendEight(bytes + i, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(covers + i)));
    if (i < count) {
        // The last one to seven covers as a block of eight, zero past the run: read in one where
        // the bytes past the run may be read, else always eight steps, the run's last cover read
        // in place of those past it, so that no loop ends where a branch cannot foretell.
        const int32_t left = count - i;
        uint64_t last = 0;
        if (readPast) {
            std::memcpy(&last, covers + i, sizeof last);
        } else {
            for (int32_t k = 7; k >= 0; k--)
                last = (last << 8) | covers[i + std::min(k, left - 1)];
        }
        last &= (uint64_t(1) << (8 * left)) - 1;
        blendEight(bytes + i, _mm_cvtsi64_si128(int64_t(last)));
        i = count;
    }
#endif
    for (; i < count; i++) {
        const int32_t cover = covers[i];
        // What the smooth renderer's blend of opaque white does to the byte; a whole cover ORs
        // every bit in, without a branch to guess.
        const int32_t blended = bytes[i] + ((255 - bytes[i]) * 255 * cover >> 16);
        bytes[i] = uint8_t(blended | -int32_t(cover == 255));
    }
    // A row not drawn on, and an empty area, have their bounds at the far ends: the piece's own
    // take their place without a case of their own.
    fFirst[row] = std::min(fFirst[row], column);
    fLast[row] = std::max(fLast[row], column + count - 1);
    fTop = std::min(fTop, row);
    fBottom = std::max(fBottom, row);
}

void CoverageAccumulator::CoverRow(int32_t x, int32_t y, int32_t count, const uint8_t* covers)
{
    int32_t first = 0, last = count - 1;
    while (first <= last && covers[first] == 0)
        first++;
    while (last > first && covers[last] == 0)
        last--;
    if (first <= last)
        Gather(x + first, y, last - first + 1, covers + first, true);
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
        fFirst[row] = kNoRow;
        fLast[row] = -kNoRow;
    }
    fTop = kNoRow;
    fBottom = -kNoRow;
    const bool composited = !fOutside;
    fOutside = false;
    return composited;
}
