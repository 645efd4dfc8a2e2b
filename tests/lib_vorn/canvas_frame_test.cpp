// What a canvas frame works out of the vector layers is reached only through the frame, and only
// for the layers it measured: a later frame reusing the memory knows nothing of an earlier one's.
#include <gtest/gtest.h>

#include <memory>

#include "canvas_frame.h"
#include "m_point.h"
#include "mesh_test_support.h"
#include "meshlayer.h"
#include "shape_band_cull.h"

namespace {

// A square of four points, filled.
MeshLayer* SquareLayer(float left)
{
    auto* layer = new MeshLayer;
    const int32_t curve = AddCurve(layer->fMesh,
        { QV_Vector2 { left, 0 }, QV_Vector2 { left + 1, 0 }, QV_Vector2 { left + 1, 1 }, QV_Vector2 { left, 1 } },
        true);
    AddShape(layer->fMesh, { { curve, 0 }, { curve, 1 }, { curve, 2 }, { curve, 3 } }, true, false);
    return layer;
}

// The left of the layer's shape as measured for a frame, the points as they stand.
float MeasuredLeft(MeshLayer& layer)
{
    MeshFrame measures;
    ShapeBandCull::Measure(layer.fMesh, measures);
    return measures.shapeBoxes.at(0).left;
}

void MovePoints(MeshLayer& layer, float dx)
{
    for (int32_t i = 0; i < layer.fMesh.fNumPoints; i++)
        layer.fMesh.fPoints[i]->fPos.x += dx;
}

TEST(CanvasFrame, MeasuresHoldOnlyForTheLayersOfTheFrameThatMeasuredThem)
{
    std::unique_ptr<MeshLayer> layer(SquareLayer(0)), other(SquareLayer(5));
    const float left = MeasuredLeft(*layer);
    ASSERT_LT(left, MeasuredLeft(*other));
    CanvasFrameMemory memory;
    {
        CanvasFrame frame(memory, 2);
        EXPECT_EQ(frame.Of(*layer), nullptr);
        frame.Measure(*layer);
        frame.Measure(*other);
        const MeshFrame* measures = frame.Of(*layer);
        ASSERT_NE(measures, nullptr);
        ASSERT_EQ(measures->shapeBoxes.size(), 1u);
        EXPECT_EQ(measures->shapeBoxes[0].left, left);
        EXPECT_EQ(measures->pointSpots.size(), 4u);
        ASSERT_NE(frame.Of(*other), nullptr);
        EXPECT_EQ(frame.Of(*other)->shapeBoxes[0].left, MeasuredLeft(*other));
    }
    // The points move between frames: the next frame measures them as they stand.
    MovePoints(*layer, 3);
    CanvasFrame next(memory, 2);
    EXPECT_EQ(next.Of(*layer), nullptr);
    EXPECT_EQ(next.Of(*other), nullptr);
    next.Measure(*layer);
    ASSERT_NE(next.Of(*layer), nullptr);
    EXPECT_EQ(next.Of(*layer)->shapeBoxes[0].left, MeasuredLeft(*layer));
    EXPECT_GT(next.Of(*layer)->shapeBoxes[0].left, left);
    EXPECT_EQ(next.Of(*other), nullptr);
}

// A frame made while another from the same memory lives works in room of its own.
TEST(CanvasFrame, FramesOverlappingInTimeKeepTheirOwnMeasures)
{
    std::unique_ptr<MeshLayer> layer(SquareLayer(0));
    const float left = MeasuredLeft(*layer);
    CanvasFrameMemory memory;
    auto outer = std::make_unique<CanvasFrame>(memory, 1);
    outer->Measure(*layer);
    {
        CanvasFrame inner(memory, 1);
        EXPECT_EQ(inner.Of(*layer), nullptr);
        MovePoints(*layer, -2);
        inner.Measure(*layer);
        EXPECT_EQ(inner.Of(*layer)->shapeBoxes[0].left, MeasuredLeft(*layer));
    }
    ASSERT_NE(outer->Of(*layer), nullptr);
    EXPECT_EQ(outer->Of(*layer)->shapeBoxes[0].left, left);
    outer.reset();
    CanvasFrame last(memory, 1);
    EXPECT_EQ(last.Of(*layer), nullptr);
}

} // namespace
