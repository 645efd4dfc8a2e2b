// The canvas drawn in bands on several threads leaves exactly the pixels it leaves drawn on one,
// and documents whose drawing writes to them or reads neighbouring pixels stay on one thread.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../lib_vorn/mesh_test_support.h"
#include "../lib_vorn/own_style_support.h"
#include "app_prefs.h"
#include "bonelayer.h"
#include "canvas_bands.h"
#include "canvas_bands_rows.h"
#include "canvas_frame.h"
#include "canvas_view.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "layer_kinds.h"
#include "layerfactory.h"
#include "m_bone.h"
#include "m_curve.h"
#include "m_point.h"
#include "m_skeleton.h"
#include "meshlayer.h"
#include "notelayer.h"
#include "particlelayer.h"
#include "shape_band_cull.h"
#include "switchlayer.h"
#include "vorndoc.h"

namespace {

constexpr int32_t kSmoothLinesAndTransparency = 0x100 | 0x80;

float Unit(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1u << 24);
}

// A closed blob of six points, translucent fill and outline, some of them off the canvas.
void AddBlob(M_Mesh& mesh, uint32_t& seed, bool selected)
{
    const float x = -2.4f + 4.8f * Unit(seed), y = -1.2f + 2.4f * Unit(seed),
                size = 0.05f + 0.4f * Unit(seed);
    std::vector<QV_Vector2> points;
    for (int32_t i = 0; i < 6; i++) {
        const float angle = float(i) * 1.0471976f, r = size * (0.6f + 0.8f * Unit(seed));
        points.push_back(QV_Vector2 { x + r * std::cos(angle), y + r * std::sin(angle) });
    }
    const int32_t curve = AddCurve(mesh, points, true);
    std::vector<std::pair<int32_t, int32_t>> edges;
    for (int32_t s = 0; s < 6; s++)
        edges.emplace_back(curve, s);
    M_Shape* shape = mesh.GetShape(AddShape(mesh, edges, true, true));
    const auto channel = [&seed] { return uint8_t(255 * Unit(seed)); };
    DefineOwnStyle(shape->fMyStyle,
        rgb_color { channel(), channel(), channel(), uint8_t(40 + channel() / 2) },
        rgb_color { channel(), channel(), channel(), uint8_t(80 + channel() / 2) },
        0.002f + 0.03f * Unit(seed));
    shape->fSelected = selected;
}

MeshLayer* AddBlobLayer(GroupLayer* group, VornDoc& doc, int32_t shapes, uint32_t seed, bool selected = false)
{
    auto* layer = new MeshLayer;
    for (int32_t i = 0; i < shapes; i++)
        AddBlob(layer->fMesh, seed, selected && i % 3 == 0);
    if (group)
        group->AddLayer(layer);
    else
        doc.AddLayer(layer);
    return layer;
}

// Vector layers in and out of a group, translucent, noisy, with their construction lines shown,
// the current one, of many shapes, with selected shapes between them. Answers the current layer.
MeshLayer* BuildBlobs(VornDoc& doc)
{
    doc.SetShape(400, 200);
    auto* group = new GroupLayer;
    doc.AddLayer(group);
    AddBlobLayer(group, doc, 30, 11);
    MeshLayer* noisy = AddBlobLayer(group, doc, 20, 22);
    noisy->fNoisyLines = noisy->fNoisyShapes = true;
    noisy->fNoiseAmp = 0.02f;
    // Without a group mask the masking modes leave the pixels alone.
    noisy->SetMaskingMode(MM_ADD_MASK);
    // Enough shapes that the bands share their edges worked out once (ShapeEdgeRecords).
    MeshLayer* current = AddBlobLayer(nullptr, doc, 1100, 33, true);
    MeshLayer* above = AddBlobLayer(nullptr, doc, 30, 44);
    above->fQualityFlags |= QUALITY_EDIT_OVERLAYS;
    above->fAlpha.SetValue(0, 0.5f);
    doc.SetSelLayer(current);
    doc.DepthSort();
    return current;
}

