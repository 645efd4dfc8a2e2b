// render_frames on several workers, where the render path meets what the threads share: the
// placeholder of a picture that cannot be read, and the script host of layer scripts.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "../graphics/image_test_support.h"
#include "imagelayer.h"
#include "shape_render_support.h"

namespace {

std::string Render(const ScratchFolder& folder, const std::string& doc, int last, const std::string& stem,
    const std::string& options)
{
    CommandResult run = RunCommand(std::string(CELVANE_RENDER_FRAMES) + " '" + doc + "' 0 " + std::to_string(last)
        + " '" + (folder / stem) + ".png' " + options);
    EXPECT_EQ(run.status, 0) << run.output;
    return run.output;
}

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Frame(const std::string& stem, int frame)
{
    char number[8];
    std::snprintf(number, sizeof number, "%04d", frame);
    return stem + number + ".png";
}

// Every worker that reads the document meets the missing pictures at the same moment; under the
// sanitizers a shared placeholder made twice ends the run.
TEST(RenderFramesThreads, PicturesThatCannotBeReadRenderOnManyWorkers)
{
    ScratchFolder folder;
    {
        std::ofstream(folder / "broken.png") << "not a picture";
    }
    ShapeBench bench(48, 36);
    bench.Shape(bench.Square(-0.5f, 0.5f, 0.5f, -0.5f), kFillRed, kLineBlue, 0.0f, true, false);
    for (const std::string& path : { folder / "gone.png", folder / "broken.png" }) {
        auto* picture = new ImageLayer();
        picture->SetSourceImage(path.c_str());
        ASSERT_TRUE(bench.doc.AddLayer(picture));
    }
    bench.doc.SetEndFrame(23);
    bench.Ready();
    const std::string doc = folder / "pictures.celv";
    bench.doc.SetPath(doc.c_str());
    ASSERT_EQ(bench.doc.Save(nullptr), 0);

    constexpr int kLast = 23;
    Render(folder, doc, kLast, "one", "--workers 1");
    for (int run = 0; run < 3; run++) {
        SCOPED_TRACE(run);
        const std::string stem = "many" + std::to_string(run);
        Render(folder, doc, kLast, stem, "--workers 8");
        for (int frame = 0; frame <= kLast; frame += 7)
            EXPECT_EQ(Bytes(Frame(folder / stem, frame)), Bytes(Frame(folder / "one", frame))) << frame;
    }
}

// A layer script that moves its layer by the frame number: the square walks right, by a quarter
// of a unit (six pixels) a frame, and the export is the same on one thread as by default.
TEST(RenderFramesThreads, ALayerScriptMovesItsLayerAtEveryFrame)
{
    REQUIRE_IMAGEMAGICK(convert, "convert");
    ScratchFolder folder;
    const std::string script = folder / "walk.lua";
    {
        std::ofstream(script) << "function LayerScript(info)\n"
                                 "  info.layer.fTranslation.value.x = info.frame * 0.25\n"
                                 "end\n";
    }
    ShapeBench bench(64, 48);
    bench.Shape(bench.Square(-0.5f, 0.5f, 0.5f, -0.5f), kFillRed, kLineBlue, 0.0f, true, false);
    ASSERT_TRUE(bench.layer->SetLayerScript(script.c_str()));
    bench.doc.SetEndFrame(4);
    bench.Ready();
    const std::string doc = folder / "walk.celv";
    bench.doc.SetPath(doc.c_str());
    ASSERT_EQ(bench.doc.Save(nullptr), 0);

    const std::string note = Render(folder, doc, 4, "walk", "--allow-scripts");
    EXPECT_NE(note.find("Rendering on one thread: the document's layer scripts share one script state"),
        std::string::npos)
        << note;
    Render(folder, doc, 4, "single", "--workers 1 --allow-scripts");
    // At frame f the square spans x 20 + 6f to 44 + 6f.
    for (int frame = 0; frame <= 4; frame += 2) {
        SCOPED_TRACE(frame);
        const std::string png = Frame(folder / "walk", frame);
        const int left = 20 + 6 * frame;
        CommandResult pixels = RunCommand(convert + " '" + png + "' -format '%[fx:int(255*p{" + std::to_string(left + 2)
            + ",24}.r)] %[fx:int(255*p{" + std::to_string(left - 3) + ",24}.a)]' info:");
        EXPECT_EQ(pixels.output, "220 0");
        EXPECT_EQ(Bytes(png), Bytes(Frame(folder / "single", frame)));
    }
}

// A document's layer scripts are its own code: without --allow-scripts none runs, not even the
// file's first lines, and one line says so; with it they run.
TEST(RenderFramesThreads, LayerScriptsRunOnlyWhenAllowed)
{
    ScratchFolder folder;
    const std::string marker = folder / "marker.txt";
    const std::string script = folder / "marker.lua";
    {
        std::ofstream(script) << "local f = io.open('" << marker << "', 'w') f:write('ran') f:close()\n"
                                 "function LayerScript(info) end\n";
    }
    ShapeBench bench(32, 24);
    bench.Shape(bench.Square(-0.5f, 0.5f, 0.5f, -0.5f), kFillRed, kLineBlue, 0.0f, true, false);
    ASSERT_TRUE(bench.layer->SetLayerScript(script.c_str()));
    bench.doc.SetEndFrame(2);
    bench.Ready();
    const std::string doc = folder / "marker.celv";
    bench.doc.SetPath(doc.c_str());
    ASSERT_EQ(bench.doc.Save(nullptr), 0);
    ASSERT_FALSE(std::filesystem::exists(marker));

    for (const char* options : { "", "--workers 1", "--workers 3" }) {
        SCOPED_TRACE(options);
        const std::string output = Render(folder, doc, 2, "held", options);
        EXPECT_FALSE(std::filesystem::exists(marker));
        size_t lines = 0;
        for (size_t at = output.find(script); at != std::string::npos; at = output.find(script, at + 1))
            lines++;
        EXPECT_EQ(lines, 1u) << output;
        EXPECT_NE(output.find("layer scripts not run (give --allow-scripts to run them): " + script), std::string::npos)
            << output;
    }
    const std::string output = Render(folder, doc, 2, "allowed", "--allow-scripts");
    EXPECT_EQ(Bytes(marker), "ran");
    EXPECT_EQ(output.find("not run"), std::string::npos) << output;
}

} // namespace
