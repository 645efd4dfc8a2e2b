#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "m_mesh3d.h"
#include "media_path.h"
#include "media_report.h"
#include "media_test_support.h"
#include "qv_memstream.h"
#include "vorn_test_support.h"

namespace {

std::vector<int32_t> FaceIndices(const M_Face3D& f)
{
    return { f.numP, f.p1, f.p2, f.p3, f.p4, f.t1, f.t2, f.t3, f.t4, f.matID };
}

std::string WriteMesh(const M_Mesh3D& mesh, bool withGeometry)
{
    QV_MemStream stream;
    stream.Open(0);
    mesh.WriteRecord(&stream, withGeometry);
    return StreamText(stream);
}

} // namespace

TEST(Mesh3D, EditingKeepsFacesConsistent)
{
    ConsoleCapture console;
    M_Mesh3D mesh;
    mesh.AddFace(0, 1, 2);
    EXPECT_EQ(mesh.CountFaces(), 0) << "no points, no face";
    for (int32_t i = 0; i < 4; i++)
        mesh.AddPoint({ float(i), 0, 0 });
    mesh.AddFace(-5, 1, 99);
    ASSERT_EQ(mesh.CountFaces(), 1);
    EXPECT_EQ(FaceIndices(*mesh.Face(0)), (std::vector<int32_t> { 3, 0, 1, 3, -1, -1, -1, -1, -1, -1 }));

    mesh.AddFace(0, 1, 2, 3);
    mesh.RemovePoint(1);
    EXPECT_EQ(FaceIndices(*mesh.Face(0)), (std::vector<int32_t> { 3, 0, -1, 2, -1, -1, -1, -1, -1, -1 }));
    EXPECT_EQ(FaceIndices(*mesh.Face(1)), (std::vector<int32_t> { 4, 0, -1, 1, 2, -1, -1, -1, -1, -1 }));
    EXPECT_EQ(mesh.CountPoints(), 3);

    // Removing an earlier material moves the current one down with the faces' ids.
    mesh.CreateNewMaterial();
    mesh.CreateNewMaterial();
    EXPECT_EQ(mesh.CurrentMaterial(), 1);
    mesh.AddFace(0, 1, 2);
    mesh.RemoveMaterial(0);
    EXPECT_EQ(mesh.CurrentMaterial(), 0);
    EXPECT_EQ(mesh.Face(2)->matID, 0);
    mesh.RemoveMaterial(0);
    EXPECT_EQ(mesh.CurrentMaterial(), -1);
    EXPECT_EQ(mesh.Face(2)->matID, -1);

    EXPECT_FLOAT_EQ(mesh.TexturePoint(7).x, 0);
    EXPECT_TRUE(console.lines.empty());
    EXPECT_FLOAT_EQ(mesh.Point(7).x, 0);
    EXPECT_EQ(mesh.Face(9), nullptr);
    EXPECT_EQ(console.lines, (std::vector<std::string> { "M_Mesh3D::Point - out of range", "M_Mesh3D::Face - out of range" }));
}

TEST(Mesh3D, ScaleToRadiusCentresAndFitsTheLargestExtent)
{
    M_Mesh3D mesh;
    mesh.AddPoint({ 0, 0, 0 });
    mesh.AddPoint({ 4, 2, 1 });
    mesh.ScaleToRadius(1);
    EXPECT_FLOAT_EQ(mesh.Point(0).x, -1);
    EXPECT_FLOAT_EQ(mesh.Point(0).y, -0.5f);
    EXPECT_FLOAT_EQ(mesh.Point(0).z, -0.25f);
    EXPECT_FLOAT_EQ(mesh.Point(1).x, 1);
    EXPECT_FLOAT_EQ(mesh.Point(1).z, 0.25f);

    M_Mesh3D same;
    same.AddPoint({ 3, 3, 3 });
    same.AddPoint({ 3, 3, 3 });
    same.ScaleToRadius(2);
    EXPECT_FLOAT_EQ(same.Point(1).x, 0);
    EXPECT_FLOAT_EQ(same.Point(1).z, 0);
}

