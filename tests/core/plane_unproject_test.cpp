#include "plane_unproject.h"

#include <gtest/gtest.h>

namespace {

// A camera looking at a plane turned away from it, as a tilted layer is drawn.
QV_Matrix Camera()
{
    QV_Matrix m;
    m.Perspective(1.0471976f, 0.1f, 10000, 1);
    m.Translate(0.2f, -0.1f, -1.7321f);
    m.Rotate(Y_AXIS, 0.9f);
    m.Rotate(X_AXIS, -0.4f);
    m.Scale(1.3f, 0.8f, 1);
    return m;
}

TEST(PlaneUnproject, GivesBackThePlanePointThatTransformDraws)
{
    const QV_Matrix m = Camera();
    for (const QV_Vector2 point : { QV_Vector2 { 0, 0 }, QV_Vector2 { 0.37f, -0.21f }, QV_Vector2 { -0.6f, 0.45f } }) {
        QV_Vector2 v = point;
        m.Transform(v);
        ASSERT_TRUE(QV_UnprojectPlane(m, v));
        EXPECT_NEAR(v.x, point.x, 1e-5f);
        EXPECT_NEAR(v.y, point.y, 1e-5f);
    }
}

TEST(PlaneUnproject, APlaneSeenEdgeOnLeavesThePoint)
{
    // Flattened along x before the camera: the plane is drawn as a line.
    QV_Matrix m = Camera();
    m.Scale(0, 1, 1);
    QV_Vector2 v { 0.3f, 0.2f };
    EXPECT_FALSE(QV_UnprojectPlane(m, v));
    EXPECT_EQ(v.x, 0.3f);
    EXPECT_EQ(v.y, 0.2f);
}

} // namespace
