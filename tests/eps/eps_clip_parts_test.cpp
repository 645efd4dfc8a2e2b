// Clips of several parts and of none: the pieces of what is cut to parts that meet along a line
// chain up whole, a clip two rectangles make that do not meet holds nothing, and a picture that
// is a gradient only where its clip keeps it is told from one that is not.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "eps_clip.h"
#include "eps_clip_region.h"
#include "eps_seen_gradient.h"

namespace {

constexpr double kPi = 3.14159265358979;

double Area(const std::vector<QV_Vector2>& ring)
{
    double twice = 0;
    for (size_t i = 0; i < ring.size(); i++) {
        const QV_Vector2& a = ring[i];
        const QV_Vector2& b = ring[(i + 1) % ring.size()];
        twice += double(a.x) * b.y - double(b.x) * a.y;
    }
    return twice / 2;
}

// A disc as Ghostscript writes the area of a shading: four quarters, each from the middle out to
// its arc and back, filled together by the nonzero rule.
EPSClipRegion QuarteredDisc(float cx, float cy, float r)
{
    EPSClipRegion disc;
    for (int32_t q = 0; q < 4; q++) {
        std::vector<QV_Vector2> quarter { { cx, cy } };
        for (int32_t k = 0; k <= 16; k++) {
            const double turn = (q + k / 16.0) * kPi / 2;
            quarter.push_back({ float(cx + r * std::cos(turn)), float(cy + r * std::sin(turn)) });
        }
        disc.rings.push_back(quarter);
    }
    return disc;
}

TEST(EPSClipParts, WhatIsCutToPartsMeetingAlongALineIsKeptWhole)
{
    const EPSClipRegion disc = QuarteredDisc(100, 100, 60);
    std::vector<QV_Vector2> whole;
    for (int32_t k = 0; k < 64; k++)
        whole.push_back(
            { float(100 + 60 * std::cos(k * kPi / 32)), float(100 + 60 * std::sin(k * kPi / 32)) });
    // Small rectangles across the lines the quarters meet along, at steps no float holds exactly.
    int32_t wrong = 0;
    for (float y = 42.f; y < 158.f; y += 2.4f)
        for (float x = 98.4f; x < 101.6f; x += 0.8f) {
            const std::vector<QV_Vector2> band { { x, y }, { x + 1.6f, y }, { x + 1.6f, y + 2.4f },
                { x, y + 2.4f } };
            double kept = 0;
            for (const std::vector<QV_Vector2>& loop : EPSCutToRegion(band, true, disc))
                kept += Area(loop);
            const double want = Area(EPSClipToConvex(band, whole));
            wrong += std::fabs(kept - want) > 0.05 ? 1 : 0;
        }
    EXPECT_EQ(wrong, 0);
}

TEST(EPSClipParts, TheRegionTellsOfManyPointsAsOfOne)
{
    const EPSClipRegion disc = QuarteredDisc(100, 100, 60);
    const EPSClipRegion ring { { disc.rings[0], disc.rings[1], disc.rings[2], disc.rings[3] }, true };
    std::vector<QV_Vector2> points;
    for (float y = 30; y < 170; y += 7.3f)
        for (float x = 30; x < 170; x += 6.7f)
            points.push_back({ x, y });
    for (const EPSClipRegion* region : { &disc, &ring }) {
        const std::vector<uint8_t> held = EPSRegionHoldsEach(*region, points);
        ASSERT_EQ(held.size(), points.size());
        for (size_t i = 0; i < points.size(); i++)
            EXPECT_EQ(held[i] != 0, region->Holds(points[i])) << points[i].x << " " << points[i].y;
    }
}

TEST(EPSClipParts, RectanglesThatDoNotMeetHoldNothing)
{
    const EPSClipBox left { { 50, 50 }, { 100, 150 } }, right { { 160, 50 }, { 200, 150 } };
    for (const EPSClipBox& both : { left.Within(right), right.Within(left) }) {
        for (const QV_Vector2 p :
            { QV_Vector2 { 160, 100 }, QV_Vector2 { 100, 100 }, QV_Vector2 { 130, 100 } })
            EXPECT_FALSE(both.Holds(p)) << p.x << " " << p.y;
        EXPECT_TRUE(EPSClipLines(EPSSubpath { { { 160, 60 }, { 160, 140 } }, false }, false, both).empty());
        // Nothing narrows it back into a box that holds something.
        EXPECT_FALSE(both.Within(EPSClipBox { { 0, 0 }, { 300, 300 } }).Holds(QV_Vector2 { 160, 100 }));
    }
    // Rectangles that overlap keep what both keep, edges included.
    const EPSClipBox overlap = left.Within(EPSClipBox { { 80, 0 }, { 300, 300 } });
    EXPECT_TRUE(overlap.Holds(QV_Vector2 { 80, 100 }));
    EXPECT_FALSE(overlap.Holds(QV_Vector2 { 79, 100 }));
}

// A picture of width by height whose samples inside the circle are a gradient from yellow at its
// middle to blue at its edge, and black past it, as Ghostscript writes an unextended shading.
EPSGradient RadialPicture(int32_t size, float radius, std::vector<uint8_t>& inside)
{
    EPSGradient g { size, size, std::vector<uint8_t>(size_t(size * size) * 3, 0) };
    inside.assign(size_t(size * size), 0);
    for (int32_t y = 0; y < size; y++)
        for (int32_t x = 0; x < size; x++) {
            const float d
                = std::hypot(float(x) + 0.5f - float(size) / 2, float(y) + 0.5f - float(size) / 2) / radius;
            if (d > 1)
                continue;
            uint8_t* p = &g.rgb[size_t(y * size + x) * 3];
            p[0] = p[1] = uint8_t(255 * (1 - d));
            p[2] = uint8_t(204 * d);
            inside[size_t(y * size + x)] = 1;
        }
    return g;
}

TEST(EPSClipParts, APictureIsAGradientWhereItsClipKeepsIt)
{
    std::vector<uint8_t> inside;
    // The gradient inside, judged there alone; the black past it takes the colours at its edge.
    EPSGradient disc = RadialPicture(60, 25, inside);
    ASSERT_TRUE(EPSSeenGradient(disc, inside));
    for (size_t i = 0; i < inside.size(); i++) {
        if (!inside[i]) {
            EXPECT_GT(disc.rgb[i * 3 + 2], 150) << i;
        }
    }
    // A clip wider than the painted area shows the black all round it: no gradient. One that
    // hides none of the picture leaves it to be judged whole.
    std::vector<uint8_t> wider;
    RadialPicture(60, 29, wider);
    EPSGradient seenWider = RadialPicture(60, 25, inside);
    EXPECT_FALSE(EPSSeenGradient(seenWider, wider));
    EPSGradient seenWhole = RadialPicture(60, 25, inside);
    EXPECT_FALSE(EPSSeenGradient(seenWhole, std::vector<uint8_t>(inside.size(), 1)));
    // A later circle over earlier ones leaves one sharp edge across the gradient: still one.
    EPSGradient cone = RadialPicture(60, 25, inside);
    for (int32_t y = 0; y < 60; y++)
        for (int32_t x = 40; x < 60; x++)
            if (inside[size_t(y * 60 + x)])
                cone.rgb[size_t(y * 60 + x) * 3 + 2] = 255;
    EXPECT_TRUE(EPSSeenGradient(cone, inside));
    // Noise (a photograph's grain) is no gradient, and a clip that keeps nothing shows none.
    EPSGradient noise = RadialPicture(60, 25, inside);
    for (size_t i = 0; i < noise.rgb.size(); i++)
        noise.rgb[i] = uint8_t((i * 7919) % 251);
    EXPECT_FALSE(EPSSeenGradient(noise, inside));
    EPSGradient none = RadialPicture(60, 25, inside);
    EXPECT_FALSE(EPSSeenGradient(none, std::vector<uint8_t>(inside.size(), 0)));
}

} // namespace
