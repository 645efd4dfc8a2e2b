/*
 * Checks three operations that change 32-bit pixels in place: setting alpha, stretching a range of
 * alpha, and dividing the colour by alpha. A ramp whose column number equals its alpha lets the
 * expected results be read off directly. The division is compared with BlendDivTable, built
 * beforehand, and is repeated with two global switches set to allow different vector widths.
 */
#include "blend_tables.h"
#include "owned_raster.h"
#include "raster_alpha.h"
#include "wide_vector_unit.h"

#include <gtest/gtest.h>

namespace {

// One pixel per alpha value 0..255, colour (1, 2, 3).
OwnedRaster AlphaRamp()
{
    OwnedRaster r(256, 1, 32);
    for (int32_t x = 0; x < 256; x++)
        r.Set32(x, 0, Pixel32(x, 1, 2, 3));
    return r;
}

} // namespace

TEST(SetRasterAlpha, SetsOnlyAlpha)
{
    OwnedRaster r = AlphaRamp();
    SetRasterAlpha(r.buffer, 77);
    EXPECT_EQ(r.Get32(0, 0), Pixel32(77, 1, 2, 3));
    EXPECT_EQ(r.Get32(255, 0), Pixel32(77, 1, 2, 3));
}

TEST(RemapAlphaRange, FullRangeIsIdentity)
{
    OwnedRaster r = AlphaRamp();
    RemapAlphaRange(r.buffer, 0, 255, 255);
    for (int32_t x = 0; x < 256; x++)
        ASSERT_EQ(r.Get32(x, 0), Pixel32(x, 1, 2, 3)) << x;
}

TEST(RemapAlphaRange, StretchesClampsAndRoundsHalfAway)
{
    OwnedRaster r = AlphaRamp();
    RemapAlphaRange(r.buffer, 100, 200, 255);
    EXPECT_EQ(r.Get32(50, 0) >> 24, 0u);
    EXPECT_EQ(r.Get32(100, 0) >> 24, 0u);
    // (150 - 100) * 255 / 100 is 127.5.
    EXPECT_EQ(r.Get32(150, 0) >> 24, 128u) << "127.5 rounds up";
    EXPECT_EQ(r.Get32(200, 0) >> 24, 255u);
    EXPECT_EQ(r.Get32(250, 0) >> 24, 255u);

    OwnedRaster capped = AlphaRamp();
    // The last argument is the top of the output: 50 of 100 gives 30 of 60, and alphas beyond the
    // range stop at 60.
    RemapAlphaRange(capped.buffer, 0, 100, 60);
    EXPECT_EQ(capped.Get32(50, 0) >> 24, 30u);
    EXPECT_EQ(capped.Get32(255, 0) >> 24, 60u);
}

TEST(RemapAlphaRange, EmptyRangeChangesNothing)
{
    OwnedRaster r = AlphaRamp();
    // Equal limits would mean dividing by a width of zero, and reversed ones by a negative width;
    // both must leave the pixels alone.
    RemapAlphaRange(r.buffer, 100, 100, 255);
    RemapAlphaRange(r.buffer, 200, 100, 255);
    for (int32_t x = 0; x < 256; x++)
        ASSERT_EQ(r.Get32(x, 0) >> 24, static_cast<uint32_t>(x));
}

TEST(UnpremultiplyRaster, DividesColourByAlpha)
{
    BuildBlendTables();
    OwnedRaster r(3, 1, 32);
    r.Set32(0, 0, Pixel32(128, 64, 0, 128));
    r.Set32(1, 0, Pixel32(0, 10, 20, 30));
    r.Set32(2, 0, Pixel32(7, 7, 7, 7));
    UnpremultiplyRaster(r.buffer);
    // 64 * 255 / 128 is 127.5, and the table cuts it to 127.
    EXPECT_EQ(r.Get32(0, 0), Pixel32(128, 127, 0, 255));
    EXPECT_EQ(r.Get32(1, 0), Pixel32(0, 10, 20, 30)) << "alpha 0 keeps the colour";
    EXPECT_EQ(r.Get32(2, 0), Pixel32(7, 254, 254, 254)) << "the single-precision table";
}

// In each form this processor has: four pixels a step, eight where it has the wider unit, sixteen
// where it has the widest (0, 1 and 2).
class UnpremultiplyForms : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        gWideVectorsAllowed = GetParam() >= 1;
        gWidestVectorsAllowed = GetParam() >= 2;
    }
    void TearDown() override
    {
        // The switches are global, so they are put back for tests that run later in the same
        // process.
        gWideVectorsAllowed = true;
        gWidestVectorsAllowed = true;
    }
};

TEST_P(UnpremultiplyForms, EveryAlphaAndColourGoesThroughTheTable)
{
    BuildBlendTables();
    // 15 columns past 256, so that every form's shorter steps take the end of each row.
    OwnedRaster r(256 + 15, 256, 32);
    for (int32_t a = 0; a < 256; a++)
        for (int32_t x = 0; x < r.buffer.width; x++) {
            const int32_t v = x % 256;
            // Each row has one alpha, and the three channels get different values, so a form that
            // mixed up channels would fail. The 271 columns leave 15 over at sixteen a step, 7 at
            // eight and 3 at four.
            r.Set32(x, a, Pixel32(uint8_t(a), uint8_t(v), uint8_t(255 - v), uint8_t(v / 2)));
        }
    UnpremultiplyRaster(r.buffer);
    for (int32_t a = 0; a < 256; a++) {
        const uint8_t* divide = BlendDivTable[a];
        for (int32_t x = 0; x < r.buffer.width; x++) {
            const int32_t v = x % 256;
            ASSERT_EQ(r.Get32(x, a), Pixel32(uint8_t(a), divide[v], divide[255 - v], divide[v / 2]))
                << "alpha " << a << " column " << x;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachForm, UnpremultiplyForms, ::testing::Values(2, 1, 0),
    [](const ::testing::TestParamInfo<int>& info) {
        return info.param == 2 ? "Widest" : (info.param == 1 ? "Wide" : "Narrow");
    });
