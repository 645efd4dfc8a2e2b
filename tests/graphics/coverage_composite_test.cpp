#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "blend_tables.h"
#include "coverage_accumulator.h"
#include "coverage_composite.h"
#include "owned_raster.h"
#include "qv_graphics.h"
#include "raster_alpha.h"
#include "raster_blit.h"
#include "raster_rows.h"
#include "wide_vector_unit.h"

namespace {

class CoverageComposite : public ::testing::Test {
protected:
    void SetUp() override { BuildBlendTables(); }
};

// The blends that have a wider form on some processors, run in each form this processor has.
class CoverageCompositeForms : public CoverageComposite, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        CoverageComposite::SetUp();
        gWideVectorsAllowed = GetParam();
    }
    void TearDown() override { gWideVectorsAllowed = true; }
};

uint32_t Next(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// The same random pixels, every kind of alpha among them, in both destinations.
void FillAlike(OwnedRaster& a, OwnedRaster& b, uint32_t& state)
{
    for (int32_t y = 0; y < a.buffer.height; y++) {
        for (int32_t x = 0; x < a.buffer.width; x++) {
            const uint32_t v = Next(state) | (Next(state) % 3 == 0 ? 0xFF000000u : 0);
            a.Set32(x, y, v);
            b.Set32(x, y, v);
        }
    }
}

// A smooth context drawing opaque white into the mask.
void DrawWhiteInto(QV_Graphics& g, OwnedRaster& mask)
{
    g.SetRaster(&mask.buffer);
    g.SetAntialiasing(true);
    ASSERT_TRUE(g.fAntialias);
    g.SetColor(255, 255, 255, 255);
}

// Coverage in the red channel (0, 255 and values between), destinations with every kind of
// alpha, placements inside, across every edge and outside, opaque and faded; the result must be
// the colouring of the mask, the fading of its alpha and the plain alpha composite, byte for byte.
TEST_F(CoverageComposite, MatchesColouringThenTheAlphaComposite)
{
    const rgb_color color { 200, 90, 17, 255 };
    const int32_t placements[][2] = { { 0, 0 }, { 3, 2 }, { -4, -3 }, { 9, 7 }, { 20, 20 }, { -12, 0 } };
    uint32_t state = 7;
    for (const int32_t opacity : { 255, 254, 160, 128, 1, 0 }) {
        for (const bool clear : { false, true }) {
            for (const bool merge : { true, false }) {
                for (const auto& at : placements) {
                    SCOPED_TRACE(testing::Message()
                        << "opacity " << opacity << " at " << at[0] << "," << at[1] << (merge ? " merge" : "")
                        << (clear ? " clear" : ""));
                    // Runs of one coverage, as a drawn shape leaves them, of every length around the
                    // widths a row is walked in; only red counts, whatever the other bytes hold.
                    OwnedRaster mask(27, 9, 32, 8);
                    OwnedRaster expected(29, 10, 32, 4);
                    OwnedRaster actual(29, 10, 32, 4);
                    uint32_t red = 0;
                    int32_t run = 0;
                    for (int32_t y = 0; y < 9; y++) {
                        for (int32_t x = 0; x < 27; x++, run--) {
                            if (run <= 0) {
                                const uint32_t pick = Next(state) % 4;
                                red = pick == 0 ? 0 : pick == 1 ? 255 : Next(state) % 256;
                                run = int32_t(1 + Next(state) % 10);
                            }
                            mask.Set32(x, y, (Next(state) & 0xFF00FFFFu) | red << 16);
                        }
                    }
                    for (int32_t y = 0; y < 10; y++) {
                        for (int32_t x = 0; x < 29; x++) {
                            const uint32_t v = Next(state) | (Next(state) % 3 == 0 ? 0xFF000000u : 0);
                            expected.Set32(x, y, v);
                            actual.Set32(x, y, v);
                        }
                    }
                    OwnedRaster coloured(27, 9, 32, 8);
                    for (int32_t y = 0; y < 9; y++) {
                        for (int32_t x = 0; x < 27; x++) {
                            const uint32_t coverage = mask.At(x, y)[kRed];
                            coloured.Set32(x, y,
                                coverage << 24 | uint32_t(color.r) << 16 | uint32_t(color.g) << 8 | color.b);
                        }
                    }
                    const std::vector<uint8_t> maskBefore = mask.bytes;
                    RemapAlphaRange(coloured.buffer, 0, 255, opacity);
                    BlitRasterAlpha(coloured.buffer, expected.buffer, at[0], at[1], merge);
                    CompositeCoverage(
                        mask.buffer, color, actual.buffer, at[0], at[1], merge, clear, uint8_t(opacity));
                    EXPECT_EQ(actual.bytes, expected.bytes);
                    if (!clear) {
                        EXPECT_EQ(mask.bytes, maskBefore);
                        continue;
                    }
                    // Every pixel emptied, within the destination or not; the row padding stays.
                    for (int32_t y = 0; y < 9; y++) {
                        for (int32_t x = 0; x < 27; x++)
                            ASSERT_EQ(mask.Get32(x, y), 0u) << x << "," << y;
                    }
                    EXPECT_TRUE(mask.PaddingIntact());
                }
            }
        }
    }
}

// Every coverage over destinations of random bytes and every kind of alpha, through the walk of a
// mask row that blends several pixels at once, opaque and faded: byte for byte what colouring the
// mask, fading it and the plain alpha composite give.
TEST_P(CoverageCompositeForms, MaskRowsMatchTheAlphaCompositeAtEveryCoverage)
{
    const rgb_color color { 7, 250, 128, 255 };
    uint32_t state = 3;
    for (const int32_t opacity : { 255, 254, 97, 1 })
        for (const bool merge : { true, false }) {
            SCOPED_TRACE(testing::Message() << (merge ? "merge" : "keep alpha") << " opacity " << opacity);
            // Row y starts its coverage ramp y columns in, so each coverage meets every block position.
            const int32_t width = 256 + 40, height = 48;
            OwnedRaster expected(width, height, 32);
            OwnedRaster actual(width, height, 32);
            FillAlike(expected, actual, state);
            OwnedRaster coloured(width, height, 32);
            std::vector<uint8_t> mask(size_t(width) * height, 0);
            for (int32_t y = 0; y < height; y++) {
                for (int32_t x = 0; x < width; x++) {
                    const int32_t c = x - y;
                    const uint32_t coverage = c >= 0 && c < 256 ? uint32_t(c) : 0;
                    mask[size_t(y) * width + x] = uint8_t(coverage);
                    coloured.Set32(
                        x, y, coverage << 24 | uint32_t(color.r) << 16 | uint32_t(color.g) << 8 | color.b);
                }
            }
            RemapAlphaRange(coloured.buffer, 0, 255, opacity);
            BlitRasterAlpha(coloured.buffer, expected.buffer, 0, 0, merge);
            const CoverageRunComposite run(color, merge, uint8_t(opacity));
            for (int32_t y = 0; y < height; y++)
                run.Mask(&mask[size_t(y) * width], width - y % 5, actual.At(0, y));
            for (int32_t y = 0; y < height; y++) {
                for (int32_t x = 0; x < width - y % 5; x++)
                    ASSERT_EQ(actual.Get32(x, y), expected.Get32(x, y)) << x << "," << y;
            }
        }
}

TEST_F(CoverageComposite, OtherDepthsDoNothing)
{
    OwnedRaster mask(4, 4, 16);
    OwnedRaster destination(4, 4, 32);
    const std::vector<uint8_t> before = destination.bytes;
    CompositeCoverage(mask.buffer, rgb_color { 1, 2, 3, 255 }, destination.buffer, 0, 0, true);
    EXPECT_EQ(destination.bytes, before);
}

} // namespace