// The view's canvas drawn on that many threads (its quality flags widened by `quality`),
// zoomed in, turned and moved.
std::vector<uint8_t> DrawnBy(CanvasView& view, int32_t threads, int32_t quality = 0)
{
    view.fQualityFlags |= quality;
    view.fGraphics.fZoom = 1.3f;
    view.fGraphics.fRotation = 0.3f;
    view.fGraphics.fPanX = 0.2f;
    view.fGraphics.fPanY = -0.1f;
    view.fDrawThreads = threads;
    view.DrawMe();
    const QV_PixelBuffer& image = view.fOffscreen.buffer;
    std::vector<uint8_t> pixels;
    for (int32_t y = 0; y < image.height; y++) {
        const uint8_t* row = image.pixels + ptrdiff_t(y) * image.rowBytes;
        pixels.insert(pixels.end(), row, row + image.width * 4);
    }
    return pixels;
}

std::vector<uint8_t> Drawn(VornDoc& doc, int32_t threads, int32_t quality = 0)
{
    CanvasView view(&doc, 0, false, 0, 0, 239, 130);
    view.Draw();
    return DrawnBy(view, threads, quality);
}

class CanvasBandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetPreferences();
        gPrefs.markZero = false;
        for (int32_t& frame : OnionSkinFrames)
            frame = kOnionSkinOff;
    }
    void TearDown() override { ResetPreferences(); }
};

// Drawn on one thread and on several, with the editor's quality flags and with smooth lines and
// transparency besides.
void ExpectSameOnEveryThreadCount(VornDoc& doc)
{
    for (int32_t quality : { 0, kSmoothLinesAndTransparency }) {
        SCOPED_TRACE(quality);
        const std::vector<uint8_t> alone = Drawn(doc, 1, quality);
        for (int32_t threads : { 2, 7, 13 }) {
            SCOPED_TRACE(threads);
            EXPECT_TRUE(Drawn(doc, threads, quality) == alone);
        }
    }
}

TEST_F(CanvasBandsTest, VectorLayersDrawInBandsAsOnOneThread)
{
    VornDoc doc;
    BuildBlobs(doc);
    ASSERT_TRUE(CanvasBands::DrawsInBands(&doc));
    ExpectSameOnEveryThreadCount(doc);
    // At another frame, where the layers are brought to it on the caller's thread first.
    doc.SetCurFrame(5);
    ExpectSameOnEveryThreadCount(doc);
}

// With the grid between the layers and the current layer's overlay, the bands draw the layers,
// the grid goes over them on the caller's thread, and the bands draw the overlay over it.
TEST_F(CanvasBandsTest, TheGridBetweenLayersAndOverlayDrawsAsOnOneThread)
{
    VornDoc doc;
    BuildBlobs(doc);
    gToggles.gridShown = true;
    gToggles.gridSize = 7;
    const std::vector<uint8_t> alone = Drawn(doc, 1);
    EXPECT_TRUE(Drawn(doc, 7) == alone);
    gToggles.gridShown = false;
    EXPECT_FALSE(Drawn(doc, 1) == alone);
}

// A band skips the shapes it cannot reach: points wider than their line and curves bulging far
// beyond their points still reach across the bands' edges.
TEST_F(CanvasBandsTest, ShapesReachingBeyondTheirPointsDrawInEveryBandTheyTouch)
{
    VornDoc doc;
    MeshLayer* current = BuildBlobs(doc);
    M_Mesh& mesh = current->fMesh;
    for (int32_t i = 0; i < mesh.fNumPoints; i += 3)
        mesh.fPoints[i]->fWidth.SetValue(0, 0.4f);
    for (int32_t c = 0; c < mesh.fNumCurves; c++) {
        M_Curve* curve = mesh.fCurves[c];
        for (int32_t i = 0; i < curve->fNumPoints; i += 2)
            curve->fCurvature[i]->SetValue(0, i % 4 == 0 ? 4.0f : -3.0f);
    }
    ASSERT_TRUE(CanvasBands::DrawsInBands(&doc));
    ExpectSameOnEveryThreadCount(doc);
}

