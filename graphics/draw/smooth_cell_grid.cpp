#include "smooth_cell_grid.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr int32_t kShift = 8;
constexpr int32_t kScale = 1 << kShift;
constexpr int32_t kMask = kScale - 1;

} // namespace

SmoothCellGrid::SmoothCellGrid(const uint8_t* gamma)
{
    // An area's coverage folds under even-odd: 0..256 rising, 257..511 falling back; full
    // coverage (256) is clamped to 255 before the gamma.
    for (int32_t i = 0; i < 512; i++) {
        int32_t cover = i > 256 ? 512 - i : i;
        fAlpha[i] = gamma[cover > 255 ? 255 : cover];
    }
}

bool SmoothCellGrid::Begin(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    fWidth = 0;
    fHeight = 0;
    if (left > right || top > bottom)
        return false;
    const int64_t width = int64_t(right) - left + 1;
    const int64_t height = int64_t(bottom) - top + 1;
    if (width > kMaxWidth || width * height > kMaxCells)
        return false;
    if (width * height > fCellCapacity) {
        fCells.reset(new (std::nothrow) Cell[size_t(width * height)]());
        fCellCapacity = fCells ? width * height : 0;
        if (!fCells)
            return false;
    }
    if (height > fRowCapacity) {
        fFirst.reset(new (std::nothrow) int32_t[size_t(height)]);
        fLast.reset(new (std::nothrow) int32_t[size_t(height)]);
        fCovers.reset(new (std::nothrow) uint8_t[kMaxWidth]);
        fRowCapacity = fFirst && fLast && fCovers ? int32_t(height) : 0;
        if (!fRowCapacity)
            return false;
    }
    fLeft = left;
    fTop = top;
    fWidth = int32_t(width);
    fHeight = int32_t(height);
    std::fill_n(fFirst.get(), fHeight, INT32_MAX);
    std::fill_n(fLast.get(), fHeight, INT32_MIN);
    return true;
}

void SmoothCellGrid::Touch(int32_t ey, int32_t exA, int32_t exB)
{
    const int32_t r = ey - fTop;
    fFirst[r] = std::min({ fFirst[r], exA, exB });
    fLast[r] = std::max({ fLast[r], exA, exB });
}

// The cells of one row from x1 to x2 (24.8), the edge rising or falling from y1 to y2 within the
// row (0..256). The steps, divisions and their rounding are the cell store's own.
void SmoothCellGrid::HorizontalLine(int32_t ey, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (y1 == y2)
        return;
    int32_t ex1 = x1 >> kShift;
    const int32_t ex2 = x2 >> kShift;
    const int32_t fx1 = x1 & kMask;
    const int32_t fx2 = x2 & kMask;
    Cell* row = Row(ey);
    Touch(ey, ex1, ex2);
    if (ex1 == ex2) {
        const int32_t delta = y2 - y1;
        row[ex1].cover += delta;
        row[ex1].area += (fx1 + fx2) * delta;
        return;
    }
    int32_t p = (kScale - fx1) * (y2 - y1);
    int32_t first = kScale;
    int32_t incr = 1;
    long long dx = (long long)x2 - (long long)x1;
    if (dx < 0) {
        p = fx1 * (y2 - y1);
        first = 0;
        incr = -1;
        dx = -dx;
    }
    int32_t delta = int32_t(p / dx);
    int32_t mod = int32_t(p % dx);
    if (mod < 0) {
        delta--;
        mod += int32_t(dx);
    }
    row[ex1].cover += delta;
    row[ex1].area += (fx1 + first) * delta;
    ex1 += incr;
    y1 += delta;
    if (ex1 != ex2) {
        p = kScale * (y2 - y1 + delta);
        int32_t lift = int32_t(p / dx);
        int32_t rem = int32_t(p % dx);
        if (rem < 0) {
            lift--;
            rem += int32_t(dx);
        }
        mod -= int32_t(dx);
        while (ex1 != ex2) {
            delta = lift;
            mod += rem;
            if (mod >= 0) {
                mod -= int32_t(dx);
                delta++;
            }
            row[ex1].cover += delta;
            row[ex1].area += kScale * delta;
            y1 += delta;
            ex1 += incr;
        }
    }
    delta = y2 - y1;
    row[ex1].cover += delta;
    row[ex1].area += (fx2 + kScale - first) * delta;
}

