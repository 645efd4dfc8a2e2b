/*
 * Feeds hand-written mesh records to the reader and checks what it refuses, what it drops and what
 * it accepts. Records are put together from text pieces and read into a mesh that is often not
 * empty, since indices in a record count from its own start and are shifted past the objects
 * already there. A refused record must leave the mesh exactly as it was, while an accepted one
 * must give links that agree in both directions. The last test checks the link and cleanup passes
 * on a mesh of thousands of objects.
 */
#include <gtest/gtest.h>

#include "mesh_test_support.h"

namespace {

// The part of a shape record that follows its edges, shared so that a test only spells out the
// name, the flags and the edges it cares about.
const std::string kShapeTail
    = "\"\" true [ ] true 0.01 true [ ] \"\" false 6.28 0.25 true true -1 -1 -1 \"\" \"\"\n";

// A two-point curve whose points name it back.
std::string Linked()
{
    // Each membership is a curve and a position on it, so point 0 says (0, 0), point 1 says (0,
    // 1), and the curve lists 0, 1 to match. The enclosing brackets are left to the caller, which
    // lets other sections be placed before or after.
    return "points 2\n" + PointRecordText(0, 0, { { 0, 0 } }) + PointRecordText(1, 0, { { 0, 1 } })
        + "curves 1\n" + CurveRecordText({ 0, 1 });
}

// The description is printed when a check fails, as the loop over the records would otherwise not
// show which one it was.
struct Malformed {
    const char* what;
    std::string text;
};

std::vector<Malformed> MalformedRecords()
{
    // The cases go from counts that are negative or larger than the data, through links that only
    // one side knows of, to text that ends early or is too long. The overflow case relies on the
    // target mesh already holding a curve: 2147483647 is a valid int32_t by itself but not once 1
    // is added.
    return {
        { "negative point count", "[ points -1 ]" },
        { "negative curve count", "[ curves -2 ]" },
        { "negative shape count", "[ shapes -1 ]" },
        { "negative group count", "[ groups -5 ]" },
        { "count beyond the data", "[ points 2000000000 ]" },
        { "negative membership count", "[ points 1\n[ ] [ ] -2 false -1\n]" },
        { "negative position count", "[ curves 1\n-3 false\n]" },
        { "negative edge count",
            "[ shapes 1\n\"\" false false true false true [ ] [ ] [ ] -1\n" + kShapeTail + "]" },
        { "negative group index count", "[ groups 1\n\"G\" -1\n]" },
        { "curve entry past the points",
            "[ points 1\n" + PointRecordText(0, 0, { { 0, 0 } }) + "curves 1\n" + CurveRecordText({ 0, 1 })
                + "]" },
        { "negative curve entry",
            "[ points 1\n" + PointRecordText(0, 0, { { 0, 0 } }) + "curves 1\n" + CurveRecordText({ -1 })
                + "]" },
        { "membership of a missing curve", "[ points 1\n" + PointRecordText(0, 0, { { 4, 0 } }) + "]" },
        { "membership past the curve's end",
            "[ points 2\n" + PointRecordText(0, 0, { { 0, 0 } }) + PointRecordText(1, 0, { { 0, 7 } })
                + "curves 1\n" + CurveRecordText({ 0, 1 }) + "]" },
        { "curve entry without membership",
            "[ points 2\n" + PointRecordText(0, 0, { { 0, 0 } }) + PointRecordText(1, 0, {}) + "curves 1\n"
                + CurveRecordText({ 0, 1 }) + "]" },
        { "memberships swapped",
            "[ points 2\n" + PointRecordText(0, 0, { { 0, 1 } }) + PointRecordText(1, 0, { { 0, 0 } })
                + "curves 1\n" + CurveRecordText({ 0, 1 }) + "]" },
        { "membership twice",
            "[ points 2\n" + PointRecordText(0, 0, { { 0, 0 }, { 0, 0 } })
                + PointRecordText(1, 0, { { 0, 1 } }) + "curves 1\n" + CurveRecordText({ 0, 1 }) + "]" },
        { "index overflowing with the base",
            "[ points 1\n" + PointRecordText(0, 0, { { 2147483647, 0 } }) + "]" },
        { "record cut short", "[ " + Linked().substr(0, Linked().size() - 20) },
        { "shape name too long",
            "[ shapes 1\n\"" + std::string(300, 'x') + "\" false false true false true ]" },
    };
}

TEST(MMeshMalformed, RecordsThatNameMissingOrMismatchedObjectsFail)
{
    for (bool noCleanup : { false, true }) {
        for (const Malformed& m : MalformedRecords()) {
            M_Mesh mesh;
            AddCurve(mesh, { { 0, 0 }, { 1, 0 }, { 2, 0 } });
            AddShape(mesh, { { 0, 0 }, { 0, 1 } });
            // The mesh starts with a curve and a shape so that a failed read has something to
            // damage. Comparing the whole record afterwards also catches a count or link changed
            // halfway through.
            const std::string before = MeshRecord(mesh);
            const MeshRead read = ReadMesh(mesh, m.text, noCleanup);
            EXPECT_FALSE(read.ok) << m.what;
            EXPECT_FALSE(read.error.empty()) << m.what;
            // The mesh is left as it was, every slot past the counts empty.
            EXPECT_TRUE(SlotsAreTidy(mesh)) << m.what;
            EXPECT_EQ(MeshRecord(mesh), before) << m.what;
        }
    }
}

TEST(MMeshMalformed, MismatchEndsInTheReadErrorText)
{
    M_Mesh mesh;
    const MeshRead read = ReadMesh(mesh,
        "[ points 2\n" + PointRecordText(0, 0, { { 0, 1 } }) + PointRecordText(1, 0, { { 0, 0 } })
            + "curves 1\n" + CurveRecordText({ 0, 1 }) + "]",
        true);
    // Only the 19 characters before the line number are compared, so the test does not depend on
    // where in the record the mismatch is noticed.
    EXPECT_EQ(read.error.substr(0, 19), "Read error at line ");
    EXPECT_NE(read.error.find("In code file ..\\..\\..\\lib_vorn\\m_mesh, line "), std::string::npos)
        << read.error;
}

// The mesh already holds three points and one curve, so the record's points 0 and 1 become 3 and 4
// and its curve 0 becomes curve 1.
TEST(MMeshMalformed, LinkedRecordReadsIntoAnyMesh)
{
    for (bool noCleanup : { false, true }) {
        M_Mesh mesh;
        AddCurve(mesh, { { 0, 0 }, { 1, 0 }, { 2, 0 } });
        const MeshRead read = ReadMesh(mesh, "[ " + Linked() + "]", noCleanup);
        ASSERT_TRUE(read.ok) << read.error;
        EXPECT_EQ(CurvePoints(mesh, 1), (std::vector<int32_t> { 3, 4 }));
        EXPECT_TRUE(mesh.LinksAreConsistent());
    }
}

// An edge naming a missing curve does not fail the read, unlike a bad point or curve link; the
// edge is left out. Of the four edges, those on curves 9 and -3 go and the two on curve 0 stay.
TEST(MMeshMalformed, PastedEdgesThatNameNothingAreDropped)
{
    const std::string shapes
        = "shapes 1\n\"Bad edges\" false false false true true [ ] [ ] [ ] 4\n0 0 0\n0 1 0\n"
          "9 0 0\n-3 0 0\n"
        + kShapeTail;
    M_Mesh mesh;
    const MeshRead read = ReadMesh(mesh, "[ " + Linked() + shapes + "]", true);
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(mesh.fNumShapes, 1);
    EXPECT_EQ(ShapeEdges(mesh, 0), (std::vector<std::pair<int32_t, int32_t>> { { 0, 0 }, { 0, 1 } }));
    // The shape can be drawn and edited without reaching outside its curve.
    QV_Vector2 min, max;
    mesh.fShapes[0]->ShapeBounds(min, max);
    EXPECT_FLOAT_EQ(max.x, 1);
    EXPECT_FALSE(mesh.fShapes[0]->AllPointsSelected());
    mesh.DeletePoint(0);
    EXPECT_TRUE(mesh.LinksAreConsistent());
}

// The second points section takes the place of the first instead of adding to it: two points
// remain, not three, and the first is at x 0, not 5.
TEST(MMeshMalformed, RepeatedSectionReplacesTheEarlierOne)
{
    const std::string text = "[ points 1\n" + PointRecordText(5, 5, {}) + Linked() + "]";
    M_Mesh mesh;
    mesh.fCleanup = false;
    const MeshRead read = ReadMesh(mesh, text);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(mesh.fNumPoints, 2);
    EXPECT_FLOAT_EQ(mesh.fPoints[0]->fPos.x, 0);
    EXPECT_TRUE(SlotsAreTidy(mesh));
}

// A shape read with no edges has no room for any, so growth has to cope with a capacity of 0,
// which doubling alone would leave at 0. AddEdge needs the first place, and the point inserted on
// that segment splits it and needs a second.
TEST(MMeshMalformed, ZeroEdgeShapeThenAddEdgeGrowsSafely)
{
    M_Mesh mesh;
    const MeshRead read = ReadMesh(mesh,
        "[ " + Linked() + "shapes 1\n\"Empty\" false false false true true [ ] [ ] [ ] 0\n" + kShapeTail
            + "]",
        true);
    ASSERT_TRUE(read.ok) << read.error;
    M_Shape* shape = mesh.fShapes[0];
    ASSERT_EQ(shape->fCapacity, 0);
    shape->AddEdge(0, 0, 0);
    shape->CurvePointInserted(0, 1);
    EXPECT_EQ(shape->fNumEdges, 2);
    EXPECT_GE(shape->fCapacity, 2);
}

} // namespace

