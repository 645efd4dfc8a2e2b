#pragma once
// The smooth filler's coverage of one small closed polygon, worked out on a grid of cells in place
// of the rasteriser's cell list. Each edge adds to its cells exactly the cover and area the
// rasteriser's cell store adds (the same 24.8 fixed-point steps and integer divisions); a cell's
// sums do not depend on the order they arrive in, so no cell is ever sorted, and the sweep reads
// each row's cells left to right and turns them into covers with the rasteriser's even-odd rule
// and gamma. The runs of covers it hands out are the spans the rasteriser's sweep would give.
//
// Meant for the many small polygons of a wide stroke (a few cells a row); a polygon whose box
// holds more cells than kMaxCells, or is wider than kMaxWidth, is left to the rasteriser. Within
// those bounds every step of an edge's walk fits in 32-bit arithmetic.
#include <cstddef>
#include <cstdint>
#include <memory>

class SmoothCellGrid {
public:
    static constexpr int64_t kMaxCells = int64_t(1) << 17;
    static constexpr int32_t kMaxWidth = 4096;

    // gamma: the rasteriser's 256 covers after its gamma, by coverage 0..255.
    explicit SmoothCellGrid(const uint8_t* gamma);

    // Room for count corners, x and y pairs in 24.8 fixed point, kept from polygon to polygon;
    // null when memory runs out.
    int32_t* Corners(int32_t count);
    // Ready for the edges of a closed polygon whose vertices lie in the cells left..right,
    // top..bottom (pixels, inclusive). False when the box is wider than kMaxWidth, holds more
    // than kMaxCells cells, or memory runs out.
    bool Begin(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // The edges from each of count corners (x and y pairs in 24.8 fixed point, all inside the box
    // given to Begin) to the next.
    void Edges(const int32_t* corners, int32_t count);
    // Hands each row's covers from its first cell to its last to emit(x, y, count, covers), rows
    // top to bottom, and leaves the grid empty for the next polygon. A zero cover is a pixel the
    // rasteriser leaves out of its spans; the runs of non-zero covers are its spans. The polygon's
    // edges must close: a row's covers then sum to zero, and nothing lies right of its last cell.
    // The eight bytes past a row's covers may be read.
    template <typename Emit> void Sweep(Emit&& emit);
    // Each run of non-zero covers of a row piece to emit(x, y, count, covers).
    template <typename Emit>
    static void EachRun(int32_t x, int32_t y, int32_t count, const uint8_t* covers, Emit&& emit);

private:
    struct Cell {
        int32_t cover;
        int32_t area;
    };

    // The grid's storage by pixel column and row, copied into locals while the edges are walked so
    // that the cell stores leave them in registers.
    struct Rows {
        Cell* cells;
        int32_t* first;
        int32_t* last;
        int32_t left;
        int32_t top;
        int32_t stride;

        // The cells of row ey, indexed by column - left.
        Cell* Row(int32_t ey) const { return cells + ptrdiff_t(ey - top) * stride; }
        // Columns exA and exB of row ey have cells.
        void Touch(int32_t ey, int32_t exA, int32_t exB) const;
        void Horizontal(int32_t ey, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
        void Vertical(int32_t x, int32_t y1, int32_t y2) const;
        void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    };

    // Covers of row r (0 = top) into fCovers; answers the first column, or false for no cells.
    bool SweepRow(int32_t r, int32_t& first, int32_t& count);

    // The cover of an accumulated area, as the rasteriser's even-odd rule and gamma make it.
    uint8_t fAlpha[512];
    std::unique_ptr<Cell[]> fCells;
    int64_t fCellCapacity = 0;
    // Each row's first and last column with cells, counted from fLeft; first > last on a row
    // without any.
    std::unique_ptr<int32_t[]> fFirst;
    std::unique_ptr<int32_t[]> fLast;
    int32_t fRowCapacity = 0;
    std::unique_ptr<uint8_t[]> fCovers;
    std::unique_ptr<int32_t[]> fCorners;
    int32_t fCornerCapacity = 0;
    int32_t fLeft = 0;
    int32_t fTop = 0;
    int32_t fWidth = 0;
    int32_t fHeight = 0;
};

template <typename Emit> void SmoothCellGrid::Sweep(Emit&& emit)
{
    for (int32_t r = 0; r < fHeight; r++) {
        int32_t first = 0, count = 0;
        if (SweepRow(r, first, count))
            emit(first, fTop + r, count, static_cast<const uint8_t*>(fCovers.get()));
    }
}

template <typename Emit>
void SmoothCellGrid::EachRun(int32_t x, int32_t y, int32_t count, const uint8_t* covers, Emit&& emit)
{
    for (int32_t i = 0; i < count;) {
        while (i < count && covers[i] == 0)
            i++;
        const int32_t start = i;
        while (i < count && covers[i] != 0)
            i++;
        if (i > start)
            emit(x + start, y, i - start, covers + start);
    }
}
