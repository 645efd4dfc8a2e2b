// Outline commands into mesh curves: subpaths, welding, corners, and the commands a careless
// file sends before any move.
#include <gtest/gtest.h>

#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "path_builder.h"

namespace {

// Keeps the mesh together with the builder that writes into it. Simplification is off so that the
// point counts in the tests follow from the commands alone.
struct Built {
    M_Mesh mesh;
    PathBuilder b;
    Built()
    {
        b.Init(0, &mesh);
        b.fSimplify = false;
    }
};

// This many outline units make 1.0 in the mesh with the settings used here, so a corner at (kUnit,
// kUnit) is expected at (1, 1).
constexpr float kUnit = 4096;

} // namespace

TEST(PathBuilder, ClosedSquareIsOneClosedCurveOfFourCorners)
{
    Built t;
    t.b.MoveTo(0, 0);
    t.b.LineTo(kUnit, 0);
    t.b.LineTo(kUnit, kUnit);
    t.b.LineTo(0, kUnit);
    // This line returns exactly to the start, so it is welded to the first point: five positions
    // are sent and four points remain. ClosePath then returns the index of the finished curve.
    t.b.LineTo(0, 0);
    EXPECT_EQ(t.b.ClosePath(), 0);
    ASSERT_EQ(t.mesh.GetNumCurves(), 1);
    M_Curve* curve = t.mesh.GetCurve(0);
    EXPECT_TRUE(curve->fClosed);
    ASSERT_EQ(curve->GetNumPoints(), 4);
    ASSERT_EQ(t.mesh.GetNumPoints(), 4);
    for (int32_t i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(curve->GetCurvature(i, 0), kPathCornerCurvature) << i;
    EXPECT_FLOAT_EQ(t.mesh.GetPoint(2)->fPos.x, 1.0f);
    EXPECT_FLOAT_EQ(t.mesh.GetPoint(2)->fPos.y, 1.0f);
    EXPECT_TRUE(t.mesh.LinksAreConsistent());
}

TEST(PathBuilder, OpenTriangleClosesWithASegmentBackToItsStart)
{
    Built t;
    // The offset is added after scaling, in mesh units: 4096 / 4096 + 10 gives x = 11, and 0 + 20
    // gives y = 20.
    t.b.fOffset = QV_Vector2 { 10, 20 };
    t.b.MoveTo(0, 0);
    t.b.LineTo(kUnit, 0);
    t.b.LineTo(0, kUnit);
    t.b.ClosePath();
    ASSERT_EQ(t.mesh.GetNumCurves(), 1);
    EXPECT_TRUE(t.mesh.GetCurve(0)->fClosed);
    EXPECT_EQ(t.mesh.GetCurve(0)->GetNumPoints(), 3);
    EXPECT_FLOAT_EQ(t.mesh.GetPoint(1)->fPos.x, 11.0f);
    EXPECT_FLOAT_EQ(t.mesh.GetPoint(1)->fPos.y, 20.0f);
}

TEST(PathBuilder, ReturnWithinTheToleranceWeldsWithoutAnExtraSegment)
{
    Built t;
    t.b.MoveTo(0, 0);
    t.b.LineTo(kUnit, 0);
    t.b.LineTo(kUnit, kUnit);
    // Misses the start by a tiny amount instead of meeting it exactly. Without the weld the curve
    // would have a fourth point almost on top of the first.
    t.b.LineTo(5e-7f, 0);
    t.b.ClosePath();
    ASSERT_EQ(t.mesh.GetNumCurves(), 1);
    EXPECT_TRUE(t.mesh.GetCurve(0)->fClosed);
    EXPECT_EQ(t.mesh.GetCurve(0)->GetNumPoints(), 3);
}

TEST(PathBuilder, MoveTwiceAddsNoCurveForTheFirst)
{
    Built t;
    t.b.MoveTo(100, 100);
    t.b.MoveTo(0, 0);
    t.b.LineTo(kUnit, 0);
    EXPECT_EQ(t.b.EndPath(), 0);
    ASSERT_EQ(t.mesh.GetNumCurves(), 1);
    EXPECT_FALSE(t.mesh.GetCurve(0)->fClosed);
    EXPECT_FLOAT_EQ(t.mesh.GetPoint(0)->fPos.x, 0.0f);
    // The path has already ended, so there is no curve to return and the result is -1.
    EXPECT_EQ(t.b.EndPath(), -1);
}

TEST(PathBuilder, CollinearSegmentsMakeNoCorner)
{
    Built t;
    t.b.MoveTo(0, 0);
    t.b.LineTo(kUnit, 0);
    t.b.LineTo(2 * kUnit, 0);
    t.b.LineTo(2 * kUnit, kUnit);
    t.b.EndPath();
    M_Curve* curve = t.mesh.GetCurve(0);
    ASSERT_EQ(curve->GetNumPoints(), 4);
    // Point 1 lies on the straight run from x = 0 to 2 and stays smoother than a corner, while
    // point 2 turns by a right angle and gets the corner value.
    EXPECT_GT(curve->GetCurvature(1, 0), kPathCornerCurvature);
    EXPECT_FLOAT_EQ(curve->GetCurvature(2, 0), kPathCornerCurvature);
}

TEST(PathBuilder, CurveRunsAddTheirPoints)
{
    const uint8_t cubic[3] = { kPathTagCubic, kPathTagCubic, kPathTagOn };
    const uint8_t quad[2] = { 0, kPathTagOn };
    const QV_Vector2 c[3] = { { 0, kUnit }, { kUnit, kUnit }, { kUnit, 0 } };
    // A run adds steps + 1 points, so zero steps leave just the end point. The last case passes
    // two of the three cubic points, a run cut off before its end point, and still has to add two.
    struct Case {
        const uint8_t* tags;
        int32_t count;
        int32_t steps;
        int32_t points; // after the start point
    } cases[] = {
        { cubic, 3, 2, 3 },
        { cubic, 3, 0, 1 },
        { quad, 2, 1, 2 },
        { cubic, 2, 1, 2 },
    };
    for (const Case& k : cases) {
        Built t;
        t.b.MoveTo(0, 0);
        t.b.CurveTo(c, k.count, k.tags, k.steps);
        t.b.EndPath();
        EXPECT_EQ(t.mesh.GetNumPoints(), 1 + k.points) << k.count << " " << k.steps;
    }
    // A quadratic run of one control point puts its middle vertex on the curve's midpoint.
    Built t;
    t.b.MoveTo(0, 0);
    // At the middle the weights are 1/4, 1/2 and 1/4: x = 0.5 * 1 + 0.25 * 2 = 1 and y = 0.5 * 1 =
    // 0.5.
    const QV_Vector2 q[2] = { { kUnit, kUnit }, { 2 * kUnit, 0 } };
    t.b.CurveTo(q, 2, quad, 1);
    EXPECT_FLOAT_EQ(t.mesh.GetPoint(1)->fPos.x, 1.0f);
    EXPECT_FLOAT_EQ(t.mesh.GetPoint(1)->fPos.y, 0.5f);
}

TEST(PathBuilder, DrawingBeforeAnyMoveStartsAtThePen)
{
    const uint8_t cubic[3] = { kPathTagCubic, kPathTagCubic, kPathTagOn };
    const QV_Vector2 c[3] = { { 0, kUnit }, { kUnit, kUnit }, { kUnit, 0 } };
    M_Mesh mesh;
    PathBuilder b;
    b.Init(0, &mesh);
    // Without a MoveTo the path begins where the pen stands after Init, at (0, 0), and that
    // position becomes point 0.
    b.LineTo(kUnit, 0);
    b.LineTo(kUnit, kUnit);
    EXPECT_EQ(b.ClosePath(), 0);
    EXPECT_TRUE(mesh.GetCurve(0)->fClosed);
    EXPECT_FLOAT_EQ(mesh.GetPoint(0)->fPos.x, 0.0f);
    // Closing ended the first curve, so this run starts another one without a move, and EndPath
    // returns index 1.
    b.CurveTo(c, 3, cubic, 4);
    EXPECT_EQ(b.EndPath(), 1);
    // With no path open, both calls must leave the mesh's links between points and curves intact.
    b.ClosePath();
    b.EndPath();
    EXPECT_TRUE(mesh.LinksAreConsistent());
}
