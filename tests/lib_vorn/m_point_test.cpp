/*
 * Checks the points of a mesh: their keys over time, the curves that run through them and their
 * text record. A point lists its memberships in two arrays kept in step, fCurveIDs for the curve
 * and fCurvePositions for the place in that curve. Curve lookup, end point checks, curvature and
 * deletion all work from this list. Some tests add a membership to the point alone, without
 * telling the curve, to reach one case directly. On reading, an offset is added to the curve
 * numbers so that a point can join a mesh that already has curves.
 */
#include <gtest/gtest.h>

#include "mesh_test_support.h"

namespace {

TEST(MPoint, NewPointHoldsOneKeyInEachChannel)
{
    for (int32_t frame : { 0, 12 }) {
        M_Point point(frame);
        EXPECT_EQ(point.fAnimPos.CountKeys(), 1);
        EXPECT_EQ(point.fAnimPos.GetKeyWhen(0), frame);
        EXPECT_EQ(point.fWidth.CountKeys(), 1);
        EXPECT_EQ(point.fWidth.GetKeyWhen(0), frame);
        // The width starts at -1, a value that scaling of line widths leaves as it is, unlike a
        // real width.
        EXPECT_FLOAT_EQ(point.fWidth.GetValue(frame), -1);
        EXPECT_EQ(point.fParent, -2);
        EXPECT_FALSE(point.fSelected);
        EXPECT_EQ(point.fNumCurves, 0);
    }
}

TEST(MPoint, CurveIndexWraps)
{
    M_Mesh mesh;
    AddCurve(mesh, { { 0, 0 }, { 1, 0 } });
    AddCurve(mesh, { { 1, 0 }, { 1, 1 } });
    // Point 1 ends the first curve and is given a second membership.
    mesh.fPoints[1]->AddCurveRef(mesh.fCurves[1], 0);
    M_Point* point = mesh.fPoints[1];
    ASSERT_EQ(point->fNumCurves, 2);
    int32_t position = -5;
    // The index wraps over the two memberships in both directions: -1 and 5 give the second one, 4
    // gives the first.
    EXPECT_EQ(point->GetCurve(-1, &position), mesh.fCurves[1]);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(point->GetCurve(5, &position), mesh.fCurves[1]);
    EXPECT_EQ(point->GetCurve(4, &position), mesh.fCurves[0]);
    EXPECT_EQ(position, 1);
    // An extreme index from a script answers at once.
    EXPECT_EQ(point->GetCurve(INT32_MIN, &position), mesh.fCurves[0]);

    // With no membership there is nothing to wrap over. The call returns null, logs a line and
    // leaves the position as the caller set it.
    M_Point lone(0);
    ConsoleCapture console;
    position = 7;
    EXPECT_EQ(lone.GetCurve(0, &position), nullptr);
    EXPECT_EQ(position, 7);
    EXPECT_EQ(console.lines, std::vector<std::string> { "M_Point:Curve - out of range" });
}

TEST(MPoint, EndpointsAndTheirEdges)
{
    M_Mesh mesh;
    const int32_t open = AddCurve(mesh, { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 } });
    const int32_t closed = AddCurve(mesh, { { 0, 5 }, { 1, 5 }, { 1, 6 } }, true);
    const std::vector<int32_t> onOpen = CurvePoints(mesh, open);
    int32_t curve, segment;

    // The last of four points has position 3, but an open curve has only segments 0 to 2. Its edge
    // is therefore the one before it, while the first point takes the one after it.
    mesh.fPoints[onOpen[3]]->GetEndpointEdge(curve, segment);
    EXPECT_EQ(curve, open);
    EXPECT_EQ(segment, 2);
    mesh.fPoints[onOpen[0]]->GetEndpointEdge(curve, segment);
    EXPECT_EQ(segment, 0);
    // A point inside the curve is no end point, and both results are set to -1 instead of keeping
    // the values of the call before.
    mesh.fPoints[onOpen[1]]->GetEndpointEdge(curve, segment);
    EXPECT_EQ(curve, -1);
    EXPECT_EQ(segment, -1);