// An edge of one column crossing rows: every row between its ends takes a whole row's cover.
void SmoothCellGrid::VerticalLine(int32_t x, int32_t y1, int32_t y2)
{
    const int32_t ex = x >> kShift;
    const int32_t twoFx = (x - (ex << kShift)) << 1;
    int32_t ey = y1 >> kShift;
    const int32_t ey2 = y2 >> kShift;
    const int32_t first = y2 < y1 ? 0 : kScale;
    const int32_t incr = y2 < y1 ? -1 : 1;
    int32_t delta = first - (y1 & kMask);
    Touch(ey, ex, ex);
    Touch(ey2, ex, ex);
    Row(ey)[ex].cover += delta;
    Row(ey)[ex].area += twoFx * delta;
    ey += incr;
    delta = first + first - kScale;
    while (ey != ey2) {
        Touch(ey, ex, ex);
        Row(ey)[ex].cover += delta;
        Row(ey)[ex].area += twoFx * delta;
        ey += incr;
    }
    delta = (y2 & kMask) - kScale + first;
    Row(ey2)[ex].cover += delta;
    Row(ey2)[ex].area += twoFx * delta;
}

void SmoothCellGrid::Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const long long dx = (long long)x2 - (long long)x1;
    long long dy = (long long)y2 - (long long)y1;
    int32_t ey1 = y1 >> kShift;
    const int32_t ey2 = y2 >> kShift;
    const int32_t fy1 = y1 & kMask;
    const int32_t fy2 = y2 & kMask;
    if (ey1 == ey2) {
        HorizontalLine(ey1, x1, fy1, x2, fy2);
        return;
    }
    if (dx == 0) {
        VerticalLine(x1, y1, y2);
        return;
    }
    long long p = (kScale - fy1) * dx;
    int32_t first = kScale;
    int32_t incr = 1;
    if (dy < 0) {
        p = fy1 * dx;
        first = 0;
        incr = -1;
        dy = -dy;
    }
    int32_t delta = int32_t(p / dy);
    int32_t mod = int32_t(p % dy);
    if (mod < 0) {
        delta--;
        mod += int32_t(dy);
    }
    int32_t xFrom = x1 + delta;
    HorizontalLine(ey1, x1, fy1, xFrom, first);
    ey1 += incr;
    if (ey1 != ey2) {
        p = kScale * dx;
        int32_t lift = int32_t(p / dy);
        int32_t rem = int32_t(p % dy);
        if (rem < 0) {
            lift--;
            rem += int32_t(dy);
        }
        mod -= int32_t(dy);
        while (ey1 != ey2) {
            delta = lift;
            mod += rem;
            if (mod >= 0) {
                mod -= int32_t(dy);
                delta++;
            }
            const int32_t xTo = xFrom + delta;
            HorizontalLine(ey1, xFrom, kScale - first, xTo, first);
            xFrom = xTo;
            ey1 += incr;
        }
    }
    HorizontalLine(ey1, xFrom, kScale - first, x2, fy2);
}

bool SmoothCellGrid::SweepRow(int32_t r, int32_t& first, int32_t& count)
{
    const int32_t from = fFirst[r];
    const int32_t to = fLast[r];
    if (from > to)
        return false;
    Cell* row = Row(fTop + r);
    uint8_t* covers = fCovers.get() - from;
    // A pixel between cells has the cover of the cells left of it; one with a cell also the
    // part of its own cell's area that lies left of its edges.
    int32_t cover = 0;
    for (int32_t x = from; x <= to; x++) {
        cover += row[x].cover;
        int32_t level = (cover * (2 * kScale) - row[x].area) >> (2 * kShift + 1 - 8);
        if (level < 0)
            level = -level;
        covers[x] = fAlpha[level & 511];
    }
    std::memset(row + from, 0, size_t(to - from + 1) * sizeof(Cell));
    fFirst[r] = INT32_MAX;
    fLast[r] = INT32_MIN;
    first = from;
    count = to - from + 1;
    return true;
}
