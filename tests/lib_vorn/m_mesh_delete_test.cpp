/*
 * Builds small meshes by hand, deletes or cleans up parts of them, and checks what is left.
 * Points, curves, shapes and groups refer to one another by index, so a deletion has to close the
 * gap in its own array and renumber the references held elsewhere. Points also list the curves
 * they lie on, a two-way link that several tests verify with LinksAreConsistent after the change.
 * Expected indices are therefore those after renumbering, and depend on the order in which the
 * curves and shapes were added.
 */
#include <gtest/gtest.h>

#include "mesh_test_support.h"
#include "style_panel_refs.h"

namespace {

using Edges = std::vector<std::pair<int32_t, int32_t>>;

// The first curve owns points 0 to 2 and the second points 3 and 4. Deleting point 1 shifts the
// later ones down, so the old point 2, at x = 2, becomes point 1, and the second curve reads 2, 3.
TEST(MMeshDelete, MiddlePointOfThreeJoinsTheOuterPoints)
{
    M_Mesh mesh;
    const int32_t c = AddCurve(mesh, { { 0, 0 }, { 1, 0 }, { 2, 0 } });
    AddCurve(mesh, { { 5, 5 }, { 6, 5 } });
    const int32_t first = AddShape(mesh, { { c, 0 } }, false, true);
    AddShape(mesh, { { c, 1 } }, false, true);
    mesh.DeletePoint(1);
    ASSERT_EQ(mesh.fNumCurves, 2);
    EXPECT_EQ(CurvePoints(mesh, c), (std::vector<int32_t> { 0, 1 }));
    EXPECT_FLOAT_EQ(mesh.fPoints[1]->fPos.x, 2);
    // The edge on the first segment now spans the gap; the one on the second is gone with it.
    ASSERT_EQ(mesh.fNumShapes, 1);
    EXPECT_EQ(ShapeEdges(mesh, first), (Edges { { c, 0 } }));
    EXPECT_EQ(CurvePoints(mesh, 1), (std::vector<int32_t> { 2, 3 }));
    EXPECT_TRUE(mesh.LinksAreConsistent());
    EXPECT_TRUE(SlotsAreTidy(mesh));
}

// Deleting a point shared by two curves is a different case from deleting one in the middle of a
// single curve: fillable shapes touching it are removed whole, even where they have another edge
// elsewhere.
TEST(MMeshDelete, JunctionTakesTheFillableShapesThatMeetThere)
{
    M_Mesh mesh;
    const int32_t a = AddCurve(mesh, { { 0, 0 }, { 1, 0 }, { 2, 0 } });
    const int32_t b = AddCurve(mesh, { { 1, 1 }, { 1, 2 }, { 2, 2 } });
    // Point 1 (the middle of a) also starts b.
    mesh.WeldPoints(3, 1, 0);
    ASSERT_EQ(mesh.fPoints[1]->fNumCurves, 2);
    AddShape(mesh, { { a, 0 }, { a, 1 } }, true, false, "on a");
    AddShape(mesh, { { b, 0 }, { b, 1 } }, true, false, "on b");
    AddShape(mesh, { { b, 1 } }, false, true, "far end of b");
    AddShape(mesh, { { a, 0 }, { a, 1 } }, false, true, "not fillable");
    // Index 3 is the shape added last. It has the same two edges as "on a", so this flag is what
    // the test relies on to keep it.
    mesh.fShapes[3]->fFillAllowed = false;

    mesh.DeletePoint(1);
    // The fillable shapes with an edge at the junction go; a shape whose edges keep away from
    // it, or that may not be filled, stays.
    ASSERT_EQ(mesh.fNumShapes, 2);
    EXPECT_STREQ(mesh.fShapes[0]->fName.CString(), "far end of b");
    EXPECT_STREQ(mesh.fShapes[1]->fName.CString(), "not fillable");
    EXPECT_TRUE(mesh.LinksAreConsistent());
}

TEST(MMeshDelete, CleanupRemovesDegenerates)
{
    M_Mesh mesh;
    const int32_t c = AddCurve(mesh, { { 0, 0 }, { 1, 0 }, { 1, 1 } });
    // With the flag off, the first RemoveDegenerates call below leaves the three shapes and both
    // curves in place, degenerate or not.
    mesh.fCleanup = false;
    AddShape(mesh, { { c, 0 } }, true, false, "filled one edge");
    AddShape(mesh, { { c, 0 } }, false, true, "outline one edge");
    AddShape(mesh, {}, false, true, "no edge");
    AddCurve(mesh, { { 7, 7 }, { 8, 8 } });
    // A one-point curve: the second point leaves it.
    M_Curve* shortCurve = mesh.fCurves[1];
    // Membership is stored on both sides, so point 4 drops its curve and the curve drops its
    // second point. Undoing just one side would leave the links inconsistent.
    mesh.fPoints[4]->DeleteCurve(0);
    shortCurve->DeletePoint(1);
    mesh.SelectNone();
    mesh.fPoints[0]->fSelected = true;
    mesh.AddGroup("Good");
    mesh.fPoints[0]->fSelected = false;
    mesh.fPoints[3]->fSelected = true;
    mesh.AddGroup("Short curve");
    // The mesh has five points, so 99 names none of them. The group then holds point 3, which goes
    // with its short curve, and an index that never existed, so nothing valid remains in it.
    mesh.fGroups[1]->AddPoint(99);

    mesh.RemoveDegenerates();
    EXPECT_EQ(mesh.fNumShapes, 3);
    EXPECT_EQ(mesh.fNumCurves, 2);

    mesh.fCleanup = true;
    mesh.RemoveDegenerates();
    ASSERT_EQ(mesh.fNumShapes, 1);
    // One edge is enough for an outline but not for a filled shape, so of the two shapes on the
    // same edge just this one survives.
    EXPECT_STREQ(mesh.fShapes[0]->fName.CString(), "outline one edge");
    EXPECT_EQ(mesh.fNumCurves, 1);
    // Points 3 and 4 are left without a curve and go, taking the count from five to three.
    EXPECT_EQ(mesh.fNumPoints, 3);
    ASSERT_EQ(mesh.fNumGroups, 1);
    EXPECT_STREQ(mesh.fGroups[0]->GroupName(), "Good");
    EXPECT_TRUE(mesh.LinksAreConsistent());
    EXPECT_TRUE(SlotsAreTidy(mesh));
}

// Curves b and c start as 1 and 2. The first shape uses both and is removed whole with b; the
// second lies on c alone and survives, its edges changing from curve 2 to curve 1.
TEST(MMeshDelete, DeleteCurveRenumbersTheCurvesAfterIt)
{
    M_Mesh mesh;
    AddCurve(mesh, { { 0, 0 }, { 1, 0 } });
    const int32_t b = AddCurve(mesh, { { 0, 1 }, { 1, 1 } });
    const int32_t c = AddCurve(mesh, { { 0, 2 }, { 1, 2 }, { 2, 2 } });
    AddShape(mesh, { { b, 0 }, { c, 0 } });
    AddShape(mesh, { { c, 0 }, { c, 1 } });
    mesh.DeleteCurve(b);
    EXPECT_EQ(mesh.fNumCurves, 2);
    ASSERT_EQ(mesh.fNumShapes, 1);
    EXPECT_EQ(ShapeEdges(mesh, 0), (Edges { { 1, 0 }, { 1, 1 } }));
    // Point 4 is the first point of c, and its own curve list must follow the renumbering too.
    EXPECT_EQ(mesh.fPoints[4]->fCurveIDs[0], 1);
    // The curve's points stay on no curve until the next clean-up.
    EXPECT_EQ(mesh.fNumPoints, 7);
    EXPECT_EQ(mesh.fPoints[2]->fNumCurves, 0);
    mesh.RemoveDegenerates();
    EXPECT_EQ(mesh.fNumPoints, 5);
    EXPECT_TRUE(mesh.LinksAreConsistent());
}

// gNewShapeProperties is a global pointer to a shape inside a mesh, so it must be cleared when
// that shape is freed, whether by DeleteShape or by Empty. Deleting a different shape must leave
// it on the same shape, which here moves from slot 1 to slot 0.
TEST(MMeshDelete, DeletedShapeClearsTheStylePanelReference)
{
    M_Mesh mesh;
    const int32_t c = AddCurve(mesh, { { 0, 0 }, { 1, 0 }, { 1, 1 } });
    AddShape(mesh, { { c, 0 }, { c, 1 } });
    AddShape(mesh, { { c, 0 }, { c, 1 } });
    gNewShapeProperties = mesh.fShapes[1];
    mesh.DeleteShape(0);
    EXPECT_EQ(gNewShapeProperties, mesh.fShapes[0]);
    mesh.DeleteShape(0);
    EXPECT_EQ(gNewShapeProperties, nullptr);
    AddShape(mesh, { { c, 0 }, { c, 1 } });
    gNewShapeProperties = mesh.fShapes[0];
    mesh.Empty();
    EXPECT_EQ(gNewShapeProperties, nullptr);
    EXPECT_EQ(mesh.fNumPoints, 0);
}

TEST(MMeshDelete, IndexErrorsPrintAndChangeNothing)
{
    M_Mesh mesh;
    AddCurve(mesh, { { 0, 0 }, { 1, 0 } });
    // Capture starts after the mesh is built, and the expected lines follow the order of the calls
    // below. The indices tried include one just past the end and a negative one.
    ConsoleCapture console;
    mesh.DeletePoint(2);
    mesh.DeleteCurve(-1);
    mesh.DeleteShape(0);
    mesh.DeleteGroup(0);
    mesh.SelectGroup(3);
    EXPECT_EQ(mesh.GetPoint(2), nullptr);
    EXPECT_EQ(mesh.GetCurve(1), nullptr);
    EXPECT_EQ(mesh.GetShape(0), nullptr);
    EXPECT_EQ(mesh.GetGroup(0), nullptr);
    EXPECT_EQ(console.lines,
        (std::vector<std::string> { "M_Mesh:DeletePoint - out of range", "M_Mesh:DeleteCurve - out of range",
            "M_Mesh:DeleteShape - out of range", "M_Mesh:DeleteGroup - out of range",
            "M_Mesh:SelectGroup - out of range", "M_Mesh:Point - out of range", "M_Mesh:Curve - out of range",
            "M_Mesh:Shape - out of range", "M_Mesh:Group - out of range" }));
    EXPECT_EQ(mesh.fNumPoints, 2);
    EXPECT_EQ(mesh.GetPointID(nullptr), -1);
    EXPECT_EQ(mesh.GetCurveID(mesh.fCurves[0]), 0);
}

TEST(MMeshDelete, GroupsByNameAndQuotes)
{
    M_Mesh mesh;
    AddCurve(mesh, { { 0, 0 }, { 1, 0 }, { 2, 0 } });
    mesh.SelectNone();
    // A group is made from the selected points, so with nothing selected no group is added.
    mesh.AddGroup("Nobody");
    EXPECT_EQ(mesh.fNumGroups, 0);
    mesh.fPoints[2]->fSelected = true;
    mesh.fPoints[0]->fSelected = true;
    mesh.AddGroup("\"Ends\"");
    ASSERT_EQ(mesh.fNumGroups, 1);
    // The name is kept whole, its quotes too.
    EXPECT_STREQ(mesh.fGroups[0]->GroupName(), "\"Ends\"");
    EXPECT_EQ(mesh.fGroups[0]->GetNumPoints(), 2);
    // Point 2 was selected before point 0, yet it comes second: members are in index order, not in
    // the order of selection.
    EXPECT_EQ(mesh.fGroups[0]->GetPoint(1), mesh.fPoints[2]);

    mesh.SelectNone();
    mesh.SelectGroup("Ends");
    EXPECT_FALSE(mesh.fPoints[0]->fSelected);
    mesh.SelectGroup("\"Ends\"");
    EXPECT_TRUE(mesh.fPoints[0]->fSelected);
    EXPECT_FALSE(mesh.fPoints[1]->fSelected);

    // A group of the same name is replaced in its place.
    mesh.AddGroup("Other");
    mesh.SelectAll();
    mesh.AddGroup("\"Ends\"");
    ASSERT_EQ(mesh.fNumGroups, 2);
    EXPECT_EQ(mesh.fGroups[0]->GetNumPoints(), 3);
    mesh.DeleteGroup("\"Ends\"");
    ASSERT_EQ(mesh.fNumGroups, 1);
    EXPECT_STREQ(mesh.fGroups[0]->GroupName(), "Other");

    ConsoleCapture console;
    EXPECT_EQ(mesh.fGroups[0]->GetPoint(5), nullptr);
    // The group accepts an index the mesh lacks and stores it at position 2. Reading it back
    // passes the group's own range check and fails in the mesh, whereas position 5 fails in the
    // group, hence the two different messages.
    mesh.fGroups[0]->AddPoint(40);
    EXPECT_EQ(mesh.fGroups[0]->GetPoint(2), nullptr);
    EXPECT_EQ(console.lines,
        (std::vector<std::string> { "M_PointGroup:Point - out of range", "M_Mesh:Point - out of range" }));
}

TEST(MMeshDelete, DeletedPointLeavesTheGroups)
{
    M_Mesh mesh;
    AddCurve(mesh, { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 } });
    mesh.SelectAll();
    mesh.AddGroup("All");
    mesh.DeletePoint(1);
    // The group held 0, 1, 2, 3. Entry 1 is dropped, and 2 and 3 become 1 and 2.
    EXPECT_EQ(std::vector<int32_t>(mesh.fGroups[0]->fPointIndices, mesh.fGroups[0]->fPointIndices + 3),
        (std::vector<int32_t> { 0, 1, 2 }));
}

