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

int32_t* SmoothCellGrid::Corners(int32_t count)
{
    if (count > fCornerCapacity) {
        const int32_t capacity = std::max(count, 2 * fCornerCapacity);
        fCorners.reset(new (std::nothrow) int32_t[2 * size_t(capacity)]);
        fCornerCapacity = fCorners ? capacity : 0;
    }
    return fCorners.get();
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
        // Eight bytes past the widest row, which a sink may read past a row's covers.
        fCovers.reset(new (std::nothrow) uint8_t[kMaxWidth + 8]());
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

// Which column lies left is as often one way as the other: picked and stored without a branch,
// which the processor would guess wrong half the time.
inline void SmoothCellGrid::Rows::Touch(int32_t ey, int32_t exA, int32_t exB) const
{
    const int32_t r = ey - top;
    first[r] = std::min(first[r], std::min(exA, exB) - left);
    last[r] = std::max(last[r], std::max(exA, exB) - left);
}

namespace {

// p / d rounded down, with the remainder that leaves (0 to d - 1), as the cell store divides. The
// sign of p follows the edge's direction, which no branch predicts: the correction is arithmetic.
struct FloorDivision {
    int32_t quotient;
    int32_t remainder;
    FloorDivision(int32_t p, int32_t d)
        : quotient(p / d)
        , remainder(p % d)
    {
        const int32_t below = remainder >> 31;
        quotient += below;
        remainder += d & below;
    }
};

// The whole steps of p / d, one after another: each the quotient rounded down, one more whenever
// the remainders carried from the first division on come to a whole d, so that the steps add up
// exactly.
class CarriedSteps {
public:
    CarriedSteps(int32_t p, int32_t d, int32_t carried)
        : fStep(p, d)
        , fCarried(carried - d)
        , fDivisor(d)
    {
    }
    int32_t Next()
    {
        fCarried += fStep.remainder;
        // All ones once the carried remainders come to a whole d.
        const int32_t whole = ~(fCarried >> 31);
        fCarried -= fDivisor & whole;
        return fStep.quotient - whole;
    }

private:
    FloorDivision fStep;
    int32_t fCarried;
    int32_t fDivisor;
};

// Whether a difference is negative, with what is picked by it. An edge runs one way as often as
// the other, which no branch predicts: the compiler is told so, and picks without branching.
class Direction {
public:
    explicit Direction(int32_t difference)
        : fDifference(difference)
        , fNegative(__builtin_expect_with_probability(difference < 0, 1, 0.5))
    {
    }
    int32_t Pick(int32_t ifNegative, int32_t otherwise) const { return fNegative ? ifNegative : otherwise; }
    // -1 or 1.
    int32_t Step() const { return fNegative ? -1 : 1; }
    int32_t Size() const { return fNegative ? -fDifference : fDifference; }

private:
    int32_t fDifference;
    bool fNegative;
};

} // namespace

// The cells of one row from x1 to x2 (24.8), the edge rising or falling from y1 to y2 within the
// row (0..256). The steps, divisions and their rounding are the cell store's own; the store
// divides in 64 bits, but within the grid's box every product fits in 32 and the quotients and
// remainders are the same.
inline void SmoothCellGrid::Rows::Horizontal(int32_t ey, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    if (y1 == y2)
        return;
    int32_t ex1 = x1 >> kShift;
    const int32_t ex2 = x2 >> kShift;
    const int32_t fx1 = x1 & kMask;
    const int32_t fx2 = x2 & kMask;
    Touch(ey, ex1, ex2);
    Cell* row = Row(ey);
    if (ex1 == ex2) {
        const int32_t delta = y2 - y1;
        row[ex1 - left].cover += delta;
        row[ex1 - left].area += (fx1 + fx2) * delta;
        return;
    }
    const Direction leftward(x2 - x1);
    const int32_t p = leftward.Pick(fx1, kScale - fx1) * (y2 - y1);
    const int32_t first = leftward.Pick(0, kScale);
    const int32_t incr = leftward.Step();
    const int32_t dx = leftward.Size();
    const FloorDivision start(p, dx);
    int32_t delta = start.quotient;
    row[ex1 - left].cover += delta;
    row[ex1 - left].area += (fx1 + first) * delta;
    ex1 += incr;
    y1 += delta;
    if (ex1 != ex2) {
        CarriedSteps steps(kScale * (y2 - y1 + delta), dx, start.remainder);
        while (ex1 != ex2) {
            delta = steps.Next();
            row[ex1 - left].cover += delta;
            row[ex1 - left].area += kScale * delta;
            y1 += delta;
            ex1 += incr;
        }
    }
    delta = y2 - y1;
    row[ex1 - left].cover += delta;
    row[ex1 - left].area += (fx2 + kScale - first) * delta;
}

// An edge of one column crossing rows: every row between its ends takes a whole row's cover.
inline void SmoothCellGrid::Rows::Vertical(int32_t x, int32_t y1, int32_t y2) const
{
    const int32_t ex = x >> kShift;
    const int32_t column = ex - left;
    const int32_t twoFx = (x & kMask) << 1;
    int32_t ey = y1 >> kShift;
    const int32_t ey2 = y2 >> kShift;
    const int32_t first = y2 < y1 ? 0 : kScale;
    const int32_t incr = y2 < y1 ? -1 : 1;
    int32_t delta = first - (y1 & kMask);
    for (;;) {
        Touch(ey, ex, ex);
        Cell& cell = Row(ey)[column];
        if (ey == ey2) {
            delta = (y2 & kMask) - kScale + first;
            cell.cover += delta;
            cell.area += twoFx * delta;
            return;
        }
        cell.cover += delta;
        cell.area += twoFx * delta;
        delta = first + first - kScale;
        ey += incr;
    }
}

// An edge over several rows is cut where it crosses each row's lower or upper border, at the x the
// cell store works out for that crossing.
void SmoothCellGrid::Rows::Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    const int32_t dx = x2 - x1;
    int32_t dy = y2 - y1;
    int32_t ey = y1 >> kShift;
    const int32_t ey2 = y2 >> kShift;
    const int32_t fy1 = y1 & kMask;
    const int32_t fy2 = y2 & kMask;
    if (ey == ey2) {
        Horizontal(ey, x1, fy1, x2, fy2);
        return;
    }
    if (dx == 0) {
        Vertical(x1, y1, y2);
        return;
    }
    const Direction upward(dy);
    const int32_t p = upward.Pick(fy1, kScale - fy1) * dx;
    const int32_t first = upward.Pick(0, kScale);
    const int32_t incr = upward.Step();
    dy = upward.Size();
    const FloorDivision start(p, dy);
    int32_t xFrom = x1 + start.quotient;
    Horizontal(ey, x1, fy1, xFrom, first);
    ey += incr;
    if (ey != ey2) {
        CarriedSteps steps(kScale * dx, dy, start.remainder);
        while (ey != ey2) {
            const int32_t xTo = xFrom + steps.Next();
            Horizontal(ey, xFrom, kScale - first, xTo, first);
            xFrom = xTo;
            ey += incr;
        }
    }
    Horizontal(ey, xFrom, kScale - first, x2, fy2);
}