TEST(Mesh3D, RecordRoundTripsAndReadsWithoutGeometry)
{
    M_Mesh3D mesh;
    mesh.SetDefaultColor({ 10, 20, 30, 255 });
    mesh.SetEdgeColor({ 1, 2, 3, 255 });
    mesh.SetClockwise(true);
    mesh.AddPoint({ 1, 2.5f, -3 });
    mesh.AddPoint({ 0, 0, 0 });
    mesh.AddPoint({ 1, 1, 1 });
    mesh.AddTexturePoint({ 0.25f, 0.75f });
    mesh.CreateNewMaterial()->fName = "skin";
    mesh.AddFace(0, 1, 2);
    const std::string text = WriteMesh(mesh, true);
    EXPECT_NE(text.find("\tpoints 3\n\t\t1 2.5 -3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t\t\"skin\" 10 20 30 255 \"\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t\t3 0 1 2 -1 -1 -1 -1 -1 0\n"), std::string::npos) << text;

    QV_MemStream in;
    FillStream(in, text);
    M_Mesh3D back;
    ASSERT_TRUE(back.ReadRecord(&in));
    EXPECT_EQ(WriteMesh(back, true), text);

    const std::string bare = WriteMesh(mesh, false);
    EXPECT_EQ(bare.find("points"), std::string::npos);
    QV_MemStream bareIn;
    FillStream(bareIn, bare);
    M_Mesh3D colours;
    colours.AddPoint({ 1, 1, 1 });
    ASSERT_TRUE(colours.ReadRecord(&bareIn));
    EXPECT_EQ(colours.CountPoints(), 0);
    EXPECT_TRUE(colours.Clockwise());
    EXPECT_EQ(colours.DefaultColor().g, 20);
    EXPECT_EQ(colours.EdgeColor().b, 3);

    const struct {
        const char* text;
        const char* error;
    } failures[] = {
        { "[\n\tfaces 1\n\t\t3 0 1 2 -1 -1 -1 -1 x 0\n]\n",
            "Read error at line 3. In code file ..\\..\\..\\lib_vorn\\m_mesh3d, line 219." },
        { "[\n\tpoints 99999999\n]\n", "Read error at line 2. In code file ..\\..\\..\\lib_vorn\\m_mesh3d, line 176." },
        { "[\n\tbogus 1\n]\n", "Unknown keyword: bogus at line 2" },
    };
    for (const auto& f : failures) {
        QV_MemStream s;
        FillStream(s, f.text);
        M_Mesh3D m;
        EXPECT_FALSE(m.ReadRecord(&s)) << f.text;
        EXPECT_STREQ(s.fError.CString(), f.error);
    }
}