    // A closed curve has no ends, so even its first point does not count as one.
    EXPECT_FALSE(mesh.fPoints[CurvePoints(mesh, closed)[0]]->IsEndpoint());
    M_Point lone(0);
    EXPECT_FALSE(lone.IsEndpoint());
    // The first point of one open curve and the last of another is no end point.
    mesh.fPoints[onOpen[0]]->AddCurveRef(mesh.fCurves[open], 3);
    // Both memberships sit at an end of a curve, at positions 0 and 3, yet having two of them is
    // enough to rule the point out.
    EXPECT_FALSE(mesh.fPoints[onOpen[0]]->IsEndpoint());
}

TEST(MPoint, SetPosMovesThePointOnlyAtTheCurrentFrame)
{
    M_Point point(0);
    point.SetPos(QV_Vector2 { 1, 2 }, 0);
    EXPECT_FLOAT_EQ(point.fPos.x, 1);
    // The point stands at frame 0, so a position for frame 10 only adds a key. fPos keeps the
    // value of the current frame.
    point.SetPos(QV_Vector2 { 5, 5 }, 10);
    EXPECT_FLOAT_EQ(point.fPos.x, 1);
    EXPECT_EQ(point.fAnimPos.CountKeys(), 2);
    EXPECT_FLOAT_EQ(point.fAnimPos.GetValue(10).y, 5);
}

TEST(MPoint, SetCurvatureKeysEveryCurveThroughThePoint)
{
    M_Mesh mesh;
    AddCurve(mesh, { { 0, 0 }, { 1, 0 } });
    AddCurve(mesh, { { 5, 0 }, { 6, 0 }, { 7, 0 } });
    // Point 1 is at position 1 in the first curve and is appended at position 3 in the second.
    // SetCurvature has to use the right position for each curve.
    mesh.fCurves[1]->AddPoint(mesh.fPoints[1], 3, 0);
    mesh.fPoints[1]->SetCurvature(0.9f, 4);
    EXPECT_FLOAT_EQ(mesh.fCurves[0]->GetCurvature(1, 4), 0.9f);
    EXPECT_FLOAT_EQ(mesh.fCurves[1]->GetCurvature(3, 4), 0.9f);
    // The neighbour at position 2 keeps 0.3, the curvature it had without being set.
    EXPECT_FLOAT_EQ(mesh.fCurves[1]->GetCurvature(2, 4), 0.3f);
}

TEST(MPoint, DeleteCurveRemovesOneMembership)
{
    M_Point point(0);
    M_Curve a, b;
    point.AddCurveRef(&a, 3);
    point.AddCurveRef(&b, 4);
    // The argument is a place in the membership list, not a curve number. Removing place 0 moves
    // the second membership down to it.
    point.DeleteCurve(0);
    ASSERT_EQ(point.fNumCurves, 1);
    EXPECT_EQ(point.fCurvePositions[0], 4);
    ConsoleCapture console;
    // One membership is left, so place 1 is just past the end. The call changes nothing and logs a
    // line.
    point.DeleteCurve(1);
    EXPECT_EQ(point.fNumCurves, 1);
    EXPECT_EQ(console.lines, std::vector<std::string> { "M_Point:DeleteCurve - out of range" });
}

// A point holds its first memberships in itself and moves to arrays of their own past them: the
// memberships stay in order across the move, either way, whether added, removed or read.
TEST(MPoint, MembershipsOutgrowThePointAndComeBack)
{
    auto memberships = [](const M_Point& point) {
        std::vector<std::pair<int32_t, int32_t>> list;
        for (int32_t j = 0; j < point.fNumCurves; j++)
            list.emplace_back(point.fCurveIDs[j], point.fCurvePositions[j]);
        return list;
    };
    M_Point point(0);
    M_Curve curves[5];
    for (int32_t i = 0; i < 5; i++)
        point.AddCurveRef(&curves[i], 10 + i);
    // These curves belong to no mesh and so give the point no useful number. The test writes its
    // own numbers to tell the entries apart.
    for (int32_t j = 0; j < 5; j++)
        point.fCurveIDs[j] = j;
    EXPECT_EQ(memberships(point),
        (std::vector<std::pair<int32_t, int32_t>> { { 0, 10 }, { 1, 11 }, { 2, 12 }, { 3, 13 }, { 4, 14 } }));
    // Removing the front entry four times leaves only the last one, (4, 14), and shows that the
    // others move down in order.
    for (int32_t i = 0; i < 4; i++)
        point.DeleteCurve(0);
    // New memberships go to the end of the list. Their number is -1 because the curves are in no
    // mesh.
    point.AddCurveRef(&curves[0], 20);
    point.AddCurveRef(&curves[1], 21);
    EXPECT_EQ(
        memberships(point), (std::vector<std::pair<int32_t, int32_t>> { { 4, 14 }, { -1, 20 }, { -1, 21 } }));

    // Records of several sizes, each read over what the one before left.
    M_Point copy(0);
    // The counts go down and up again, so the same point has to shrink, become empty and grow
    // without keeping entries of an earlier record.
    for (int32_t count : { 4, 1, 0, 3, 2, 5 }) {
        M_Point source(0);
        std::vector<M_Curve> sourceCurves(static_cast<size_t>(count));
        for (int32_t j = 0; j < count; j++) {
            // Numbers fall from 7 while positions rise in steps of two, so a swapped or shifted
            // pair would show up in the comparison.
            source.AddCurveRef(&sourceCurves[size_t(j)], 2 * j);
            source.fCurveIDs[j] = 7 - j;
        }
        QV_MemStream out;
        out.Open(0);
        source.WriteRecord(&out);
        QV_MemStream in;
        FillStream(in, StreamText(out));
        in.fVersion = 19;
        ASSERT_TRUE(copy.ReadRecord(&in, 0)) << count;
        EXPECT_EQ(memberships(copy), memberships(source)) << count;
    }
}