void SmoothCellGrid::Edges(const int32_t* corners, int32_t count)
{
    const Rows rows { fCells.get(), fFirst.get(), fLast.get(), fLeft, fTop, fWidth };
    for (int32_t i = 1; i < count; i++)
        rows.Line(corners[2 * i - 2], corners[2 * i - 1], corners[2 * i], corners[2 * i + 1]);
}

bool SmoothCellGrid::SweepRow(int32_t r, int32_t& first, int32_t& count)
{
    const int32_t from = fFirst[r];
    const int32_t to = fLast[r];
    if (from > to)
        return false;
    Cell* cells = fCells.get() + ptrdiff_t(r) * fWidth + from;
    uint8_t* covers = fCovers.get();
    count = to - from + 1;
    // A pixel between cells has the cover of the cells left of it; one with a cell also the
    // part of its own cell's area that lies left of its edges.
    int32_t cover = 0;
    for (int32_t i = 0; i < count; i++) {
        cover += cells[i].cover;
        int32_t level = (cover * (2 * kScale) - cells[i].area) >> (2 * kShift + 1 - 8);
        if (level < 0)
            level = -level;
        covers[i] = fAlpha[level & 511];
    }
    std::memset(cells, 0, size_t(count) * sizeof(Cell));
    fFirst[r] = INT32_MAX;
    fLast[r] = INT32_MIN;
    first = fLeft + from;
    return true;
}
