// The frame render job over real vector layers: the job's buffers, margins and compositing
// agree with the layers' own render passes.

#include <gtest/gtest.h>

#include <fstream>

#include "../graphics/image_test_support.h"
#include "render_job.h"
#include "shape_render_support.h"

namespace {

struct Rgb {
    int r, g, b, a;
};

Rgb PixelOf(const QV_BaseImage& image, int32_t x, int32_t y)
{
    const uint8_t* p = ShapeBench::At(image, x, y);
    return Rgb { p[2], p[1], p[0], p[3] };
}

TEST(RenderJobLayers, VectorShapesLandInTheFrame)
{
    struct Case {
        const char* what;
        bool effects;
        float opacity;
        // Expected red and green at the centre over the white background.
        int red;
        int green;
    };
    const Case cases[] = {
        { "with effects", true, 1.0f, 220, 30 },
        { "without effects", false, 1.0f, 220, 30 },
        // Half opacity goes through the layer image and its composite.
        { "half opacity", true, 0.5f, 238, 143 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShapeBench bench(64, 48);
        bench.Shape(bench.Square(-0.5f, 0.5f, 0.5f, -0.5f), kFillRed, kLineBlue, 0.0f, true, false);
        bench.layer->fAlpha.SetValue(0, c.opacity);
        bench.Ready();
        QV_BaseImage frame;
        ASSERT_EQ(frame.Allocate(64, 48, 32), 0);
        RenderSettings settings;
        settings.SetDefaults();
        settings.fDoc = &bench.doc;
        settings.fImage = &frame;
        settings.fShapeEffects = c.effects;
        settings.fLayerEffects = c.effects;
        RenderJob job;
        job.fSettings = &settings;
        while (job.RenderFrame()) { }
        ASSERT_EQ(job.LastStatus(), 0) << job.LastError().CString();
        const Rgb centre = PixelOf(frame, 32, 24);
        EXPECT_NEAR(centre.r, c.red, 2);
        EXPECT_NEAR(centre.g, c.green, 2);
        EXPECT_EQ(centre.a, 255);
        // The square spans half the frame height around the centre: the corners stay white.
        const Rgb corner = PixelOf(frame, 1, 1);
        EXPECT_EQ(corner.r, 255);
        EXPECT_EQ(corner.g, 255);
    }
}

TEST(RenderJobLayers, RenderFramesShowsASavedDocument)
{
    REQUIRE_IMAGEMAGICK(identify, "identify");
    ScratchFolder folder;
    ShapeBench bench(64, 48);
    bench.Shape(bench.Square(-0.5f, 0.5f, 0.5f, -0.5f), kFillRed, kLineBlue, 0.0f, true, false);
    bench.Ready();
    bench.doc.SetPath((folder / "square.celv").c_str());
    ASSERT_EQ(bench.doc.Save(nullptr), 0);

    const std::string out = folder / "square.png";
    CommandResult run = RunCommand(
        std::string(CELVANE_RENDER_FRAMES) + " '" + (folder / "square.celv") + "' 0 0 '" + out + "' 128 96");
    ASSERT_EQ(WEXITSTATUS(run.status), 0) << run.output;
    // Twice the size: the square still spans the middle half, on a transparent background.
    CommandResult pixels = RunCommand(identify + " -format '%w %h %[pixel:p{64,48}] %[pixel:p{2,2}]' '"
        + (folder / "square0000.png") + "'");
    EXPECT_EQ(pixels.output, "128 96 srgba(220,30,20,1) srgba(0,0,0,0)");
}

// A picture at its own size on whole pixels comes out as the file, texel for pixel, and one shown
// at twice its size (supersampled) as ImageMagick enlarges it bilinearly: in its place, not half
// a pixel to the right. Mirrored, it is the file flopped.
TEST(RenderJobLayers, PicturesLandTexelForPixel)
{
    REQUIRE_IMAGEMAGICK(convert, "convert");
    const std::string compare = ImageMagickTool("compare");
    ScratchFolder folder;
    const std::string checker = folder / "checker.png";
    ASSERT_EQ(RunCommand(convert + " -size 32x32 pattern:checkerboard -depth 8 PNG24:'" + checker + "'").status, 0);
    struct Case {
        const char* what;
        const char* shape; // "shape" line: width and height in frame units (the frame is 2 high)
        const char* scale; // x and y scale of the layer
        const char* expected; // ImageMagick's making of the expected picture from the file
        int left, top;
        const char* fuzz; // ImageMagick filters at 16 bits: its blends may round the other way
    };
    const Case cases[] = {
        { "own size", "-1 -1", "1 1", "", 104, 74, "" },
        { "twice the size", "0.7111111 0.7111111", "1 1", "-filter triangle -resize 200%", 88, 58, "-fuzz 0.5%" },
        { "mirrored", "-1 -1", "-1 1", "-flop", 104, 74, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string doc = folder / "picture.celv";
        std::ofstream(doc) << "application/x-vnd.qv_vorndoc\nversion 19\ndimensions 240 180\nframe_range 1 1\n"
                              "fps 24\nlayer_type 2\n{\n\tname \"Picture\"\n\tscale\n\t[\n\t\tkeys 1\n\t\t\t0 1 0.1 0.5 "
                           << c.scale << " 1\n\t]\n\t### image layer values\n\timage \"checker.png\"\n\tshape "
                           << c.shape << "\n}\n";
        const std::string out = folder / "frame.png";
        CommandResult run = RunCommand(std::string(CELVANE_RENDER_FRAMES) + " '" + doc + "' 1 1 '" + out + "'");
        ASSERT_EQ(WEXITSTATUS(run.status), 0) << run.output;
        const std::string expected = folder / "expected.png";
        ASSERT_EQ(RunCommand(convert + " -size 240x180 xc:none \\( '" + checker + "' " + c.expected + " \\) -geometry +"
                      + std::to_string(c.left) + "+" + std::to_string(c.top) + " -composite '" + expected + "'")
                      .status,
            0);
        CommandResult differ = RunCommand(
            compare + " -metric AE " + c.fuzz + " '" + (folder / "frame0001.png") + "' '" + expected + "' null: 2>&1");
        EXPECT_EQ(differ.output, "0");
    }
}

// A picture no reader takes draws the placeholder and is named once, with the reason, on the
// standard error of the tool, however many frames and threads load it.
TEST(RenderJobLayers, UnreadablePicturesAreNamedOnce)
{
    REQUIRE_IMAGEMAGICK(convert, "convert");
    ScratchFolder folder;
    const std::string tiff = folder / "scan.tif";
    ASSERT_EQ(RunCommand(convert + " -size 8x8 xc:blue '" + tiff + "'").status, 0);
    const std::string doc = folder / "scan.celv";
    std::ofstream(doc) << "application/x-vnd.qv_vorndoc\nversion 19\ndimensions 64 48\nframe_range 1 3\nfps 24\n"
                          "layer_type 2\n{\n\tname \"Scan\"\n\t### image layer values\n\timage \"scan.tif\"\n}\n";
    CommandResult run = RunCommand(
        std::string(CELVANE_RENDER_FRAMES) + " '" + doc + "' 1 3 '" + (folder / "out.png") + "' --workers 2");
    ASSERT_EQ(WEXITSTATUS(run.status), 0) << run.output;
    EXPECT_EQ(run.output,
        "The picture " + tiff
            + " could not be read: pictures of this kind are not supported (Celvane reads JPEG, PNG, BMP, GIF and "
              "Targa pictures).\n");
}

// So is a sound an audio layer cannot play, however many frames and threads read the document.
TEST(RenderJobLayers, UnreadableSoundsAreNamedOnce)
{
    ScratchFolder folder;
    const std::string wav = folder / "voice.wav";
    // A WAV header cut inside its format chunk.
    std::ofstream(wav, std::ios::binary) << std::string("RIFF\x24\x08\0\0WAVEfmt \x10\0\0\0\x01\0", 22);
    const std::string doc = folder / "voice.celv";
    std::ofstream(doc) << "application/x-vnd.qv_vorndoc\nversion 19\ndimensions 64 48\nframe_range 1 3\nfps 24\n"
                          "layer_type 9\n{\n\tname \"Voice\"\n\taudio_file \"voice.wav\"\n}\n";
    CommandResult run = RunCommand(
        std::string(CELVANE_RENDER_FRAMES) + " '" + doc + "' 1 3 '" + (folder / "out.png") + "' --workers 2");
    ASSERT_EQ(WEXITSTATUS(run.status), 0) << run.output;
    EXPECT_EQ(run.output, "The sound " + wav + " could not be read: the WAV file ends inside its header.\n");
}

// So is a model's texture that cannot be read: its faces keep their colour.
TEST(RenderJobLayers, UnreadableTexturesAreNamedOnce)
{
    ScratchFolder folder;
    // A PNG cut inside its header.
    std::ofstream(folder / "skin.png", std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    std::ofstream(folder / "box.mtl") << "newmtl skin\nKd 1 0 0\nmap_Kd skin.png\n";
    std::ofstream(folder / "box.obj") << "mtllib box.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\n"
                                         "usemtl skin\nf 1/1 2/2 3/3\n";
    const std::string doc = folder / "box.celv";
    std::ofstream(doc) << "application/x-vnd.qv_vorndoc\nversion 19\ndimensions 64 48\nframe_range 1 3\nfps 24\n"
                          "layer_type 8\n{\n\tname \"Box\"\n\t### mesh3d layer values\n\texternal_model \"box.obj\"\n}\n";
    CommandResult run = RunCommand(
        std::string(CELVANE_RENDER_FRAMES) + " '" + doc + "' 1 3 '" + (folder / "out.png") + "' --workers 2");
    ASSERT_EQ(WEXITSTATUS(run.status), 0) << run.output;
    EXPECT_EQ(run.output,
        "The texture " + (folder / "skin.png") + " could not be read: the PNG file ends before its picture does.\n");
}

} // namespace

namespace {

// An outline-only shape whose width is no width at all, or none a stroke can have (from a
// script, an imported file or a damaged record), in its style or at its points, draws as no
// outline: the background and the shapes around it come out as they would without it. Noisy
// lines multiply the widths, so they take the same guarded width.
TEST(RenderJobLayers, OutlinesWithoutAUsableWidthLeaveTheRestOfTheFrame)
{
    const float widths[] = { 0.0f, -0.05f, 1e-7f, 1e-5f, INFINITY, -INFINITY, NAN };
    for (const bool atPoints : { false, true }) {
        for (const bool noisy : { false, true }) {
            for (const bool effects : { false, true }) {
                for (const float width : widths) {
                    SCOPED_TRACE(testing::Message() << "width " << width << (atPoints ? " at the points" : "")
                                                    << (noisy ? ", noisy" : "") << (effects ? ", effects" : ""));
                    ShapeBench bench(64, 48);
                    bench.Shape(bench.Square(-1.2f, 0.5f, -0.2f, -0.5f), kFillRed, kLineBlue, 0.0f, true, false);
                    M_Shape* outline = bench.Shape(
                        bench.Square(0.2f, 0.5f, 1.2f, -0.5f), kFillRed, kLineBlue, width, false, true);
                    if (atPoints) {
                        outline->fMyStyle.fLineWidth = 0.01f;
                        for (int32_t i = 4; i < 8; i++)
                            bench.layer->fMesh.fPoints[i]->fWidth.SetValue(0, width);
                    }
                    bench.layer->fNoisyLines = noisy;
                    bench.Ready();
                    QV_BaseImage frame;
                    ASSERT_EQ(frame.Allocate(64, 48, 32), 0);
                    RenderSettings settings;
                    settings.SetDefaults();
                    settings.fDoc = &bench.doc;
                    settings.fImage = &frame;
                    settings.fShapeEffects = effects;
                    settings.fLayerEffects = effects;
                    RenderJob job;
                    job.fSettings = &settings;
                    while (job.RenderFrame()) { }
                    ASSERT_EQ(job.LastStatus(), 0) << job.LastError().CString();
                    for (const auto& [x, y] : { std::pair { 1, 1 }, std::pair { 1, 46 }, std::pair { 32, 24 },
                             std::pair { 48, 24 }, std::pair { 62, 2 } }) {
                        const Rgb white = PixelOf(frame, x, y);
                        EXPECT_EQ(white.r + white.g + white.b + white.a, 4 * 255) << x << "," << y;
                    }
                    const Rgb red = PixelOf(frame, 16, 24);
                    EXPECT_EQ(red.r, 220);
                    EXPECT_EQ(red.g, 30);
                    EXPECT_EQ(red.a, 255);
                }
            }
        }
    }
}

} // namespace