TEST(Mesh3D, ObjFacesTextureCoordinatesAndMaterials)
{
    MediaFolder folder;
    folder.Write("Skin.MTL",
        "Kd 1 1 1\n"
        "newmtl red\nKd 1 0 0\n"
        "newmtl grey\nKd 0.5 0.5 0.5\nmap_Kd tex.png\n"
        "newmtl hot\nKd 7 -2 0.5");
    struct Case {
        const char* name;
        const char* lines;
        std::vector<std::vector<int32_t>> faces;
    };
    // A vertex short of a number is damage, left out with its faces (DamagedVerticesAndShortFacesAreLeftOutAndSaid).
    const std::string points = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 2 0\nv 9 9 9\nv 1 2 3 1\n";
    const Case cases[] = {
        { "slashes", "f 1/1 2/2 3/3\n", { { 3, 0, 1, 2, -2, 0, 1, 2, -2, -1 } } },
        { "double slashes", "f 1//1 2//2 3//3\n", { { 3, 0, 1, 2, -2, -2, -2, -2, -2, -1 } } },
        { "quad", "f 1 2 3 4\n", { { 4, 0, 1, 2, 3, -2, -2, -2, -2, -1 } } },
        { "five corners", "f 1 2 3 4 5\n",
            { { 4, 0, 1, 2, 3, -2, -2, -2, -2, -1 }, { 3, 0, 3, 4, -2, -2, -2, -2, -2, -1 } } },
        { "two corners", "f 1 2\n", {} },
        { "word after two", "f 1 2 x 4\n", {} },
        { "word after three", "f 1 2 3 x\n", { { 3, 0, 1, 2, -2, -2, -2, -2, -2, -1 } } },
        // Relative corners count back from the last point and texture point read so far.
        { "relative", "f -1/-1 -2 -3\n", { { 3, 6, 5, 4, -2, 0, -2, -2, -2, -1 } } },
        { "materials", "f 1 2 3\nmtllib skin.mtl\nusemtl grey\nf 1 2 3\nusemtl none\nf 1 2 3\n",
            { { 3, 0, 1, 2, -2, -2, -2, -2, -2, -1 }, { 3, 0, 1, 2, -2, -2, -2, -2, -2, 1 },
                { 3, 0, 1, 2, -2, -2, -2, -2, -2, 1 } } },
        { "tabs and no last line end", "f\t1\t2\t3\nf 2 3 4",
            { { 3, 0, 1, 2, -2, -2, -2, -2, -2, -1 }, { 3, 1, 2, 3, -2, -2, -2, -2, -2, -1 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool crlf : { false, true }) {
            std::string text = points + "vt 0.25 0.75\nvt 1\n" + c.lines;
            if (crlf) {
                std::string converted;
                for (char ch : text)
                    converted += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
                text = converted;
            }
            const std::string path = folder.Write("model.obj", text);
            M_Mesh3D mesh;
            mesh.AddFace(0, 0, 0);
            mesh.ImportOBJ(path.c_str());
            ASSERT_EQ(mesh.CountPoints(), 7);
            EXPECT_FLOAT_EQ(mesh.Point(6).z, 3);
            ASSERT_EQ(mesh.CountTexturePoints(), 1);
            EXPECT_FLOAT_EQ(mesh.TexturePoint(0).y, 0.25f);
            std::vector<std::vector<int32_t>> faces;
            for (int32_t i = 0; i < mesh.CountFaces(); i++)
                faces.push_back(FaceIndices(*mesh.Face(i)));
            EXPECT_EQ(faces, c.faces) << (crlf ? "CR LF" : "LF");
            if (std::string(c.name) == "materials") {
                ASSERT_EQ(mesh.CountMaterials(), 3);
                EXPECT_EQ(mesh.Material(0)->color.r, 255);
                EXPECT_EQ(mesh.Material(0)->color.g, 0);
                EXPECT_EQ(mesh.Material(1)->color.r, 128);
                EXPECT_EQ(std::string(mesh.Material(1)->fTexturePath.CString()), folder.Path("tex.png"));
                // Out-of-range diffuse values are clamped.
                EXPECT_EQ(mesh.Material(2)->color.r, 255);
                EXPECT_EQ(mesh.Material(2)->color.g, 0);
                EXPECT_EQ(mesh.Material(2)->color.b, 128);
            }
        }
    }

    // A long line is read whole; a file that does not open leaves the mesh alone.
    M_Mesh3D mesh;
    mesh.ImportOBJ(folder.Write("long.obj", "v 0 0 0" + std::string(400, ' ') + "\nv 1 1 1\nv 2 2 2\nf 1 2 3\n").c_str());
    EXPECT_EQ(mesh.CountFaces(), 1);
    mesh.ImportOBJ(folder.Path("missing.obj").c_str());
    EXPECT_EQ(mesh.CountPoints(), 3);
}

// Model files are read a line at a time: a line longer than a megabyte (a whole library without
// line ends) is refused with its number, and leaves out the model or the library's materials.
TEST(Mesh3D, LinesBeyondAMegabyteAreRefusedWithTheirNumber)
{
    MediaFolder folder;
    const std::string huge(size_t(1) << 20, 'x');
    folder.Write("lib.mtl", "newmtl red\r\nKd 1 0 0\r\n# " + huge + "\r\nnewmtl blue\n");
    folder.Write("fine.mtl", "newmtl green\nKd 0 1 0\n");
    const std::string points = "v 0 0 0\nv 1 0 0\nv 1 1 0\n";
    const std::string model
        = folder.Write("model.obj", "mtllib lib.mtl\nmtllib fine.mtl\n" + points + "f 1 2 3\n");
    const std::string broken = folder.Write("broken.obj", points + "\r\nf 1 2 " + huge + "\nf 1 2 3\n");
    ConsoleCapture console;
    M_Mesh3D mesh;
    mesh.ImportOBJ(model.c_str());
    EXPECT_EQ(mesh.CountFaces(), 1);
    ASSERT_EQ(mesh.CountMaterials(), 1);
    EXPECT_STREQ(mesh.Material(0)->fName.CString(), "green");
    mesh.ImportOBJ(broken.c_str());
    EXPECT_EQ(mesh.CountPoints(), 0);
    EXPECT_EQ(mesh.CountFaces(), 0);
    EXPECT_EQ(console.lines,
        (std::vector<std::string> { "The material library " + folder.Path("lib.mtl")
                + " could not be read: its line 3 is longer than 1048576 bytes.",
            "The model " + broken + " could not be read: its line 5 is longer than 1048576 bytes." }));
}

// A library named on every line is read once, and its textures are found without reading the
// folder again for each: the texture found by its name in another case comes from the listing
// made at the first look, so a file added since is not seen within the same import.
TEST(Mesh3D, ALibraryNamedOnManyLinesIsReadOnce)
{
    MediaFolder folder;
    folder.Write("Tex.png", "");
    std::string library;
    for (int32_t i = 0; i < 50; i++)
        library += "newmtl m" + std::to_string(i) + "\nKd 1 0 0\nmap_Kd TEX.PNG\n";
    folder.Write("lib.mtl", library);
    std::string model = "v 0 0 0\nv 1 0 0\nv 1 1 0\n";
    for (int32_t i = 0; i < 100; i++)
        model += "mtllib lib.mtl\n";
    model += "mtllib LIB.MTL\nusemtl m7\nf 1 2 3\n";
    const std::string path = folder.Write("model.obj", model);

    M_Mesh3D mesh;
    mesh.ImportOBJ(path.c_str());
    ASSERT_EQ(mesh.CountMaterials(), 50);
    EXPECT_EQ(mesh.Face(0)->matID, 7);
    EXPECT_EQ(std::string(mesh.Material(0)->fTexturePath.CString()), folder.Path("Tex.png"));

    MediaFolderCache folders;
    const std::string mtl = folder.Path("lib.mtl");
    EXPECT_EQ(folders.FindBeside("TEX.PNG", mtl.c_str()), folder.Path("Tex.png"));
    folder.Write("Late.png", "");
    EXPECT_EQ(folders.FindBeside("LATE.PNG", mtl.c_str()), folder.Path("LATE.PNG"));
    EXPECT_EQ(MediaFolderCache().FindBeside("LATE.PNG", mtl.c_str()), folder.Path("Late.png"));
}

// A document's media look-ups answer again from what they found until the folder's entries
// change: a texture added (in another case) or removed since is seen at the next look.
TEST(Mesh3D, DocumentLookupsFollowTheirFolder)
{
    MediaFolder folder;
    MediaLookups lookups;
    const std::string asked = folder.Path("Late.PNG");
    std::string found;
    for (int32_t pass = 0; pass < 2; pass++) {
        EXPECT_FALSE(lookups.Find(asked.c_str(), nullptr, found));
        EXPECT_EQ(found, asked);
    }
    folder.Write("late.png", "");
    EXPECT_TRUE(lookups.Find(asked.c_str(), nullptr, found));
    EXPECT_EQ(found, folder.Path("late.png"));
    ASSERT_EQ(unlink(folder.Path("late.png").c_str()), 0);
    EXPECT_FALSE(lookups.Find(asked.c_str(), nullptr, found));
}

// A model or material library that is no regular file is refused at once with one console line
// naming it and what stands there; a reader waiting for a FIFO's writer would hang this test,
// and a loop of links is no missing file to be left unsaid.
TEST(Mesh3D, ModelsAndLibrariesThatAreNoRegularFilesAreRefused)
{
    MediaFolder folder;
    ASSERT_EQ(mkfifo(folder.Path("pipe.obj").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(folder.Path("pipe.mtl").c_str(), 0600), 0);
    std::filesystem::create_directory(folder.Path("folder.obj"));
    ASSERT_EQ(symlink("loop.obj", folder.Path("loop.obj").c_str()), 0);
    ASSERT_EQ(symlink("loop.mtl", folder.Path("loop.mtl").c_str()), 0);
    const struct {
        std::string model;
        std::string said;
    } cases[] = {
        { folder.Path("pipe.obj"), "The model " + folder.Path("pipe.obj") + " could not be read: it is not a model but a device, a pipe or the like." },
        { folder.Path("folder.obj"), "The model " + folder.Path("folder.obj") + " could not be read: it is a folder, not a model." },
        { folder.Path("loop.obj"),
            "The model " + folder.Path("loop.obj") + " could not be read: its name is a link that leads round in a loop." },
        { folder.Write("piped.obj", "mtllib pipe.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n"),
            "The material library " + folder.Path("pipe.mtl") + " could not be read: it is not a material library but a device, a pipe or the like." },
        { folder.Write("looped.obj", "mtllib loop.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n"),
            "The material library " + folder.Path("loop.mtl")
                + " could not be read: its name is a link that leads round in a loop." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        ConsoleCapture console;
        M_Mesh3D mesh;
        mesh.AddPoint({ 1, 2, 3 });
        mesh.ImportOBJ(c.model.c_str());
        EXPECT_EQ(mesh.CountMaterials(), 0);
        EXPECT_EQ(mesh.CountPoints(), c.said.find("The model") == 0 ? 1 : 3);
        EXPECT_EQ(console.lines, std::vector<std::string> { c.said });
    }
}

// A model that reads but gives nothing to draw is named on the console with the reason, once.
TEST(Mesh3D, ModelsWithNothingToDrawSayWhy)
{
    MediaFolder folder;
    std::string wide = "\xFF\xFE";
    for (char c : std::string("v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n")) {
        wide += c;
        wide += '\0';
    }
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    };
    const Case cases[] = {
        { "points.obj", "v 0 0 0\nv 1 0 0\np 1 2\nl 1 2\n", "only points and lines" },
        { "vertices.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\n", "vertices but no faces" },
        { "comments.obj", "# nothing here\n", "no vertices" },
        { "wide.obj", wide, "UTF-16" },
    };
    ConsoleCapture console;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        console.lines.clear();
        const std::string path = folder.Write(c.name, c.text);
        M_Mesh3D mesh;
        mesh.ImportOBJ(path.c_str());
        mesh.ImportOBJ(path.c_str());
        EXPECT_EQ(mesh.CountFaces(), 0);
        ASSERT_EQ(console.lines.size(), 1u);
        EXPECT_EQ(console.lines[0].rfind("The model " + path + " could not be read: ", 0), 0u) << console.lines[0];
        EXPECT_NE(console.lines[0].find(c.reason), std::string::npos) << console.lines[0];
    }
}

// Faces that name points the model lacks and a material library that is not there are said once
// a model, with what is lost; a model whose faces and libraries are all there says nothing.
TEST(Mesh3D, FacesWithoutTheirPointsAndMissingLibrariesAreSaid)
{
    MediaFolder folder;
    folder.Write("here.mtl", "newmtl red\nKd 1 0 0\n");
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> said; // after "The model PATH was read in part: "
    };
    const std::string points = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
    const Case cases[] = {
        { "whole.obj", points + "mtllib here.mtl\nusemtl red\nf 1 2 3\nf -1 -2 -3 -4\n", {} },
        { "zero.obj", points + "f 1 2 3\nf 0 1 2\n",
            { "1 of its 2 faces name vertices it does not have (0, or beyond its 4), and are not drawn." } },
        { "beyond.obj", points + "f 1 2 3\nf 2 3 5\nf 1 2 3 9 4\n",
            { "3 of its 4 faces name vertices it does not have (0, or beyond its 4), and are not drawn." } },
        { "back too far.obj", points + "f -1 -2 -5\nf 1 2 3\n",
            { "1 of its 2 faces name vertices it does not have (0, or beyond its 4), and are not drawn." } },
        { "no library.obj", points + "mtllib gone.mtl\nusemtl red\nf 1 2 3\n",
            { "its material library gone.mtl is missing, so its faces are drawn in white." } },
    };
    ConsoleCapture console;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        console.lines.clear();
        const std::string path = folder.Write(c.name, c.text);
        M_Mesh3D mesh;
        mesh.ImportOBJ(path.c_str());
        mesh.ImportOBJ(path.c_str());
        std::vector<std::string> said;
        for (const std::string& line : console.lines) {
            const std::string head = "The model " + path + " was read in part: ";
            EXPECT_EQ(line.rfind(head, 0), 0u) << line;
            said.push_back(line.substr(std::min(head.size(), line.size())));
        }
        EXPECT_EQ(said, c.said);
    }
}