// Lines far wider than their points' own widths reach bands well beyond their points.
TEST_F(CanvasBandsTest, LinesWiderThanTheirPointsDrawInEveryBandTheyReach)
{
    VornDoc doc;
    MeshLayer* current = BuildBlobs(doc);
    M_Mesh& mesh = current->fMesh;
    for (int32_t i = 1; i < mesh.fNumShapes; i += 3)
        mesh.fShapes[i]->fMyStyle.fLineWidth = 0.6f;
    ASSERT_TRUE(CanvasBands::DrawsInBands(&doc));
    ExpectSameOnEveryThreadCount(doc);
}

// What a banded frame works out once for its bands (bounds, point positions, segments' control
// points) goes with the frame: points moved and curves bent after one draw as freshly drawn.
TEST_F(CanvasBandsTest, ShapesChangedAfterABandedFrameDrawAsOnOneThread)
{
    VornDoc doc;
    MeshLayer* current = BuildBlobs(doc);
    (void)Drawn(doc, 7);
    M_Mesh& mesh = current->fMesh;
    for (int32_t i = 0; i < mesh.fNumPoints; i += 2)
        mesh.fPoints[i]->fPos = QV_Vector2 { mesh.fPoints[i]->fPos.x + 0.07f, mesh.fPoints[i]->fPos.y - 0.05f };
    for (int32_t c = 0; c < mesh.fNumCurves; c += 3)
        mesh.fCurves[c]->fCurvature[1]->SetValue(0, 1.5f);
    const std::vector<uint8_t> alone = Drawn(doc, 1);
    EXPECT_TRUE(Drawn(doc, 7) == alone);
}

// Each shape's edges, worked out once for the bands of a frame, are worked out again for the
// next: a view drawing in bands again after its shapes changed (moved, hidden, restyled, turned
// noisy, added) draws what a fresh view draws on one thread.
TEST_F(CanvasBandsTest, ShapesChangedBetweenTwoBandedFramesOfAViewDrawAsOnOneThread)
{
    const std::vector<std::pair<const char*, std::function<void(MeshLayer&)>>> changes = {
        { "points moved",
            [](MeshLayer& layer) {
                M_Mesh& mesh = layer.fMesh;
                for (int32_t i = 0; i < mesh.fNumPoints; i += 3)
                    mesh.fPoints[i]->fPos.y += 0.2f;
            } },
        { "shapes hidden",
            [](MeshLayer& layer) {
                for (int32_t i = 0; i < layer.fMesh.fNumShapes; i += 2)
                    layer.fMesh.fShapes[i]->fHidden = true;
            } },
        { "fills and lines restyled",
            [](MeshLayer& layer) {
                for (int32_t i = 0; i < layer.fMesh.fNumShapes; i++) {
                    M_Shape* shape = layer.fMesh.fShapes[i];
                    if (i % 2)
                        shape->fHasFill = false;
                    else
                        shape->fMyStyle.fLineWidth *= 3;
                }
            } },
        { "lines turned noisy",
            [](MeshLayer& layer) {
                layer.fNoisyLines = layer.fNoisyShapes = true;
                layer.fNoiseAmp = 0.03f;
            } },
        { "shapes added",
            [](MeshLayer& layer) {
                uint32_t seed = 88;
                for (int32_t i = 0; i < 5; i++)
                    AddBlob(layer.fMesh, seed, false);
            } },
        { "shapes removed",
            [](MeshLayer& layer) {
                for (int32_t i = layer.fMesh.fNumShapes - 1; i >= 0; i -= 3)
                    layer.fMesh.DeleteShape(i);
            } },
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        VornDoc doc;
        MeshLayer* current = BuildBlobs(doc);
        CanvasView view(&doc, 0, false, 0, 0, 239, 130);
        view.Draw();
        const std::vector<uint8_t> before = DrawnBy(view, 7);
        change(*current);
        const std::vector<uint8_t> after = DrawnBy(view, 7);
        EXPECT_FALSE(after == before);
        EXPECT_TRUE(after == Drawn(doc, 1));
    }
}

