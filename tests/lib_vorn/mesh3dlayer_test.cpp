/*
 * Renders 3D layers into a small picture and checks single pixels, and follows models through
 * records, saved documents and console messages. Most drawing tests build a Bench3D, add a layer
 * to its document, set the frame and then call Render, in that order. In the flat view one model
 * unit is 24 pixels, half the picture's height, with the origin at pixel (32, 24), which is where
 * the expected positions come from. The document test runs the separate render and round-trip
 * programs instead and reads their output files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "layer_render_support.h"
#include "layer_test_support.h"
#include "layerfactory.h"
#include "media_test_support.h"
#include "mesh3dlayer.h"
#include "qv_filestream.h"
#include "qv_memstream.h"
#include "qv_raster3d.h"
#include "raster_rows.h"
#include "vorn_test_support.h"
#include "vorndoc.h"

namespace {

// The render bench of the layer tests; the run's depth rasteriser is the caller's to delete.
struct Bench3D : RenderBench {
    Bench3D()
        : RenderBench(64, 48, 0)
    {
    }
    // Runs before the base class is torn down, so the settings are still there to read. If nothing
    // was rendered and the pointer is null, the delete does nothing.
    ~Bench3D() { delete settings.fRaster3D; }
};

// A unit square facing the viewer (counter-clockwise with y up) in the default colour.
Mesh3DLayer* AddSquare(VornDoc& doc, float half = 0.5f)
{
    auto* layer = new Mesh3DLayer;
    doc.AddLayer(layer);
    M_Mesh3D& mesh = layer->Mesh();
    mesh.SetDefaultColor({ 0, 0, 255, 255 });
    mesh.SetEdgeColor({ 255, 255, 0, 255 });
    // The points go round from the lower left, counter-clockwise with y up, and the face lists
    // them in that order; reordering them would turn the square's back to the viewer. With the
    // default half size the square covers pixels 20 to 44 across and 12 to 36 down.
    mesh.AddPoint({ -half, -half, 0 });
    mesh.AddPoint({ half, -half, 0 });
    mesh.AddPoint({ half, half, 0 });
    mesh.AddPoint({ -half, half, 0 });
    mesh.AddFace(0, 1, 2, 3);
    return layer;
}

// Gives the channels as text in the order red, green, blue, alpha, whatever their order in memory,
// so a failed check prints a readable colour.
std::string Colour(const uint8_t* p)
{
    return std::to_string(p[kRed]) + " " + std::to_string(p[kGreen]) + " " + std::to_string(p[kBlue]) + " "
        + std::to_string(p[kAlpha]);
}

} // namespace

// The same square is made a front or a back face by the mesh's winding flag alone. A back face
// shows in the edge colour when the edge offset is above zero and not at all when it is zero.
// Mirroring the layer reverses the winding on screen, so the renderer has to make up for it, or a
// flipped front face would vanish.
TEST(Mesh3DLayer, WindingFlipsAndBackFaceOutlines)
{
    const struct {
        const char* name;
        bool clockwise;
        bool flip;
        float edgeOffset;
        const char* centre;
    } cases[] = {
        { "front face", false, false, 0, "0 0 255 255" },
        { "back face, no outline", true, false, 0, "0 0 0 0" },
        { "back face in the edge colour", true, false, 0.05f, "255 255 0 255" },
        { "one flip keeps the front face in front", false, true, 0, "0 0 255 255" },
        { "one flip keeps the back face behind", true, true, 0, "0 0 0 0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bench3D bench;
        Mesh3DLayer* layer = AddSquare(bench.doc);
        layer->Mesh().SetClockwise(c.clockwise);
        layer->SetEdgeOffset(c.edgeOffset);
        layer->fFlipH.SetValue(0, c.flip);
        // The flip is keyed at frame 0 and the render is made at frame 1, where that value still
        // holds.
        bench.doc.SetCurFrame(1);
        bench.Render(layer);
        EXPECT_EQ(Colour(bench.Pixel(32, 24)), c.centre);
        EXPECT_EQ(Colour(bench.Pixel(2, 2)), "0 0 0 0");
        // The winding is the mesh's own again after the render.
        EXPECT_EQ(layer->Mesh().Clockwise(), c.clockwise);
    }
}

// The square runs from 21.5 to 42.5 across, so it covers half of column 21. At four times the size
// that is two of four sub-columns, 8 of 16 samples, for an alpha near 127. The wide limits of 60
// and 200 tell this from an edge that is simply on or off.
TEST(Mesh3DLayer, ExtraSmoothRendersAtFourTimesAndAveragesSixteenSamples)
{
    Bench3D bench;
    // Edges at 32 +- 10.5 pixels: half-covered columns.
    Mesh3DLayer* layer = AddSquare(bench.doc, 10.5f / 24.0f);
    layer->SetEdgeOffset(0);
    QV_BaseImage scratch;
    // The layer draws the enlarged picture into this image, which the test keeps so that it can
    // check its size afterwards.
    bench.settings.fSupersampleImage = &scratch;
    bench.settings.fAntialias = true;
    bench.settings.fExtraSmooth = true;
    bench.doc.SetCurFrame(1);
    bench.Render(layer);
    EXPECT_EQ(scratch.buffer.width, 4 * 64);
    EXPECT_EQ(scratch.buffer.height, 4 * 48);
    EXPECT_EQ(bench.Pixel(32, 24)[kAlpha], 255);
    const uint8_t edge = bench.Pixel(21, 24)[kAlpha];
    EXPECT_GT(edge, 60);
    EXPECT_LT(edge, 200);
}

// At frame 0 the bones move the model when the bone tool is chosen and leave it at rest otherwise.
// The offset of 0.5 is 12 pixels, and the square reaches 4.8 pixels either side of its centre. It
// therefore covers pixel 32 at rest and pixel 44 when moved, and neither place in both cases.
TEST(Mesh3DLayer, NoWarpAtFrameZeroWithoutABoneTool)
{
    for (const bool tool : { false, true }) {
        Bench3D bench;
        auto* bones = new StandInGroupKind(LT_BONE);
        bones->bones.wholeOffset = { 0.5f, 0 };
        bench.doc.AddLayer(bones);
        auto* layer = new Mesh3DLayer;
        // The layer goes inside the bone group and not straight into the document, since the warp
        // comes from its parent.
        bones->AddLayer(layer);
        layer->SetEdgeOffset(0);
        M_Mesh3D& mesh = layer->Mesh();
        mesh.SetDefaultColor({ 0, 255, 0, 255 });
        for (const QV_Vector3 p : { QV_Vector3 { -0.2f, -0.2f, 0 }, QV_Vector3 { 0.2f, -0.2f, 0 }, QV_Vector3 { 0.2f, 0.2f, 0 } })
            mesh.AddPoint(p);
        mesh.AddPoint({ -0.2f, 0.2f, 0 });
        mesh.AddFace(0, 1, 2, 3);
        if (tool)
            bench.doc.fCurrentTool = "QV_ManipulateBones";
        // The frame matters here: frame 0 is where the tool decides whether the bones act.
        bench.doc.SetCurFrame(0);
        bench.Render(layer);
        EXPECT_EQ(bench.Pixel(32, 24)[kAlpha], tool ? 0 : 255) << tool;
        EXPECT_EQ(bench.Pixel(44, 24)[kAlpha], tool ? 255 : 0) << tool;
    }
}

TEST(Mesh3DLayer, TexturedObjModelRendersItsTexture)
{
    // Besides skipping the test when the tool is missing, this registers the image readers, so it
    // must come before the texture is loaded.
    REQUIRE_FFMPEG();
    MediaFolder folder;
    // Left half red, right half green.
    ASSERT_TRUE(Ffmpeg("-f lavfi -i color=c=black:s=8x8 -frames:v 1 -vf \"format=rgb24,geq=r='if(lt(X,4),255,0)':g='if(lt(X,4),0,255)':b='0'\" '"
        + folder.Path("Checker.png") + "'"));
    // The library asks for checker.png while the file is Checker.png, so the texture must be found
    // despite the difference in case.
    folder.Write("paint.mtl", "newmtl paint\nKd 1 1 1\nmap_Kd checker.png\n");
    const std::string obj = folder.Write("square.obj",
        "mtllib paint.mtl\nv -0.5 -0.5 0\nv 0.5 -0.5 0\nv 0.5 0.5 0\nv -0.5 0.5 0\n"
        "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nusemtl paint\nf 1/1 2/2 3/3 4/4\n");
    Bench3D bench;
    auto* layer = new Mesh3DLayer;
    bench.doc.AddLayer(layer);
    ASSERT_TRUE(layer->SetSourceMesh(obj.c_str()));
    ASSERT_EQ(layer->Mesh().CountFaces(), 1);
    bench.doc.SetCurFrame(1);
    bench.Render(layer);
    // The 8 texels stretch over 24 pixels, three each. Pixel 26 falls in texel 2, in the red half,
    // and pixel 38 in texel 6, in the green half.
    EXPECT_EQ(Colour(bench.Pixel(26, 24)), "255 0 0 255");
    EXPECT_EQ(Colour(bench.Pixel(38, 24)), "0 255 0 255");
    EXPECT_EQ(Colour(bench.Pixel(5, 5)), "0 0 0 0");
}

// For a model with an external file the record holds the path and the settings but no points.
// Reading it imports the file again and then has to keep the record's colour, winding and edge
// offset over what the import brings. The folder must therefore still exist when the record is
// read.
TEST(Mesh3DLayer, ExternalModelsAreReimportedKeepingTheRecordsColours)
{
    MediaFolder folder;
    const std::string obj = folder.Write("tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    Mesh3DLayer layer;
    ASSERT_TRUE(layer.SetSourceMesh(obj.c_str()));
    // Values chosen to be told apart from a fresh import: a green of 2 read back can only have
    // come from the record.
    layer.Mesh().SetDefaultColor({ 1, 2, 3, 255 });
    layer.Mesh().SetClockwise(true);
    layer.SetEdgeOffset(0.25f);

    QV_MemStream out;
    out.Open(0);
    layer.WriteRecord(&out);
    const std::string text = StreamText(out);
    EXPECT_EQ(text.find("points"), std::string::npos) << text;
    EXPECT_NE(text.find("\tedge_offset 0.25\n"), std::string::npos) << text;
    QV_MemStream in;
    FillStream(in, text);
    VornLayer* read = LayerFactory(LT_3D);
    ASSERT_TRUE(read->ReadRecord(&in)) << in.fError.CString();
    auto* back = static_cast<Mesh3DLayer*>(read);
    // The text held no geometry, so the face and its three points prove that the file was read
    // again.
    EXPECT_EQ(back->Mesh().CountFaces(), 1);
    EXPECT_EQ(back->Mesh().CountPoints(), 3);
    EXPECT_EQ(back->Mesh().DefaultColor().g, 2);
    EXPECT_TRUE(back->Mesh().Clockwise());
    EXPECT_FLOAT_EQ(back->EdgeOffset(), 0.25f);
    // An empty path forgets the file and keeps the geometry.
    back->SetSourceMesh("");
    EXPECT_EQ(back->Mesh().CountPoints(), 3);
    EXPECT_TRUE(back->SourceMesh().IsEmpty());
    // This layer was not added to a document, so the test deletes it itself.
    delete read;
}

// A model kept in the document (its file forgotten) saves and reopens whatever the length of
// its material names.
TEST(Mesh3DLayer, AStoredModelWithLongMaterialNamesReopens)
{
    MediaFolder folder;
    const std::string name(300, 'm');
    folder.Write("long.mtl", "newmtl " + name + "\nKd 1 0 0\n");
    const std::string obj = folder.Write("tri.obj",
        "mtllib long.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl " + name + "\nf 1 2 3\n");
    VornDoc doc;
    auto* layer = new Mesh3DLayer;
    doc.AddLayer(layer);
    ASSERT_TRUE(layer->SetSourceMesh(obj.c_str()));
    // Forgetting the file leaves the document as the one place that holds the geometry, so saving
    // has to write points and materials out in full.
    ASSERT_TRUE(layer->SetSourceMesh(""));
    const std::string path = folder.Path("stored.celv");
    doc.SetPath(path.c_str());
    ASSERT_EQ(doc.Save(nullptr), 0);

    QV_FileStream in;
    ASSERT_EQ(in.Open(path.c_str(), true), 0);
    VornDoc reopened(&in);
    // The document is read inside its constructor, which cannot return a result, so failure is
    // told by this flag and the reason by the stream.
    ASSERT_FALSE(reopened.fReadFailed) << in.fError.CString();
    M_Mesh3D& mesh = static_cast<Mesh3DLayer*>(reopened.Layer(0))->Mesh();
    ASSERT_EQ(mesh.CountMaterials(), 1);
    // The right side is a std::string, so this compares all 300 characters and would show a name
    // that was cut short.
    EXPECT_EQ(mesh.Material(0)->fName.CString(), name);
    EXPECT_EQ(mesh.Material(0)->color.r, 255);
}

// Runs the real programs on a document with a picture and a model. The still covers pixels 28 to
// 36 across and 20 to 28 down; the triangle lies between about 36 and 45.6 down, so neither hides
// the other and one pixel in each is enough to check.
TEST(MediaDocument, ImageAnd3DLayersOpenSaveAndRender)
{
    REQUIRE_FFMPEG();
    MediaFolder folder;
    ASSERT_TRUE(Ffmpeg("-f lavfi -i color=c=0xff0000:s=8x8 -frames:v 1 '" + folder.Path("Red.png") + "'"));
    folder.Write("tri.obj", "v -0.2 -0.9 0\nv 0.2 -0.9 0\nv 0 -0.5 0\nf 1 2 3\n");
    // The names differ in case from the files: the document came from a system that ignored it.
    const std::string doc = folder.Write("scene.vorn",
        "application/x-vnd.qv_vorndoc\nversion 19\ndimensions 64 48\n"
        "layer_type 2\n{\n\tname \"Still\"\n\timage \"red.png\"\n\tshape -1 -1\n}\n"
        "layer_type 8\n{\n\tname \"Model\"\n\texternal_model \"TRI.obj\"\n\tmesh\n\t[\n\t\tdefault_color 0 255 0 255\n\t]\n}\n");
    const std::string png = folder.Path("frame.png");
    const std::string command = std::string(CELVANE_RENDER_FRAMES) + " '" + doc + "' 1 1 '" + png + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The frame number is put into the file name before the extension, so frame.png becomes
    // frame0001.png. Turning it into raw bytes lets the test read pixels without going through the
    // program's own image readers.
    ASSERT_TRUE(Ffmpeg("-i '" + folder.Path("frame0001.png") + "' -f rawvideo -pix_fmt rgba '" + folder.Path("frame.rgba") + "'"))
        << "render_frames wrote no frame";
    std::string pixels;
    if (FILE* f = std::fopen(folder.Path("frame.rgba").c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            pixels.append(buffer, n);
        std::fclose(f);
    }
    // Four bytes for each of 64 x 48 pixels, 12288 in all. The check must stop the test on a short
    // file, because the lookup below does not test its bounds.
    ASSERT_EQ(pixels.size(), size_t(64 * 48 * 4));
    auto at = [&](int x, int y) {
        // Rows follow each other without padding: pixel (32, 43) starts at byte (43 x 64 + 32) x 4
        // = 11136.
        const unsigned char* p = reinterpret_cast<const unsigned char*>(pixels.data()) + (y * 64 + x) * 4;
        return std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]);
    };
    // The first two digits are enough for red, which allows 250 to 255; the next check wants green
    // and blue at exactly 0.
    EXPECT_EQ(at(32, 24).substr(0, 2), "25") << "the still, 8 x 8 at the centre: " << at(32, 24);
    EXPECT_EQ(at(32, 24).substr(4), "0 0") << "the still, 8 x 8 at the centre";
    EXPECT_EQ(at(32, 43), "0 255 0") << "the model's triangle below it";

    // Written back, both layers keep their kind and paths.
    const std::string copy = folder.Path("copy.vorn");
    const std::string roundtrip = std::string(CELVANE_DOC_ROUNDTRIP) + " '" + doc + "' '" + copy + "' > /dev/null";
    ASSERT_EQ(std::system(roundtrip.c_str()), 0);
    QV_FileStream stream;
    ASSERT_EQ(stream.Open(copy.c_str(), true), 0);
    VornDoc reread(&stream);
    ASSERT_FALSE(reread.fReadFailed) << stream.fError.CString();
    ASSERT_EQ(reread.CountLayers(), 2);
    EXPECT_EQ(reread.Layer(0)->LayerType(), LT_IMAGE);
    // The copy lies in the same folder as the model, so a face count of 1 shows that the path
    // survived and the file was imported again.
    EXPECT_EQ(static_cast<Mesh3DLayer*>(reread.Layer(1))->Mesh().CountFaces(), 1);
}

namespace {

struct DrawnBox {
    // Starts inside out, so the first pixel added sets all four sides. A right side still at -1
    // means that nothing was drawn.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

DrawnBox BoxOf(const Bench3D& bench)
{
    DrawnBox box;
    // The limits are the bench's fixed size, and the sides found are inclusive: they are the
    // outermost pixels with some alpha.
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++)
            if (bench.Pixel(x, y)[kAlpha] != 0) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

} // namespace

// A model whose faces all wind the other way shows its outline faces inside its own outline.
TEST(Mesh3DLayer, AReversedModelStaysWithinItsOutline)
{
    const std::string right = std::string(CELVANE_TEST_DATA) + "/models/cube.obj";
    const std::string reversed = std::string(CELVANE_TEST_DATA) + "/models/cube_reversed.obj";
    for (const bool allow3D : { false, true }) {
        SCOPED_TRACE(allow3D ? "3D camera" : "flat camera");
        DrawnBox boxes[2];
        for (int i = 0; i < 2; i++) {
            Bench3D bench;
            bench.doc.fAllow3D = allow3D;
            auto* layer = new Mesh3DLayer;
            bench.doc.AddLayer(layer);
            // The edge offset is left at the layer's default, which the reversed cube depends on:
            // with an offset of 0 its back faces would not be drawn.
            ASSERT_TRUE(layer->SetSourceMesh((i == 0 ? right : reversed).c_str()));
            layer->fRotationY.SetValue(0, 0.5f);
            layer->fRotationX.SetValue(0, 0.4f);
            bench.doc.SetCurFrame(1);
            bench.Render(layer);
            boxes[i] = BoxOf(bench);
        }
        ASSERT_GE(boxes[0].right, 0) << "the correct cube draws";
        // These two checks must come before the comparisons. An empty box has its left side at 1
        // << 30 and its right side at -1, so it would pass as lying inside the other.
        ASSERT_GE(boxes[1].right, 0) << "the reversed cube draws its outline faces";
        EXPECT_GE(boxes[1].left, boxes[0].left);
        EXPECT_GE(boxes[1].top, boxes[0].top);
        EXPECT_LE(boxes[1].right, boxes[0].right);
        EXPECT_LE(boxes[1].bottom, boxes[0].bottom);
    }
}

// A model whose material library or texture is missing, damaged or another kind of file, or
// whose own file is, draws what it can and says once which file and what is wrong with it.
TEST(Mesh3DLayer, DamagedLibrariesTexturesAndModelsAreSaidOnce)
{
    MediaFolder folder;
    const std::string face = "v -0.5 -0.5 0\nv 0.5 -0.5 0\nv 0 0.5 0\nvt 0 0\nvt 1 0\nvt 0.5 1\nusemtl m\nf 1/1 2/2 3/3\n";
    // The start of a PNG file: 8 bytes of signature, 4 of chunk length and 4 of chunk name, then
    // 40 zero bytes. The length of 16 is given because the text holds zero bytes, at the first of
    // which a plain C string would end.
    const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(40, '\0');
    folder.Write("binary.mtl", png);
    folder.Write("words.mtl", "these are words\nnot materials\n");
    folder.Write("gone.mtl", "newmtl m\nKd 1 0 0\nmap_Kd gone.png\n");
    folder.Write("folder.mtl", "newmtl m\nKd 1 0 0\nmap_Kd folder.png\n");
    // A folder with a texture's name, which must be told apart from a file that is not there.
    std::filesystem::create_directory(folder.Path("folder.png"));
    const struct {
        const char* model;
        std::string text;
        std::string said;
        // A bad library or texture costs the model its look but not its shape, so those cases keep
        // their face; the picture named as a model has none.
        int32_t faces;
    } cases[] = {
        { "binary.obj", "mtllib binary.mtl\n" + face,
            "The material library " + folder.Path("binary.mtl")
                + " could not be read: it is not a material library: it holds binary data, not text.",
            1 },
        { "words.obj", "mtllib words.mtl\n" + face,
            "The material library " + folder.Path("words.mtl") + " could not be read: it names no materials (\"newmtl\" lines).",
            1 },
        { "gone.obj", "mtllib gone.mtl\n" + face,
            "The texture " + folder.Path("gone.png") + " could not be read: there is no such file.", 1 },
        { "folder.obj", "mtllib folder.mtl\n" + face,
            "The texture " + folder.Path("folder.png") + " could not be read: it is a folder, not a texture.", 1 },
        { "picture.obj", png,
            "The model " + folder.Path("picture.obj")
                + " could not be read: it is not an OBJ model: it holds binary data, not text (another kind of file may "
                  "have its name).",
            0 },
    };
    ConsoleCapture console;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        console.lines.clear();
        const std::string obj = folder.Write(c.model, c.text);
        Bench3D bench;
        auto* layer = new Mesh3DLayer;
        bench.doc.AddLayer(layer);
        // The result is not checked, because the last case holds no model to load; the face count
        // below tells the cases apart.
        layer->SetSourceMesh(obj.c_str());
        EXPECT_EQ(layer->Mesh().CountFaces(), c.faces);
        bench.doc.SetCurFrame(1);
        // Drawn at two frames, as playing it would: said once.
        bench.Render(layer);
        bench.doc.SetCurFrame(2);
        bench.Render(layer);
        // The list must equal this one line, so both silence and a repeat at the second frame
        // fail. It does not matter whether the line is said at loading or at drawing, since both
        // come after the list was cleared.
        EXPECT_EQ(console.lines, std::vector<std::string> { c.said });
    }
}