// Which way most faces wind, against the winding the mesh is drawn with.
TEST(Mesh3D, WindsInwardWhenMostOfTheSurfaceFacesAway)
{
    const struct {
        const char* name;
        const char* file; // a fixture, or a flat triangle when null
        bool reversedTriangle;
        bool clockwise;
        bool inward;
    } cases[] = {
        { "closed cube", "cube.obj", false, false, false },
        { "closed cube, reversed", "cube_reversed.obj", false, false, true },
        { "reversed cube drawn clockwise", "cube_reversed.obj", false, true, false },
        { "cube drawn clockwise", "cube.obj", false, true, true },
        { "flat triangle facing the viewer", nullptr, false, false, false },
        { "flat triangle facing away", nullptr, true, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        M_Mesh3D mesh;
        if (c.file) {
            mesh.ImportOBJ((std::string(CELVANE_TEST_DATA) + "/models/" + c.file).c_str());
            ASSERT_EQ(mesh.CountFaces(), 6);
        } else {
            // Far from the origin, where only the area facing the viewer can tell.
            for (const QV_Vector3 p : { QV_Vector3 { 50, 50, 50 }, QV_Vector3 { 51, 50, 50 }, QV_Vector3 { 50, 51, 50 } })
                mesh.AddPoint(p);
            if (c.reversedTriangle)
                mesh.AddFace(0, 2, 1);
            else
                mesh.AddFace(0, 1, 2);
        }
        mesh.SetClockwise(c.clockwise);
        EXPECT_EQ(mesh.WindsInward(), c.inward);
    }
    M_Mesh3D empty;
    EXPECT_FALSE(empty.WindsInward());
}

// Vertices that are no numbers or lie far beyond any scene, and faces of fewer than three
// vertices, are left out and said once a model with the line of the first: the rest is drawn.
TEST(Mesh3D, DamagedVerticesAndShortFacesAreLeftOutAndSaid)
{
    MediaFolder folder;
    struct Case {
        const char* name;
        std::string text;
        int32_t faces;
        std::vector<std::string> said; // after "The model PATH was read in part: "
    };
    const std::string square = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
    const Case cases[] = {
        { "nan.obj", square + "v nan 0 0\nf 1 2 3\nf 2 3 5\n", 1,
            { "its line 5 holds a vertex that lacks one of its three numbers, is no number or lies beyond 1e9 either way, so the 1 faces that use such "
              "vertices are not drawn." } },
        { "infinite.obj", square + "v 0 inf 0\nv 0 0 -1e30\nf 1 2 3\nf 5 1 2\nf 6 1 2 3\n", 1,
            { "its line 5 holds a vertex that lacks one of its three numbers, is no number or lies beyond 1e9 either way (and 1 more like it), so the "
              "2 faces that use such vertices are not drawn." } },
        { "two corners.obj", square + "f 1 2\nf 1 2 3\nf 3\n", 1,
            { "its line 5 holds a face of fewer than 3 vertices (and 1 more like it), which is not drawn." } },
        // A keyword that lost its values, and a vertex short of a number that the later vertices
        // keep their numbers past.
        { "no corners.obj", square + "f\nf 1 2 3\n", 1,
            { "its line 5 holds a face of fewer than 3 vertices, which is not drawn." } },
        { "short vertex.obj", "v 5 5\n" + square + "v\nf 2 3 4\nf 1 2 3\nf 2 3 6\n", 1,
            { "its line 1 holds a vertex that lacks one of its three numbers, is no number or lies beyond 1e9 either "
              "way (and 1 more like it), so the 2 faces that use such vertices are not drawn." } },
        { "whole.obj", square + "v -1e8 5e8 0\nf 1 2 3 4\nf 1 2 5\n", 2, {} },
    };
    ConsoleCapture console;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        console.lines.clear();
        const std::string path = folder.Write(c.name, c.text);
        M_Mesh3D mesh;
        mesh.ImportOBJ(path.c_str());
        EXPECT_EQ(mesh.CountFaces(), c.faces);
        std::vector<std::string> said;
        for (const std::string& line : console.lines) {
            const std::string head = "The model " + path + " was read in part: ";
            EXPECT_EQ(line.rfind(head, 0), 0u) << line;
            said.push_back(line.substr(std::min(head.size(), line.size())));
        }
        EXPECT_EQ(said, c.said);
    }
}

// A model written in UTF-16 without its mark is said to be UTF-16, as one with the mark is, not
// binary data.
TEST(Mesh3D, UnmarkedUtf16IsSaidAsUtf16)
{
    MediaFolder folder;
    const std::string text = "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n";
    std::string little, big;
    for (char c : text) {
        little += c;
        little += '\0';
        big += '\0';
        big += c;
    }
    ConsoleCapture console;
    for (const std::string& wide : { little, big }) {
        console.lines.clear();
        const std::string path = folder.Write("wide.obj", wide);
        M_Mesh3D mesh;
        mesh.ImportOBJ(path.c_str());
        EXPECT_EQ(mesh.CountFaces(), 0);
        ASSERT_EQ(console.lines.size(), 1u);
        EXPECT_EQ(console.lines[0],
            "The model " + path + " could not be read: it is written in UTF-16; OBJ models are read as plain text.");
        ForgetReportsOf(path);
    }
}