// A smooth fill handed to a coverage sink and composited run by run must give the destination what
// drawing it in opaque white into a clear mask and compositing the mask gives, at full opacity and
// faded: a shape of curved and straight edges, whole and cut by every edge of the raster, over
// destinations of every alpha.
TEST_P(CoverageCompositeForms, RunsFromTheRasteriserMatchTheMaskComposite)
{
    struct Sink final : SmoothCoverageSink {
        Sink(OwnedRaster& destination, const CoverageRunComposite& run)
            : destination(destination)
            , run(run)
        {
        }
        void Covers(int32_t x, int32_t y, int32_t count, const uint8_t* covers) override
        {
            run.Run(covers, count, destination.At(x, y));
        }
        OwnedRaster& destination;
        const CoverageRunComposite& run;
    };
    // r is half the blob's width; a wide one has runs of eight and more whole covers.
    const auto addBlob = [](QV_Graphics& g, float cx, float cy, float r) {
        g.BeginShape();
        g.AddCurve({ cx - r, cy }, { cx - r, cy - 12 }, { cx + r, cy - 12 }, { cx + r, cy });
        g.AddLine(cx + r, cy, cx + 2, cy + 7.3f);
        g.AddLine(cx + 2, cy + 7.3f, cx - r, cy);
        g.EndShape();
    };
    const rgb_color color { 12, 180, 240, 255 };
    uint32_t state = 11;
    for (const int32_t opacity : { 255, 254, 153, 1 })
        for (const bool merge : { true, false }) {
            for (const auto& at : { QV_Vector3 { 15.5f, 14.2f, 9 }, QV_Vector3 { 2.3f, 3.7f, 9 },
                     QV_Vector3 { 27.6f, 21.1f, 9 }, QV_Vector3 { 14.6f, 15.3f, 14 } }) {
                SCOPED_TRACE(testing::Message() << "opacity " << opacity << " at " << at.x << "," << at.y
                                                << " half width " << at.z << (merge ? " merge" : ""));
                OwnedRaster mask(30, 24, 32);
                OwnedRaster expected(30, 24, 32);
                OwnedRaster actual(30, 24, 32);
                FillAlike(expected, actual, state);
                QV_Graphics masked;
                DrawWhiteInto(masked, mask);
                addBlob(masked, at.x, at.y, at.z);
                CompositeCoverage(mask.buffer, color, expected.buffer, 0, 0, merge, false, uint8_t(opacity));

                QV_Graphics direct;
                OwnedRaster untouched(30, 24, 32);
                direct.SetRaster(&untouched.buffer);
                direct.SetAntialiasing(true);
                const CoverageRunComposite run(color, merge, uint8_t(opacity));
                Sink sink(actual, run);
                direct.fSmoothSink = &sink;
                addBlob(direct, at.x, at.y, at.z);
                for (int32_t y = 0; y < 24; y++) {
                    for (int32_t x = 0; x < 30; x++) {
                        ASSERT_EQ(actual.Get32(x, y), expected.Get32(x, y)) << x << "," << y;
                        ASSERT_EQ(untouched.Get32(x, y), 0u)
                            << "the sink's raster was drawn on at " << x << "," << y;
                    }
                }
            }
        }
}

