/*
 * Sends meshes through their text record and checks what is written, what reading restores and how
 * bad input is refused. BuildSample sets up a mesh, MeshRecord turns one into text, and ReadMesh
 * loads text into a mesh that may already hold curves, so results can be compared as text or field
 * by field. A record written to a file leaves out things that a record in memory keeps, which is
 * why some tests go through a scratch folder. Reading also tidies the mesh: shape names become
 * unique, and lone points go unless cleanup is off.
 */
#include <gtest/gtest.h>

#include "../core/scratch_folder.h"
#include "mesh_test_support.h"
#include "qv_filestream.h"
#include "style_panel_refs.h"

namespace {

using Edges = std::vector<std::pair<int32_t, int32_t>>;

// Two curves sharing no point, a filled and an outlined shape, a group, keys at a later frame.
void BuildSample(M_Mesh& mesh)
{
    // Curve a takes points 0 to 3 and curve b points 4 to 6. The bare point numbers below rely on
    // this order: 2 lies on a, 5 is the middle of b, and 4 and 6 are its ends.
    const int32_t a = AddCurve(mesh, { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } }, true);
    const int32_t b = AddCurve(mesh, { { 3, 0 }, { 4, 0 }, { 4, 2 } });
    // Each pair is a curve and a segment of it. A closed curve of four points has segments 0 to 3,
    // the last one running from point 3 back to point 0.
    AddShape(mesh, { { a, 0 }, { a, 1 }, { a, 2 }, { a, 3 } }, true, false, "Body");
    AddShape(mesh, { { b, 0 }, { b, 1 } }, false, true, "Line");
    mesh.fCurves[b]->SetCurvature(1, 0.75f, 24);
    mesh.fCurves[a]->SetSegmentOn(2, false);
    mesh.fPoints[2]->SetPos(QV_Vector2 { 1.5f, 1.25f }, 24);
    mesh.fPoints[5]->fWidth.SetValue(0, 0.02f);
    mesh.fPoints[5]->fParent = 1;
    // AddGroup collects the points selected at that moment, so the selection is cleared before
    // points 4 and 6 are picked. The record then lists exactly these two under "Tips".
    mesh.SelectNone();
    mesh.fPoints[4]->fSelected = true;
    mesh.fPoints[6]->fSelected = true;
    mesh.AddGroup("Tips");
    mesh.fShapes[0]->fMyStyle.fFillCol.SetValue(10, rgb_color { 10, 200, 30, 255 });
}

TEST(MMeshRecord, WrittenAndReadBackIsIdentical)
{
    M_Mesh mesh;
    BuildSample(mesh);
    // The second argument indents the record by that many tabs, so the opening bracket stands
    // behind one tab and the section names behind two.
    const std::string text = MeshRecord(mesh, 1);
    EXPECT_EQ(text.substr(0, 18), "\t[\n\t\tpoints 7\n\t\t\t[");
    EXPECT_NE(text.find("\n\t\tcurves 2\n\t\t\t4 true\n"), std::string::npos);
    EXPECT_NE(text.find("\n\t\tgroups 1\n\t\t\t\"Tips\" 2\n\t\t\t\t4 6 \n\t]\n"), std::string::npos) << text;

    M_Mesh copy;
    const MeshRead read = ReadMesh(copy, text);
    ASSERT_TRUE(read.ok) << read.error;
    // Writing the copy again and comparing the texts covers whatever the record holds. Links
    // between points and curves need their own check, as they are rebuilt while reading.
    EXPECT_EQ(MeshRecord(copy, 1), text);
    EXPECT_TRUE(copy.LinksAreConsistent());
    EXPECT_TRUE(SlotsAreTidy(copy));
    EXPECT_FLOAT_EQ(copy.fCurves[1]->GetCurvature(1, 24), 0.75f);
    EXPECT_EQ(copy.fPoints[5]->fParent, 1);
}