// The checks that share a large mesh's objects out among threads look at the last ones too: a
// broken link there is found, and so is a shape of no edges.
TEST(MMeshMalformed, ALargeMeshIsCheckedToItsLastObject)
{
    M_Mesh mesh;
    mesh.fCleanup = false;
    for (int32_t c = 0; c < 5000; c++) {
        AddCurve(mesh, { { float(c), 0 }, { float(c), 1 }, { float(c), 2 } });
        AddShape(mesh, { { c, 0 }, { c, 1 } }, false, true);
    }
    ASSERT_TRUE(mesh.LinksAreConsistent());
    M_Point* last = mesh.fPoints[mesh.fNumPoints - 1];
    // The last point is at position 2 of its curve. Each break is undone before the next one, so
    // that every failure comes from a single bad link.
    last->fCurvePositions[0] = 1;
    EXPECT_FALSE(mesh.LinksAreConsistent()) << "a membership its curve does not name back";
    last->fCurvePositions[0] = 2;
    M_Curve* lastCurve = mesh.fCurves[mesh.fNumCurves - 1];
    // Indices end at fNumPoints - 1, here 14999, so this is the smallest one that names no point.
    lastCurve->fPointIDs[2] = mesh.fNumPoints;
    EXPECT_FALSE(mesh.LinksAreConsistent()) << "a curve entry that names no point";
    lastCurve->fPointIDs[2] = mesh.fNumPoints - 1;
    EXPECT_TRUE(mesh.LinksAreConsistent());

    // Added last, as shape 5001, so it lies at the very end of the work being shared out. It alone
    // must go: 5000 shapes and all 15000 points remain.
    AddShape(mesh, {}, false, true);
    mesh.fCleanup = true;
    mesh.RemoveDegenerates();
    EXPECT_EQ(mesh.fNumShapes, 5000);
    EXPECT_EQ(mesh.fNumPoints, 15000);
    EXPECT_TRUE(SlotsAreTidy(mesh));
}