// An outline's strokes overlap at their joints. Gathered by the accumulator and composited once,
// they must give the destination what stroking them one by one in opaque white into a clear mask
// and compositing the mask gives: strokes inside the raster, across its edges and outside the
// smaller destination, which sits `offset` pixels into the raster. The accumulator is empty after.
TEST_P(CoverageCompositeForms, GatheredStrokesMatchTheMaskComposite)
{
    const QV_Vector2 strokes[][4] = {
        { { 5.2f, 6.1f }, { 14.7f, 2.3f }, { 22.5f, 9.9f }, { 30.4f, 8.2f } },
        { { 30.4f, 8.2f }, { 36.1f, 14.0f }, { 33.3f, 24.8f }, { 21.6f, 26.4f } },
        { { 21.6f, 26.4f }, { 12.0f, 27.9f }, { 3.1f, 20.2f }, { 5.2f, 6.1f } },
        { { -6.0f, 13.5f }, { 8.0f, 16.0f }, { 30.0f, 18.0f }, { 47.0f, 12.5f } },
        { { 37.5f, -4.0f }, { 39.0f, 8.0f }, { 41.0f, 20.0f }, { 38.5f, 33.0f } },
    };
    const float widths[][2] = { { 3, 3 }, { 3, 5.5f }, { 1, 2.2f }, { 4, 4 }, { 2.5f, 7 } };
    const auto strokeAll = [&](QV_Graphics& g) {
        for (int32_t i = 0; i < 5; i++)
            g.StrokeWideCurve(strokes[i], widths[i][0], widths[i][1]);
    };
    const rgb_color color { 30, 160, 222, 255 };
    const int32_t offset = 3;
    uint32_t state = 5;
    OwnedRaster mask(40, 30, 32);
    OwnedRaster expected(34, 25, 32, 4);
    OwnedRaster actual(34, 25, 32, 4);
    FillAlike(expected, actual, state);
    QV_Graphics masked;
    DrawWhiteInto(masked, mask);
    strokeAll(masked);
    CompositeCoverage(mask.buffer, color, expected.buffer, -offset, -offset, true);

    QV_Graphics gathered;
    OwnedRaster untouched(40, 30, 32);
    gathered.SetRaster(&untouched.buffer);
    gathered.SetAntialiasing(true);
    CoverageAccumulator coverage;
    // Strokes beyond the area are not composited at all; the accumulator is empty after.
    OwnedRaster before(34, 25, 32, 4);
    std::memcpy(before.buffer.pixels, actual.buffer.pixels, size_t(actual.buffer.rowBytes) * 25);
    ASSERT_TRUE(coverage.Begin(QV_Rect { 2, 1, 30, 27 }));
    gathered.fSmoothSink = &coverage;
    strokeAll(gathered);
    EXPECT_FALSE(coverage.CompositeAndClear(color, actual.buffer, offset));
    for (int32_t y = 0; y < 25; y++)
        for (int32_t x = 0; x < 34; x++)
            ASSERT_EQ(actual.Get32(x, y), before.Get32(x, y)) << x << "," << y;

    ASSERT_TRUE(coverage.Begin(QV_Rect { 0, 0, 39, 29 }));
    strokeAll(gathered);
    EXPECT_TRUE(coverage.CompositeAndClear(color, actual.buffer, offset));
    int32_t partial = 0;
    for (int32_t y = 0; y < 25; y++) {
        for (int32_t x = 0; x < 34; x++) {
            ASSERT_EQ(actual.Get32(x, y), expected.Get32(x, y)) << x << "," << y;
            const uint8_t m = RasterPixel(mask.buffer, x + offset, y + offset)[kRed];
            partial += m > 0 && m < 255;
        }
    }
    EXPECT_TRUE(actual.PaddingIntact());
    EXPECT_GT(partial, 40) << "the strokes should overlap with partial coverage";
    for (int32_t y = 0; y < 30; y++)
        for (int32_t x = 0; x < 40; x++)
            ASSERT_EQ(untouched.Get32(x, y), 0u) << "the sink's raster was drawn on at " << x << "," << y;

    // Emptied, those outside the destination too: a second composite changes nothing.
    ASSERT_TRUE(coverage.Begin(QV_Rect { 0, 0, 39, 29 }));
    EXPECT_TRUE(coverage.CompositeAndClear(color, actual.buffer, offset));
    ASSERT_TRUE(coverage.Begin(QV_Rect { 5, 5, 20, 20 }));
    EXPECT_TRUE(coverage.CompositeAndClear(color, actual.buffer, 0));
    for (int32_t y = 0; y < 25; y++)
        for (int32_t x = 0; x < 34; x++)
            ASSERT_EQ(actual.Get32(x, y), expected.Get32(x, y)) << x << "," << y;
}