TEST(MMeshRecord, ReadingAppendsWithOffsets)
{
    M_Mesh source;
    BuildSample(source);
    const std::string text = MeshRecord(source);

    M_Mesh mesh;
    AddCurve(mesh, { { 0, 0 }, { 1, 0 }, { 2, 0 } });
    AddCurve(mesh, { { 0, 1 }, { 1, 1 }, { 2, 1 } });
    AddCurve(mesh, { { 0, 2 }, { 1, 2 }, { 2, 2 }, { 3, 2 } });
    ASSERT_EQ(mesh.fNumCurves, 3);
    ASSERT_EQ(mesh.fNumPoints, 10);
    const int32_t shapesBefore = mesh.fNumShapes;

    const MeshRead read = ReadMesh(mesh, text, true);
    ASSERT_TRUE(read.ok) << read.error;
    // The ten points and three curves already there come first, so the seven points and two curves
    // of the record end at 17 and 5.
    EXPECT_EQ(mesh.fNumPoints, 17);
    EXPECT_EQ(mesh.fNumCurves, 5);
    // Curve 0 of the record becomes curve 3, and its points 0 to 3 become 10 to 13.
    EXPECT_EQ(CurvePoints(mesh, 3), (std::vector<int32_t> { 10, 11, 12, 13 }));
    EXPECT_EQ(mesh.fPoints[10]->fCurveIDs[0], 3);
    // Only the curve number of an edge is shifted, here from 1 to 1 + 3 = 4. Segments count within
    // their curve and stay 0 and 1.
    EXPECT_EQ(ShapeEdges(mesh, shapesBefore + 1), (Edges { { 4, 0 }, { 4, 1 } }));
    // Group members are point numbers too: 4 in the record becomes 4 + 10 = 14.
    EXPECT_EQ(mesh.fGroups[0]->fPointIndices[0], 14);
    EXPECT_TRUE(mesh.LinksAreConsistent());
    EXPECT_TRUE(SlotsAreTidy(mesh));
}

TEST(MMeshRecord, SectionsInAnyOrderAndComments)
{
    const std::string points
        = "points 2\n" + PointRecordText(0, 0, { { 0, 0 } }) + PointRecordText(1, 0, { { 0, 1 } });
    const std::string curves = "curves 1\n" + CurveRecordText({ 0, 1 });
    const std::string groups = "groups 1\n\"Both\" 2\n0 1\n";
    // The single edge reads as curve 0, segment 0, flags 0.
    const std::string shapes
        = "shapes 1\n\"S\" false false false true true [ ] [ ] [ ] 1\n0 0 0\n\"\" true [ ] "
          "true 0.01 true [ ] \"\" false 6.28 0.25 true true -1 -1 -1 \"\" \"\"\n";

    M_Mesh ordered;
    ASSERT_TRUE(ReadMesh(ordered, "[\n" + points + curves + shapes + groups + "]\n").ok);
    M_Mesh reversed;
    // Here the group names points 0 and 1, and the shape names curve 0, before any of them has
    // been read. The reader has to accept such forward references and still end with the same
    // mesh.
    const MeshRead read = ReadMesh(
        reversed, "[ # a comment line\n" + groups + shapes + "# another\n" + curves + points + "]\n");
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(MeshRecord(reversed), MeshRecord(ordered));
    EXPECT_EQ(reversed.fNumShapes, 1);
    EXPECT_EQ(reversed.fNumGroups, 1);
}

TEST(MMeshRecord, FileDropsShapesThatDrawNothingMemoryKeepsThem)
{
    M_Mesh mesh;
    BuildSample(mesh);
    // Shape 1 now has neither fill nor outline, so it draws nothing. Shape 0 is hidden but still
    // has its fill, which is enough to keep it in the file.
    mesh.fShapes[1]->fHasOutline = false;
    mesh.fShapes[0]->fHidden = true;
    // The global points at the very shape the file will leave out, so the check after writing
    // shows that the pointer is not moved or cleared.
    gNewShapeProperties = mesh.fShapes[1];

    const std::string memory = MeshRecord(mesh);
    EXPECT_NE(memory.find("shapes 2"), std::string::npos);
    EXPECT_EQ(mesh.fNumShapes, 2);

    ScratchFolder folder;
    {
        QV_FileStream file;
        ASSERT_EQ(file.Open(folder.File("mesh.txt").c_str(), false), 0);
        mesh.WriteRecord(&file);
        ASSERT_TRUE(file.Commit());
    }
    // The file loses the shape; the mesh being edited keeps it.
    EXPECT_EQ(mesh.fNumShapes, 2);
    EXPECT_EQ(gNewShapeProperties, mesh.fShapes[1]);
    const std::string onDisk = folder.Get("mesh.txt");
    // A file ends its lines with a carriage return and a line feed, while a memory record uses the
    // line feed alone.
    EXPECT_NE(onDisk.find("shapes 1\r\n"), std::string::npos);

    QV_FileStream file;
    ASSERT_EQ(file.Open(folder.File("mesh.txt").c_str(), true), 0);
    // The record text carries no version number, so the caller sets fVersion after opening and
    // before ReadRecord.
    file.fVersion = 19;
    M_Mesh read;
    ASSERT_TRUE(read.ReadRecord(&file, false)) << file.fError.CString();
    EXPECT_EQ(read.fNumShapes, 1);
    // The hidden flag is not stored in a file, so the shape hidden above comes back visible.
    EXPECT_FALSE(read.fShapes[0]->fHidden);

    M_Mesh fromMemory;
    ASSERT_TRUE(ReadMesh(fromMemory, memory).ok);
    EXPECT_EQ(fromMemory.fNumShapes, 2);
    EXPECT_TRUE(fromMemory.fShapes[0]->fHidden);
}