TEST(MMeshDelete, DanglingPointsFollowOpenStrandsToTheJunction)
{
    M_Mesh mesh;
    const int32_t loop = AddCurve(mesh, { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } }, true);
    const int32_t tail = AddCurve(mesh, { { 1, 1 }, { 2, 2 }, { 3, 3 } });
    // The tail starts at the loop's point 2.
    mesh.WeldPoints(4, 2, 0);
    ASSERT_TRUE(mesh.LinksAreConsistent());
    mesh.SelectAll();
    mesh.MarkDanglingPoints(false);
    for (int32_t id : CurvePoints(mesh, loop))
        EXPECT_FALSE(mesh.fPoints[id]->fDangling) << id;
    // The ids are read back from the curve because the weld replaced the tail's first point.
    // strand[0] is now the junction shared with the loop, which is not dangling, while the two
    // points beyond it are.
    const std::vector<int32_t> strand = CurvePoints(mesh, tail);
    EXPECT_FALSE(mesh.fPoints[strand[0]]->fDangling);
    EXPECT_TRUE(mesh.fPoints[strand[1]]->fDangling);
    EXPECT_TRUE(mesh.fPoints[strand[2]]->fDangling);

    // From unselected points, the walks cover the loop up to the junction.
    mesh.fPoints[0]->fSelected = false;
    mesh.MarkDanglingPoints(true);
    for (int32_t id : CurvePoints(mesh, loop))
        EXPECT_EQ(mesh.fPoints[id]->fDangling, id != 2) << id;
}

} // namespace