// Runs of every length from one cover to past two blocks of eight, overlapping on a row and the
// last ending on the area's last byte: each cover moves its byte as opaque white drawn over it
// would, whatever part of a block of eight it falls in, and nothing is touched past the area.
TEST_P(CoverageCompositeForms, GatheredRunsOfEveryLengthMatchTheMaskComposite)
{
    const int32_t width = 21, height = 2;
    const rgb_color color { 200, 40, 90, 255 };
    uint32_t state = 11;
    for (int32_t length = 1; length <= width; length++) {
        OwnedRaster mask(width, height, 32);
        OwnedRaster expected(width, height, 32);
        OwnedRaster actual(width, height, 32);
        FillAlike(expected, actual, state);
        CoverageAccumulator coverage;
        ASSERT_TRUE(coverage.Begin(QV_Rect { 0, 0, width - 1, height - 1 }));
        for (int32_t pass = 0; pass < 2; pass++) {
            // The first pass covers the row's start, the second ends on the last byte.
            const int32_t x = pass == 0 ? 0 : width - length;
            std::vector<uint8_t> covers(static_cast<size_t>(length));
            for (uint8_t& c : covers) {
                const uint32_t pick = Next(state) % 4;
                c = pick == 0 ? 255 : pick == 1 ? 0 : uint8_t(Next(state));
            }
            coverage.Covers(x, height - 1, length, covers.data());
            for (int32_t i = 0; i < length; i++) {
                uint8_t* red = RasterPixel(mask.buffer, x + i, height - 1) + kRed;
                *red = covers[size_t(i)] == 255 ? 255 : uint8_t(*red + ((255 - *red) * 255 * covers[size_t(i)] >> 16));
            }
        }
        CompositeCoverage(mask.buffer, color, expected.buffer, 0, 0, true);
        EXPECT_TRUE(coverage.CompositeAndClear(color, actual.buffer, 0));
        for (int32_t y = 0; y < height; y++)
            for (int32_t x = 0; x < width; x++)
                ASSERT_EQ(actual.Get32(x, y), expected.Get32(x, y)) << "length " << length << " at " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(EachForm, CoverageCompositeForms, ::testing::Values(true, false),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Wide" : "Narrow"; });
