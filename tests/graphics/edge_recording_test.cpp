// Shapes recorded as their edges and filled again by contexts drawing bands of the target leave
// exactly the pixels drawing them straight leaves; what a replay could not repeat is owned up to.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "edge_recording.h"
#include "owned_raster.h"
#include "qv_graphics.h"

namespace {

constexpr int32_t kWidth = 64, kHeight = 48;

struct Look {
    const char* name;
    bool smoothing;
    int32_t fillMode;
    bool noise;
};

// A filled path of curves and a line, then two wide strokes, translucent and not, one thinning
// and one with line noise (jittered before its edges are made).
void DrawScene(QV_Graphics& g, const Look& look)
{
    g.SetSmoothing(look.smoothing);
    g.SetFillMode(look.fillMode);
    g.SetBezierTolerance(3.0f);
    if (look.noise)
        g.SetLineNoise(2, 9, 5);
    g.SetColor(200, 40, 90, 160);
    g.BeginShape();
    g.AddCurve(QV_Vector2 { 4, 6 }, QV_Vector2 { 30, -4 }, QV_Vector2 { 50, 8 }, QV_Vector2 { 58, 30 });
    g.AddCurve(QV_Vector2 { 58, 30 }, QV_Vector2 { 40, 50 }, QV_Vector2 { 20, 40 }, QV_Vector2 { 10, 44 });
    g.AddLine(10, 44, 4, 6);
    g.EndShape();
    g.SetColor(20, 200, 90, 255);
    const QV_Vector2 thinning[4] = { { 2, 40 }, { 20, 2 }, { 44, 60 }, { 62, 12 } };
    g.DrawWideCurve(thinning, 9.0f, 3.0f);
    g.SetColor(240, 220, 10, 120);
    const QV_Vector2 across[4] = { { 0, 24 }, { 21, 20 }, { 42, 28 }, { 63, 24 } };
    g.DrawWideCurve(across, 5.0f, 12.0f);
    g.fLineNoise = false;
}

std::vector<uint8_t> Pixels(const OwnedRaster& raster)
{
    return std::vector<uint8_t>(raster.bytes.begin(), raster.bytes.end());
}

TEST(EdgeRecording, ReplayedInBandsFillsWhatDrawingFills)
{
    const Look looks[] = {
        { "plain", false, QV_Graphics::kFillPlain, false },
        { "smoothed", true, QV_Graphics::kFillPlain, false },
        { "checker", true, QV_Graphics::kFillChecker, false },
        { "noisy", true, QV_Graphics::kFillPlain, true },
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        OwnedRaster drawn(kWidth, kHeight, 32);
        QV_Graphics direct;
        direct.SetRaster(&drawn.buffer);
        DrawScene(direct, look);

        OwnedRaster replayed(kWidth, kHeight, 32);
        QV_Graphics recorder;
        recorder.SetRaster(&replayed.buffer);
        EdgeRecording recording;
        recorder.fEdgeRecording = &recording;
        DrawScene(recorder, look);
        recorder.fEdgeRecording = nullptr;
        EXPECT_TRUE(recording.Faithful());
        EXPECT_EQ(recording.ShapeCount(), 3);
        EXPECT_EQ(Pixels(replayed), std::vector<uint8_t>(replayed.bytes.size(), 0)) << "recording drew";

        // Bands of one row, of a few rows and the whole target.
        for (const int32_t rows : { 1, 7, kHeight }) {
            SCOPED_TRACE(rows);
            OwnedRaster banded(kWidth, kHeight, 32);
            for (int32_t top = 0; top < kHeight; top += rows) {
                QV_Graphics band;
                band.SetRaster(&banded.buffer);
                band.SetBand(top, top + rows - 1);
                recording.Replay(band, 0, recording.ShapeCount());
                // The band is left in the last shape's state, whether or not that shape reached it.
                EXPECT_EQ(band.fColor.r, 240);
                EXPECT_EQ(band.fColor.a, 120);
                EXPECT_EQ(band.fColor32, 0x78F0DC0Au);
                EXPECT_EQ(band.fFillMode, look.fillMode);
            }
            EXPECT_TRUE(Pixels(banded) == Pixels(drawn));
        }
    }
}

// What EndShape works out beyond the edges (the close along a near plane), a smooth fill's
// curves and tracked bounds are not in the edges: such a shape leaves the recording unfaithful.
TEST(EdgeRecording, WhatTheEdgesDoNotHoldIsOwnedUpTo)
{
    QV_Matrix nearPlane;
    nearPlane.m[7] = -0.1f;
    nearPlane.m[14] = 0.5f;
    struct Case {
        const char* name;
        void (*set)(QV_Graphics&, const QV_Matrix&);
    };
    const Case cases[] = {
        { "behind the near plane", [](QV_Graphics& g, const QV_Matrix& m) { g.ApplyMatrix(m); } },
        { "smooth fill", [](QV_Graphics& g, const QV_Matrix&) { g.SetAntialiasing(true); } },
        { "tracked bounds", [](QV_Graphics& g, const QV_Matrix&) { g.fTrackBounds = true; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedRaster raster(32, 32, 32);
        QV_Graphics g;
        g.SetRaster(&raster.buffer);
        g.BeginDraw();
        c.set(g, nearPlane);
        EdgeRecording recording;
        g.fEdgeRecording = &recording;
        g.BeginShape();
        g.AddCurve(QV_Vector2 { 2, 0 }, QV_Vector2 { 4, 0 }, QV_Vector2 { 6, 0 }, QV_Vector2 { 8, 0 });
        g.AddCurve(QV_Vector2 { 8, 0 }, QV_Vector2 { 8, 7 }, QV_Vector2 { 8, 14 }, QV_Vector2 { 8, 20 });
        g.AddCurve(QV_Vector2 { 8, 20 }, QV_Vector2 { 2, 20 }, QV_Vector2 { 2, 10 }, QV_Vector2 { 2, 0 });
        g.EndShape();
        g.fEdgeRecording = nullptr;
        EXPECT_FALSE(recording.Faithful());
        EXPECT_EQ(Pixels(raster), std::vector<uint8_t>(raster.bytes.size(), 0)) << "recording drew";
        recording.Trust();
        EXPECT_TRUE(recording.Faithful());
    }
}

} // namespace