// The bounds the bands skip shapes by are worked out in ranges on several threads for a layer of
// many shapes: every box comes out as one thread makes it, an edge left unbounded included.
TEST_F(CanvasBandsTest, BoundsMeasuredOnManyThreadsAreThoseOfOne)
{
    VornDoc doc;
    MeshLayer* layer = AddBlobLayer(nullptr, doc, 6200, 55);
    M_Mesh& mesh = layer->fMesh;
    AnimVal*& slot = mesh.fCurves[4321]->fCurvature.fSlots[2];
    AnimVal* const kept = slot;
    slot = nullptr;
    const auto boxes = [layer](int32_t threads) {
        MeshFrame measures;
        ShapeBandCull::Measure(layer->fMesh, measures, threads);
        std::vector<BandBox> all(measures.curveBoxes.begin(), measures.curveBoxes.end());
        all.insert(all.end(), measures.shapeBoxes.begin(), measures.shapeBoxes.end());
        return all;
    };
    const std::vector<BandBox> one = boxes(1);
    ASSERT_EQ(one.size(), size_t(mesh.fNumCurves + mesh.fNumShapes));
    EXPECT_FALSE(one[4321].known);
    for (const int32_t threads : { 2, 3, 8, 64 }) {
        const std::vector<BandBox> many = boxes(threads);
        ASSERT_EQ(many.size(), one.size());
        for (size_t i = 0; i < one.size(); i++) {
            const BandBox &a = one[i], &b = many[i];
            ASSERT_TRUE(a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom
                && a.widest == b.widest && a.known == b.known)
                << threads << " threads, box " << i;
        }
    }
    slot = kept;
}

// The bands split the rows by where the shapes lie: shapes crowded into the bottom of the canvas
// leave the bands over its empty top tall and those over the shapes short, every band keeping a
// row at least.
TEST_F(CanvasBandsTest, BandsAreShortWhereTheShapesCrowd)
{
    VornDoc doc;
    doc.SetShape(400, 200);
    MeshLayer* layer = AddBlobLayer(nullptr, doc, 200, 66);
    for (int32_t i = 0; i < layer->fMesh.fNumPoints; i++) {
        QV_Vector2& p = layer->fMesh.fPoints[i]->fPos;
        p.y = -0.6f + 0.1f * p.y;
    }
    CanvasView view(&doc, 0, false, 0, 0, 239, 399);
    view.Draw();
    const int32_t rows = view.fOffscreen.buffer.height;
    QV_Point crowd;
    view.fGraphics.WorldToScreen(QV_Vector2 { 0, -0.6f }, crowd);
    ASSERT_TRUE(crowd.y > 0 && crowd.y < rows);
    CanvasFrameMemory memory;
    CanvasFrame frame(memory, 3);
    EXPECT_TRUE(BalancedBandRows(&doc, frame, view.fGraphics, 4).empty()) << "nothing measured";
    CanvasBands::BringToFrame(&doc, frame);
    for (const int32_t threads : { 2, 4, 8, rows }) {
        SCOPED_TRACE(threads);
        const std::vector<int32_t> tops = BalancedBandRows(&doc, frame, view.fGraphics, threads);
        ASSERT_EQ(tops.size(), size_t(threads) + 1);
        EXPECT_EQ(tops.front(), 0);
        EXPECT_EQ(tops.back(), rows);
        for (int32_t i = 0; i < threads; i++)
            EXPECT_LT(tops[size_t(i)], tops[size_t(i) + 1]);
        if (threads == 4 || threads == 8) {
            int32_t band = 0;
            while (tops[size_t(band) + 1] <= crowd.y)
                band++;
            EXPECT_LT(2 * (tops[size_t(band) + 1] - tops[size_t(band)]), rows / threads);
        }
    }
}

