#include "raster_changes.h"

#include <algorithm>
#include <cstring>

#include "raster_overlap.h"

namespace {

// Small enough that a moving shape leaves most of a large view alone, large enough that a
// view changed all over comes out as a few rectangles.
constexpr int32_t kTileWidth = 64;
constexpr int32_t kTileHeight = 32;

bool TileDiffers(const QV_PixelBuffer& source, const QV_PixelBuffer& destination,
    const RasterOverlap& overlap, int32_t column, int32_t row, int32_t width, int32_t height)
{
    const size_t length = static_cast<size_t>(width) * static_cast<size_t>(source.bytesPerPixel);
    for (int32_t line = row; line < row + height; line++) {
        if (std::memcmp(RasterPixel(source, overlap.sourceX + column, overlap.sourceY + line),
                RasterPixel(destination, overlap.destinationX + column, overlap.destinationY + line), length)
            != 0)
            return true;
    }
    return false;
}

void CopyRun(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, const RasterOverlap& overlap,
    const QV_Rect& run)
{
    const size_t length
        = static_cast<size_t>(run.right - run.left + 1) * static_cast<size_t>(source.bytesPerPixel);
    for (int32_t line = run.top; line <= run.bottom; line++)
        std::memmove(RasterPixel(destination, overlap.destinationX + run.left, overlap.destinationY + line),
            RasterPixel(source, overlap.sourceX + run.left, overlap.sourceY + line), length);
}

} // namespace

void BlitRasterChanges(QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
    std::vector<QV_Rect>& changed)
{
    FillInRowBytes(source);
    const int32_t size = source.bytesPerPixel;
    if (size != destination.bytesPerPixel || size <= 0)
        return;
    RasterOverlap overlap;
    if (!FindRasterOverlap(source, destination, x, y, overlap))
        return;
    // Runs of differing tiles in overlap coordinates; a run that spans the same columns as one
    // in the band above grows that one instead.
    std::vector<QV_Rect> runs;
    size_t previousBand = 0;
    for (int32_t row = 0; row < overlap.height; row += kTileHeight) {
        const int32_t height = std::min(kTileHeight, overlap.height - row);
        const size_t band = runs.size();
        for (int32_t column = 0; column < overlap.width; column += kTileWidth) {
            const int32_t width = std::min(kTileWidth, overlap.width - column);
            if (!TileDiffers(source, destination, overlap, column, row, width, height))
                continue;
            if (runs.size() > band && runs.back().right == column - 1)
                runs.back().right = column + width - 1;
            else
                runs.push_back({ column, row, column + width - 1, row + height - 1 });
        }
        for (size_t i = band; i < runs.size(); i++)
            CopyRun(source, destination, overlap, runs[i]);
        // A band of one run under a band of one run of the same columns: one rectangle.
        if (runs.size() == band + 1 && band == previousBand + 1 && runs[previousBand].left == runs[band].left
            && runs[previousBand].right == runs[band].right && runs[previousBand].bottom == row - 1) {
            runs[previousBand].bottom = runs[band].bottom;
            runs.pop_back();
            continue;
        }
        previousBand = band;
    }
    for (const QV_Rect& run : runs)
        changed.push_back({ run.left + overlap.destinationX, run.top + overlap.destinationY,
            run.right + overlap.destinationX, run.bottom + overlap.destinationY });
}
