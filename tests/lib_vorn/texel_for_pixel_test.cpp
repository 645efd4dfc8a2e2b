// Pictures at their own size on whole pixels come out of the render as the file itself, at every
// size, odd or even, wherever the layer moves them by whole pixels, with 3D allowed or not.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "../graphics/image_test_support.h"

namespace {

struct Offset {
    int dx, dy; // pixels right and down
};

constexpr Offset kOffsets[] = { { 0, 0 }, { 1, -2 }, { -3, 3 } };

// A document of the picture's size plus 8 and 6 pixels showing it at its own size, moved by each
// offset in turn on frames 1 to 3: unmoved, its top-left pixel is (4, 3).
std::string PictureDocument(int width, int picHeight, bool allow3d)
{
    const int height = picHeight + 6;
    std::string keys;
    for (int i = 0; i < 3; i++) {
        const double units = 2.0 / double(height);
        char line[96];
        std::snprintf(line, sizeof line, "\t\t\t%d 1 0.1 0.5 %.9g %.9g 0\n", i + 1,
            double(kOffsets[i].dx) * units, double(-kOffsets[i].dy) * units);
        keys += line;
    }
    return "application/x-vnd.qv_vorndoc\nversion 19\ndimensions " + std::to_string(width + 8) + " "
        + std::to_string(height) + "\nframe_range 1 3\nfps 24\nallow_3d " + (allow3d ? "true" : "false")
        + "\nlayer_type 2\n{\n\tname \"Picture\"\n\ttranslation\n\t[\n\t\tkeys 3\n" + keys
        + "\t]\n\t### image layer values\n\timage \"picture.png\"\n\tshape -1 -1\n}\n";
}

TEST(TexelForPixel, RandomPicturesOfEverySizeComeOutAsTheFile)
{
    REQUIRE_IMAGEMAGICK(convert, "convert");
    const std::string compare = ImageMagickTool("compare");
    ScratchFolder folder;
    const std::string picture = folder / "picture.png";
    for (const int size : { 1, 2, 3, 35, 36, 37, 151, 255, 256, 1023, 1999, 2000 }) {
        // Not square, so that a transposed picture cannot pass: one side odd when the other is even.
        const int height = size > 1 ? size - 1 : 1;
        ASSERT_EQ(RunCommand(convert + " -size " + std::to_string(size) + "x" + std::to_string(height)
                      + " xc: -seed 7 +noise Random -depth 8 PNG24:'" + picture + "'")
                      .status,
            0);
        for (const bool allow3d : { false, true }) {
            SCOPED_TRACE(std::to_string(size) + (allow3d ? " with 3D" : " flat"));
            const std::string doc = folder / "picture.celv";
            std::ofstream(doc) << PictureDocument(size, height, allow3d);
            CommandResult run = RunCommand(
                std::string(CELVANE_RENDER_FRAMES) + " '" + doc + "' 1 3 '" + (folder / "frame.png") + "'");
            ASSERT_EQ(WEXITSTATUS(run.status), 0) << run.output;
            for (int i = 0; i < 3; i++) {
                const Offset o = kOffsets[i];
                const std::string expected = folder / "expected.png";
                ASSERT_EQ(RunCommand(convert + " -size " + std::to_string(size + 8) + "x"
                              + std::to_string(height + 6) + " xc:none '" + picture + "' -geometry +"
                              + std::to_string(4 + o.dx) + "+" + std::to_string(3 + o.dy) + " -composite '"
                              + expected + "'")
                              .status,
                    0);
                const std::string frame = folder / ("frame000" + std::to_string(i + 1) + ".png");
                CommandResult differ
                    = RunCommand(compare + " -metric AE '" + frame + "' '" + expected + "' null: 2>&1");
                EXPECT_EQ(differ.output, "0") << "offset " << o.dx << ", " << o.dy;
            }
        }
    }
}

} // namespace