TEST(MMeshRecord, DanglingEdgesAreFlaggedWhenReadFromAFile)
{
    M_Mesh mesh;
    // Three points on an open curve give two segments that close no loop. After the file is read,
    // both edges and the point between them are marked as dangling.
    const int32_t open = AddCurve(mesh, { { 0, 0 }, { 1, 0 }, { 2, 0 } });
    AddShape(mesh, { { open, 0 }, { open, 1 } }, false, true);
    ScratchFolder folder;
    {
        QV_FileStream file;
        ASSERT_EQ(file.Open(folder.File("mesh.txt").c_str(), false), 0);
        mesh.WriteRecord(&file);
        ASSERT_TRUE(file.Commit());
    }
    QV_FileStream file;
    ASSERT_EQ(file.Open(folder.File("mesh.txt").c_str(), true), 0);
    file.fVersion = 19;
    M_Mesh read;
    ASSERT_TRUE(read.ReadRecord(&file, false));
    EXPECT_EQ(read.fShapes[0]->fEdgeFlags[0], kEdgeDangling);
    EXPECT_EQ(read.fShapes[0]->fEdgeFlags[1], kEdgeDangling);
    EXPECT_TRUE(read.fPoints[1]->fDangling);
}

TEST(MMeshRecord, ErrorTexts)
{
    M_Mesh mesh;
    // The letter x stands where the number of the parent is expected, on the third line of the
    // text.
    MeshRead read = ReadMesh(mesh, "[\npoints 1\n[ ] [ ] x y z");
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.error, "Read error at line 3. In code file ..\\..\\..\\lib_vorn\\m_mesh, line 156.");

    // A negative count is refused at the count itself. The differing code line in the message
    // tells this failure from the one in the points.
    read = ReadMesh(mesh, "[\ncurves -1\n]\n");
    EXPECT_EQ(read.error, "Read error at line 2. In code file ..\\..\\..\\lib_vorn\\m_mesh, line 163.");

    read = ReadMesh(mesh, "[\nbones 2\n]\n");
    EXPECT_EQ(read.error, "Unknown keyword: bones at line 2");

    read = ReadMesh(mesh, "");
    EXPECT_EQ(read.error, "Read error at line 1. In code file ..\\..\\..\\lib_vorn\\m_mesh, line 132.");
    // All four failed reads went into the same mesh. The first broke off in the middle of a point,
    // and that half-read point must not remain.
    EXPECT_EQ(mesh.fNumPoints, 0);
    EXPECT_TRUE(SlotsAreTidy(mesh));
}

// A record from before widths had keys gives the width the key a new one gets: the default
// interpolation of the moment.
TEST(MMeshRecord, AnUnkeyedWidthTakesTheDefaultInterpolation)
{
    for (int32_t mode : { INTERP_STEP, INTERP_LINEAR }) {
        PrefOverride prefs({ { "DefaultInterp", mode } });
        M_Mesh mesh;
        // The last argument is the version, 12, in which the width is the bare number 3.5 behind
        // the position.
        ASSERT_TRUE(ReadMesh(mesh, "[ points 1 [ keys 1 0 1 0.1 0.5 1 2 ] 3.5 -2 false 0 ]", true, 12).ok);
        ASSERT_EQ(mesh.fNumPoints, 1);
        AnimVal& width = mesh.fPoints[0]->fWidth;
        EXPECT_FLOAT_EQ(width.GetValue(0), 3.5f);
        EXPECT_EQ(width.fKeyInterps[0].interpMode, mode);
        // The position has its key written out in the record, mode included, so the preference
        // must not reach it.
        EXPECT_EQ(mesh.fPoints[0]->fAnimPos.fKeyInterps[0].interpMode, INTERP_SMOOTH);
    }
}