// Bands pay for themselves only where they split the work: a band reaching a shape works it out
// again, and goes through every layer again. Many small layers stacked in one spot are drawn on
// one band; small shapes spread over the rows, or one layer of so many that the bands share its
// edges recorded once, on all of them. Whatever the bands chosen, the picture is the one a single band draws.
TEST_F(CanvasBandsTest, OnlyBandsThatSplitTheWorkAreDrawn)
{
    struct Case {
        const char* name;
        int32_t layers, shapesEach;
        bool stacked;
        bool allBands;
    } const cases[] = {
        { "small layers in one spot", 600, 1, true, false },
        { "small shapes spread over the rows", 4, 200, false, true },
        { "one layer recorded for all bands", 1, 1100, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VornDoc doc;
        doc.SetShape(400, 200);
        for (int32_t l = 0; l < c.layers; l++) {
            // The same seed puts every layer's blobs in the same places.
            MeshLayer* layer = AddBlobLayer(nullptr, doc, c.shapesEach, c.stacked ? 77 : 77 + uint32_t(l));
            // Small blobs: stacked, gathered in the middle; spread, each shrunk where it lies.
            M_Mesh& mesh = layer->fMesh;
            for (int32_t curve = 0; curve < mesh.fNumCurves; curve++) {
                QV_Vector2 middle {};
                for (int32_t i = 0; i < mesh.fCurves[curve]->fNumPoints; i++)
                    middle = middle + mesh.fCurves[curve]->GetPoint(i)->fPos * (1.0f / 6);
                if (c.stacked)
                    middle = QV_Vector2 {};
                for (int32_t i = 0; i < mesh.fCurves[curve]->fNumPoints; i++) {
                    QV_Vector2& p = mesh.fCurves[curve]->GetPoint(i)->fPos;
                    p = middle + (p - middle) * 0.2f;
                }
            }
        }
        CanvasView view(&doc, 0, false, 0, 0, 239, 399);
        view.Draw();
        CanvasFrameMemory memory;
        CanvasFrame frame(memory, 3);
        CanvasBands::BringToFrame(&doc, frame);
        const BandRows chosen = BandsWorthDrawing(&doc, frame, view.fGraphics, 8);
        if (c.allBands) {
            EXPECT_EQ(chosen.threads, 8);
            EXPECT_EQ(chosen.tops, BalancedBandRows(&doc, frame, view.fGraphics, 8));
        } else {
            EXPECT_EQ(chosen.threads, 1);
            EXPECT_TRUE(chosen.tops.empty());
        }
        EXPECT_TRUE(DrawnBy(view, 0) == DrawnBy(view, 1));
    }
}

// A great many vector layers of a few shapes each are not even prepared for bands: going through
// them costs every band, and the caller before them, more than their shapes could save.
TEST_F(CanvasBandsTest, AGreatManySmallLayersAreNotPreparedForBands)
{
    struct Case {
        int32_t layers, shapesEach;
        bool prepared;
    } const cases[] = { { 999, 1, true }, { 1000, 7, false }, { 1000, 8, true }, { 3000, 2, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.layers << " layers of " << c.shapesEach);
        VornDoc doc;
        auto* group = new GroupLayer;
        doc.AddLayer(group);
        // Half of them in a group, which counts its layers.
        for (int32_t l = 0; l < c.layers; l++)
            AddBlobLayer(l % 2 ? group : nullptr, doc, c.shapesEach, 5 + uint32_t(l));
        EXPECT_EQ(CanvasBands::WorthPreparing(&doc), c.prepared);
    }
}

TEST_F(CanvasBandsTest, ThreadsFollowTheCanvasHeight)
{
    // A canvas taller than one band per processor takes the processors.
    EXPECT_EQ(CanvasBands::Threads(3, 1000), 3);
    EXPECT_GE(CanvasBands::Threads(0, 1000), 1);
    EXPECT_EQ(CanvasBands::Threads(0, 20), 1);
}

// A document of one new layer draws in bands exactly when its kind's row says it may.
TEST_F(CanvasBandsTest, EachKindDrawsInBandsAsItsRowSays)
{
    for (int32_t code = LT_VECTOR; code < LayerCodeLimit(); code++) {
        SCOPED_TRACE(code);
        VornDoc doc;
        VornLayer* layer = LayerFactory(code);
        ASSERT_NE(layer, nullptr);
        doc.AddLayer(layer);
        EXPECT_EQ(CanvasBands::DrawsInBands(&doc), FindLayerKind(code)->drawsInBands);
    }
}

// Whatever writes to the document while drawing (scripts, bones, particles, switches) or reads
// the pixels around a shape (group masks, effect previews) keeps the frame on one thread, as do the
// layer kinds whose drawing was not made band-aware (images, notes): the pixels stay the same.
TEST_F(CanvasBandsTest, WhatMustDrawAloneKeepsOneThread)
{
    const std::vector<std::pair<const char*, std::function<void(VornDoc&, MeshLayer*)>>> cases = {
        { "layer script", [](VornDoc&, MeshLayer* layer) { layer->fLayerScript = "moves.lua"; } },
        { "group mask",
            [](VornDoc& doc, MeshLayer*) {
                static_cast<GroupLayer*>(doc.Layer(0))->fGroupMask = GROUP_MASK_SHOW_ALL;
            } },
        { "bones",
            [](VornDoc& doc, MeshLayer*) {
                auto* bones = new BoneLayer;
                M_Bone* bone = bones->Skeleton()->AddBone(0);
                bone->fParent = -1;
                bone->fLength = 0.6f;
                bone->fAnimPos.SetValue(0, QV_Vector2 { -0.3f, 0.2f });
                bone->fPos = QV_Vector2 { -0.3f, 0.2f };
                uint32_t seed = 55;
                auto* bound = new MeshLayer;
                for (int32_t i = 0; i < 10; i++)
                    AddBlob(bound->fMesh, seed, false);
                bones->AddLayer(bound);
                doc.AddLayer(bones);
            } },
        { "particles",
            [](VornDoc& doc, MeshLayer*) {
                auto* sparks = new ParticleLayer;
                AddBlobLayer(sparks, doc, 2, 66);
                sparks->SetNumParticles(12, 10);
                sparks->SetRandomSeed(99);
                doc.AddLayer(sparks);
            } },
        { "switch",
            [](VornDoc& doc, MeshLayer*) {
                auto* mouths = new SwitchLayer;
                AddBlobLayer(mouths, doc, 5, 77);
                doc.AddLayer(mouths);
            } },
        { "image",
            [](VornDoc& doc, MeshLayer*) {
                auto* picture = new ImageLayer;
                picture->SetSourceImage(
                    (std::string(CELVANE_TEST_DATA) + "/golden/qv_graphics_scene.png").c_str());
                doc.AddLayer(picture);
            } },
        { "note", [](VornDoc& doc, MeshLayer*) { doc.AddLayer(new NoteLayer); } },
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        VornDoc doc;
        MeshLayer* current = BuildBlobs(doc);
        change(doc, current);
        doc.DepthSort();
        EXPECT_FALSE(CanvasBands::DrawsInBands(&doc));
        const std::vector<uint8_t> alone = Drawn(doc, 1);
        EXPECT_TRUE(Drawn(doc, 7) == alone);
    }
}

} // namespace
