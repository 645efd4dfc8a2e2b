/*
 * Checks that a change blit copies the pixels that differ and reports where they were. Each table
 * case first blits the whole source, so that both rasters agree, then changes source pixels and
 * compares the reported rectangles and copied pixels. A pixel changed before that first blit would
 * not count as a difference.
 */
#include "owned_raster.h"
#include "raster_blit.h"
#include "raster_changes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Joins the rectangles in list order, so one string comparison checks their number, order and
// edges. Right and bottom are inclusive, and an empty list gives an empty string.
std::string Text(const std::vector<QV_Rect>& rects)
{
    std::string text;
    for (const QV_Rect& r : rects)
        text += std::string(text.empty() ? "" : " ") + std::to_string(r.left) + "," + std::to_string(r.top) + "-"
            + std::to_string(r.right) + "," + std::to_string(r.bottom);
    return text;
}

} // namespace

// A 200 x 100 source over a destination that already shows it, then changed at a few pixels: the
// destination becomes the source again and the rectangles name the 64 x 32 tiles (of the
// overlap) that differed, neighbours merged, in destination coordinates.
TEST(RasterChanges, CopiesAndNamesOnlyTheTilesThatDiffer)
{
    // changed is in source pixels but expected is in destination pixels: source (70, 40) lies in
    // tile 64,32-127,63, which a placement at (50, 10) turns into 114,42-177,73.
    struct Case {
        const char* name;
        int32_t x, y;
        std::vector<std::pair<int32_t, int32_t>> changed;
        const char* expected;
    };
    const Case cases[] = {
        { "nothing changed", 0, 0, {}, "" },
        { "one pixel", 0, 0, { { 70, 40 } }, "64,32-127,63" },
        { "two tiles apart in a band", 0, 0, { { 10, 5 }, { 150, 5 } }, "0,0-63,31 128,0-191,31" },
        { "neighbours in a band", 0, 0, { { 10, 5 }, { 70, 5 } }, "0,0-127,31" },
        { "neighbours across bands", 0, 0, { { 70, 40 }, { 70, 70 } }, "64,32-127,95" },
        { "the short last tiles", 0, 0, { { 199, 99 } }, "192,96-199,99" },
        { "placed elsewhere", 50, 10, { { 70, 40 } }, "114,42-177,73" },
        { "hanging off the top left", -30, -20, { { 40, 30 }, { 10, 10 } }, "0,0-63,31" },
    };
    for (const Case& c : cases) {
        OwnedRaster source(200, 100, 32);
        source.Fill32(0xFF112233u);
        OwnedRaster destination(300, 120, 32, 8);
        BlitRaster(source.buffer, destination.buffer, c.x, c.y);
        for (const auto& [px, py] : c.changed)
            source.Set32(px, py, 0xFFFFFFFFu);
        std::vector<QV_Rect> rects;
        BlitRasterChanges(source.buffer, destination.buffer, c.x, c.y, rects);
        EXPECT_EQ(Text(rects), c.expected) << c.name;
        for (const auto& [px, py] : c.changed) {
            const int32_t dx = px + c.x;
            const int32_t dy = py + c.y;
            // Placed at (-30, -20), source pixel (10, 10) would land on (-20, -10), where there is
            // nothing to read back.
            if (dx >= 0 && dy >= 0) {
                EXPECT_EQ(destination.Get32(dx, dy), 0xFFFFFFFFu) << c.name;
            }
        }
        EXPECT_TRUE(destination.PaddingIntact()) << c.name;
    }
}

TEST(RasterChanges, OtherPixelSizesAndMisses)
{
    OwnedRaster source(70, 10, 16);
    OwnedRaster destination(70, 10, 16);
    source.Set16(69, 9, 0x1234);
    std::vector<QV_Rect> rects;
    BlitRasterChanges(source.buffer, destination.buffer, 0, 0, rects);
    EXPECT_EQ(Text(rects), "64,0-69,9");
    EXPECT_EQ(destination.Get16(69, 9), 0x1234);

    // A raster of another pixel size, or placed beside the destination, is left alone.
    rects.clear();
    OwnedRaster wide(70, 10, 32);
    wide.Fill32(0xFFFFFFFFu);
    BlitRasterChanges(wide.buffer, destination.buffer, 0, 0, rects);
    // 70 is the destination's width, so the source starts just past the last column and the
    // overlap is empty.
    BlitRasterChanges(source.buffer, destination.buffer, 70, 0, rects);
    EXPECT_TRUE(rects.empty());
    EXPECT_EQ(destination.Get16(0, 0), 0);
}