TEST(MPoint, RecordAndItsVersions)
{
    M_Point point(0);
    point.SetPos(QV_Vector2 { 0.5f, -1 }, 0);
    point.fWidth.SetValue(0, 0.02f);
    point.fParent = 3;
    point.fSelected = true;
    M_Curve curve;
    point.AddCurveRef(&curve, 2);
    point.fCurveIDs[0] = 1;
    QV_MemStream out;
    out.Open(0);
    point.WriteRecord(&out);
    const std::string text = StreamText(out);
    // Behind the two channels come the parent, the selected flag, the number of memberships and
    // then one pair of curve and position.
    EXPECT_NE(text.find("3\ntrue\n1\n\t1 2 \n"), std::string::npos) << text;

    M_Point copy(0);
    QV_MemStream in;
    FillStream(in, text);
    in.fVersion = 19;
    // The offset of 4 turns curve 1 into 5. The position 2 and the parent 3 are not shifted.
    ASSERT_TRUE(copy.ReadRecord(&in, 4));
    EXPECT_FLOAT_EQ(copy.fPos.x, 0.5f);
    EXPECT_FLOAT_EQ(copy.fWidth.GetValue(0), 0.02f);
    EXPECT_EQ(copy.fParent, 3);
    EXPECT_TRUE(copy.fSelected);
    ASSERT_EQ(copy.fNumCurves, 1);
    EXPECT_EQ(copy.fCurveIDs[0], 5);
    EXPECT_EQ(copy.fCurvePositions[0], 2);

    // Before version 13 the width is a bare number after the position.
    M_Point old(0);
    QV_MemStream v12;
    // Behind the width of 0.05 come the parent -1, the selected flag and a count of no
    // memberships. The bare width becomes a single key at frame 0.
    FillStream(v12, "[ keys 1 0 1 0 0 1 2 ] 0.05 -1 false 0\n");
    v12.fVersion = 12;
    ASSERT_TRUE(old.ReadRecord(&v12, 0));
    EXPECT_EQ(old.fWidth.CountKeys(), 1);
    EXPECT_FLOAT_EQ(old.fWidth.GetValue(0), 0.05f);
    EXPECT_FLOAT_EQ(old.fPos.y, 2);
}

TEST(MPoint, RecordRefusesBadMembershipCounts)
{
    // The cases are a negative count, a count far beyond the data, a list that ends one number
    // short, and a curve number at the top of the 32-bit range.
    const char* cases[] = {
        "[ ] [ ] -2 false -1\n",
        "[ ] [ ] -2 false 100000000\n0 0\n",
        "[ ] [ ] -2 false 2\n0 0 1\n",
        "[ ] [ ] -2 false 1\n2147483647 0\n",
    };
    for (const char* text : cases) {
        M_Point point(0);
        QV_MemStream stream;
        FillStream(stream, text);
        stream.fVersion = 19;
        // The offset of 1 matters for the last case: 2147483647 + 1 does not fit into 32 bits, so
        // the record has to be refused.
        EXPECT_FALSE(point.ReadRecord(&stream, 1)) << text;
    }
}

} // namespace
