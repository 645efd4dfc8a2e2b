// Inline images as Ghostscript writes them into a flattened drawing: only a mask that paints
// every sample is a rectangle; a picture, a mask with a hole, or data the reader cannot decode
// is not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>

#include "eps_inline_image.h"

namespace {

TEST(EPSInlineImage, OnlyMasksWithoutHolesAreRectangles)
{
    struct Row {
        const char* dict;
        const char* data;
        EPSInlineImage is;
    };
    const Row rows[] = {
        // dvips's rule: one sample, 0 paints.
        { "/IM true /W 1 /H 1 /BPC 1 /F/A85", "!!~>", EPSInlineImage::kSolidMask },
        { "/ImageMask true /Width 1 /Height 1 /Filter /ASCII85Decode", "!!~>", EPSInlineImage::kSolidMask },
        // Rows fill whole bytes: the bits past the width are no samples.
        { "/IM true /W 3 /H 2 /BPC 1 /F/AHx", "1f 1f>", EPSInlineImage::kSolidMask },
        { "/IM true /W 3 /H 2 /BPC 1 /F/AHx", "1f 3f>", EPSInlineImage::kMask },
        // Decoded the other way round, 1 paints.
        { "/IM true /W 8 /H 1 /D [1 0] /F/AHx", "ff>", EPSInlineImage::kSolidMask },
        { "/IM true /W 8 /H 1 /D [1 0] /F/AHx", "00>", EPSInlineImage::kMask },
        // A checkerboard, data cut short, a filter not read here.
        { "/IM true /W 8 /H 2 /F/AHx", "55aa>", EPSInlineImage::kMask },
        { "/IM true /W 8 /H 2 /F/AHx", "00>", EPSInlineImage::kMask },
        { "/IM true /W 1 /H 1 /F/Fl", "x", EPSInlineImage::kMask },
        // A picture of one black sample is a picture.
        { "/W 1 /H 1 /BPC 8 /CS/G /F/AHx", "00>", EPSInlineImage::kPicture },
    };
    for (const Row& row : rows)
        EXPECT_EQ(EPSReadInlineImage(row.dict, row.data), row.is) << row.dict << " | " << row.data;
}

// The colour Ghostscript shows for the inks (its own colour management); false without it.
bool GhostscriptShows(int c, int m, int y, int k, int rgb[3])
{
    char command[400];
    std::snprintf(command, sizeof command,
        "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -g1x1 -r72 -sOutputFile=- "
        "-c '%g %g %g %g setcmykcolor 0 0 1 1 rectfill showpage' 2>/dev/null | tail -c 3",
        c / 255.0, m / 255.0, y / 255.0, k / 255.0);
    FILE* pipe = popen(command, "r");
    if (!pipe)
        return false;
    unsigned char bytes[3] = {};
    const size_t got = std::fread(bytes, 1, 3, pipe);
    pclose(pipe);
    for (int i = 0; i < 3; i++)
        rgb[i] = bytes[i];
    return got == 3;
}

// A gradient's CMYK samples, as a flattened drawing holds a shading in CMYK, come in as
// Ghostscript shows those inks.
TEST(EPSInlineImage, CMYKGradientsShowAsGhostscriptShowsThem)
{
    int white[3] = {};
    if (!GhostscriptShows(0, 0, 0, 0, white))
        GTEST_SKIP() << "Ghostscript is not installed (tools/install-deps.sh run brings it)";
    std::string data;
    char sample[16];
    for (int i = 0; i < 16; i++) {
        std::snprintf(sample, sizeof sample, "%02x%02x%02x00 ", i * 4, i * 8, i * 8);
        data += sample;
    }
    EPSGradient gradient;
    ASSERT_EQ(EPSReadInlineImage("/W 16 /H 1 /BPC 8 /CS /DeviceCMYK /F/AHx", data + ">", &gradient),
        EPSInlineImage::kGradient);
    for (const int i : { 0, 8, 15 }) {
        SCOPED_TRACE(i);
        int want[3] = {};
        ASSERT_TRUE(GhostscriptShows(i * 4, i * 8, i * 8, 0, want));
        for (int ch = 0; ch < 3; ch++)
            EXPECT_NEAR(gradient.rgb[size_t(i) * 3 + size_t(ch)], want[ch], 3);
    }
}

} // namespace

namespace {

// A gradient of w by h samples, each sample's colour given by its column and row.
template <typename Colour> EPSGradient Made(int32_t w, int32_t h, Colour colour)
{
    EPSGradient g { w, h, {} };
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) {
            const auto [r, gr, b] = colour(x, y);
            g.rgb.insert(g.rgb.end(), { uint8_t(r), uint8_t(gr), uint8_t(b) });
        }
    return g;
}

// The bands tile the gradient, no sample covered twice or left out, each in a colour near every
// sample it covers; an axial gradient along the rows comes as bands across its whole height; one
// that cannot be drawn in as few as asked gives none.
TEST(EPSGradientBands, TileTheGradientInItsColoursWithinTheCount)
{
    const struct {
        const char* name;
        EPSGradient gradient;
        size_t most;
        bool across;
    } rows[] = {
        { "axial", Made(250, 40, [](int32_t x, int32_t) { return std::tuple { 255 - x, 0, x * 204 / 249 }; }), 800, true },
        { "radial", Made(120, 90, [](int32_t x, int32_t y) {
              const int32_t d = std::min(255, int32_t(std::hypot(x - 60, (y - 45) * 2) * 2));
              return std::tuple { 255 - d, 255 - d / 2, d };
          }), 800, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const EPSGradient& g = row.gradient;
        const std::vector<EPSBand> bands = EPSGradientBands(g, row.most);
        ASSERT_FALSE(bands.empty());
        EXPECT_LE(bands.size(), row.most);
        std::vector<int32_t> covered(size_t(g.width * g.height), 0);
        int32_t worst = 0;
        for (const EPSBand& b : bands) {
            if (row.across) {
                EXPECT_EQ(b.y0, 0);
                EXPECT_EQ(b.y1, g.height);
            }
            for (int32_t y = b.y0; y < b.y1; y++)
                for (int32_t x = b.x0; x < b.x1; x++) {
                    covered[size_t(y * g.width + x)]++;
                    const uint8_t* s = &g.rgb[size_t(y * g.width + x) * 3];
                    worst = std::max({ worst, std::abs(s[0] - b.r), std::abs(s[1] - b.g), std::abs(s[2] - b.b) });
                }
        }
        EXPECT_EQ(std::count(covered.begin(), covered.end(), 1), int64_t(covered.size()));
        EXPECT_LE(worst, 24);
    }
    EXPECT_TRUE(EPSGradientBands(rows[1].gradient, 1).empty());
    EXPECT_TRUE(EPSGradientBands(EPSGradient { 4, 4, {} }, 100).empty());
}

} // namespace