TEST(MMeshRecord, ShapeNamesBecomeUnique)
{
    M_Mesh mesh;
    const int32_t c = AddCurve(mesh, { { 0, 0 }, { 1, 0 }, { 1, 1 } });
    for (const char* name : { "Leg", "", "Leg 2", "Leg", "" })
        AddShape(mesh, { { c, 0 }, { c, 1 } }, true, false, name);
    // The second "Leg" first tries "Leg 2", finds it in use and becomes "Leg 3". Empty names are
    // left alone and may occur more than once.
    mesh.MakeShapeNamesUnique();
    // "Leg 2" is taken by an earlier shape: the count goes on.
    const char* expected[] = { "Leg", "", "Leg 2", "Leg 3", "" };
    for (int32_t i = 0; i < 5; i++)
        EXPECT_STREQ(mesh.fShapes[i]->fName.CString(), expected[i]) << i;

    M_Mesh three;
    const int32_t d = AddCurve(three, { { 0, 0 }, { 1, 0 }, { 1, 1 } });
    for (int32_t i = 0; i < 3; i++)
        AddShape(three, { { d, 0 }, { d, 1 } }, true, false, "Leg");
    M_Mesh read;
    // No call to MakeShapeNamesUnique is needed here, since the trip through the record already
    // leaves the three equal names distinct.
    ASSERT_TRUE(ReadMesh(read, MeshRecord(three)).ok);
    EXPECT_STREQ(read.fShapes[0]->fName.CString(), "Leg");
    EXPECT_STREQ(read.fShapes[1]->fName.CString(), "Leg 2");
    EXPECT_STREQ(read.fShapes[2]->fName.CString(), "Leg 3");
}

TEST(MMeshRecord, AutoNamingNamesUnnamedShapesByCount)
{
    M_Mesh mesh;
    const int32_t c = AddCurve(mesh, { { 0, 0 }, { 1, 0 }, { 1, 1 } });
    AddShape(mesh, { { c, 0 }, { c, 1 } });
    EXPECT_TRUE(mesh.fShapes[0]->fName.IsEmpty());
    // The preference acts when a shape is added. The first shape therefore stays unnamed, and the
    // next gets "2", the number of shapes including itself.
    PrefOverride prefs({ { "AutoNaming", 1 } });
    AddShape(mesh, { { c, 0 }, { c, 1 } });
    AddShape(mesh, { { c, 0 }, { c, 1 } }, true, false, "Named");
    EXPECT_STREQ(mesh.fShapes[1]->fName.CString(), "2");
    EXPECT_STREQ(mesh.fShapes[2]->fName.CString(), "Named");
}

TEST(MMeshRecord, CleanupOffKeepsLonePointsAndShortCurves)
{
    const std::string text = "[ points 2\n" + PointRecordText(0, 0, { { 0, 0 } }) + PointRecordText(5, 5, {})
        + "curves 1\n" + CurveRecordText({ 0 }) + "]\n";
    M_Mesh kept;
    // Cleanup is part of reading, so the flag has to be set before ReadMesh.
    kept.fCleanup = false;
    ASSERT_TRUE(ReadMesh(kept, text).ok);
    EXPECT_EQ(kept.fNumPoints, 2);
    EXPECT_EQ(kept.fNumCurves, 1);
    const std::string written = MeshRecord(kept);
    EXPECT_NE(written.find("points 2"), std::string::npos);

    M_Mesh cleaned;
    // With cleanup on, the curve goes because one point makes no segment. Its point then belongs
    // to no curve and goes as well, like the point at (5, 5).
    ASSERT_TRUE(ReadMesh(cleaned, text).ok);
    EXPECT_EQ(cleaned.fNumPoints, 0);
    EXPECT_EQ(cleaned.fNumCurves, 0);
}

} // namespace
