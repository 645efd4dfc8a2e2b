// Soft edge, halo and shaded blurs rendered four times larger than the document: ImageMagick
// scales the large render down, and its edges must be as wide as those of the render at the
// document's size. A blur of 1,000 pixels is far beyond the box blur's usual reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "../graphics/image_test_support.h"
#include "image_format_registry.h"
#include "render_job.h"
#include "render_settings.h"
#include "shape_style_factory.h"
#include "ss_halo.h"
#include "ss_shaded.h"
#include "vector_shapes.h"
#include "vorndoc.h"

namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
constexpr int32_t kScale = 4;
// 250 pixels of the document, 1,000 of the large render.
constexpr float kBlur = 250.0f / kHeight;

const rgb_color kRed { 220, 40, 40, 255 };
const rgb_color kWhite { 250, 250, 250, 255 };
const rgb_color kBlack { 0, 0, 0, 255 };

class LargeBlurRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterShapeStyles();
        ImageFormatRegistry::Init();
    }
    void TearDown() override { ImageFormatRegistry::Free(); }

    // Renders frame 0 of the document at its size times scale into NAME.png; the file.
    std::string Render(VornDoc& doc, int32_t scale, const std::string& name)
    {
        QV_BaseImage image;
        EXPECT_EQ(image.Allocate(kWidth * scale, kHeight * scale, 32), 0);
        RenderSettings settings;
        settings.fDoc = &doc;
        settings.fImage = &image;
        settings.fPath = (folder / (name + ".png")).c_str();
        settings.fFormat = PngWriterIndex;
        RenderJob job;
        job.fSettings = &settings;
        while (job.RenderFrame()) { }
        EXPECT_EQ(job.LastStatus(), 0) << job.LastError().CString();
        return RenderJob::NumberedFileName(settings, 0).CString();
    }

    // Pixels from..to - 1 of the middle row of the file as ImageMagick decodes it, after the options.
    std::vector<Rgba> MiddleRow(
        const std::string& convert, const std::string& path, const std::string& options, int32_t from, int32_t to)
    {
        const CommandResult text = RunCommand(convert + " '" + path + "' " + options + " -depth 8 txt:-");
        std::vector<Rgba> pixels;
        EXPECT_EQ(text.status, 0) << text.output;
        EXPECT_TRUE(ParseImageMagickText(text.output, kWidth, kHeight, pixels)) << text.output.substr(0, 400);
        if (pixels.size() != size_t(kWidth) * kHeight)
            return {};
        const auto row = pixels.begin() + ptrdiff_t(kHeight / 2) * kWidth;
        return std::vector<Rgba>(row + from, row + to);
    }

    // The share of the row in the edge: neither within 5 % of the lowest value of the channel nor
    // within 5 % of the highest.
    static double EdgeShare(const std::vector<Rgba>& row, int Rgba::*channel)
    {
        if (row.empty())
            return -1;
        int low = 255, high = 0;
        for (const Rgba& p : row) {
            low = std::min(low, p.*channel);
            high = std::max(high, p.*channel);
        }
        const double margin = 0.05 * (high - low);
        int edge = 0;
        for (const Rgba& p : row)
            edge += p.*channel > low + margin && p.*channel < high - margin;
        return double(edge) / double(row.size());
    }

    // Renders the document at its size and four times larger; the edges of the channel in the
    // middle row (pixels from..to - 1) match once the large render is scaled down, and the value at
    // every pixel nearly.
    void ExpectSameEdges(const std::string& convert, VornDoc& doc, const std::string& name, int Rgba::*channel,
        int32_t from = 0, int32_t to = kWidth)
    {
        const std::string resize = "-resize " + std::to_string(kWidth) + "x" + std::to_string(kHeight) + "!";
        const std::vector<Rgba> small = MiddleRow(convert, Render(doc, 1, name + "_1x"), "", from, to);
        const std::vector<Rgba> large = MiddleRow(convert, Render(doc, kScale, name + "_4x"), resize, from, to);
        ASSERT_EQ(small.size(), large.size());
        const double smallShare = EdgeShare(small, channel);
        EXPECT_GT(smallShare, 0.2) << "the blur should reach far at the document's size";
        std::string profiles;
        for (size_t i = 0; i < small.size(); i += 8)
            profiles += std::to_string(small[i].*channel) + "/" + std::to_string(large[i].*channel) + " ";
        EXPECT_NEAR(EdgeShare(large, channel), smallShare, 0.03) << "every 8th pixel, small/large: " << profiles;
        int worst = 0;
        for (size_t i = 0; i < small.size(); i++)
            worst = std::max(worst, std::abs(small[i].*channel - large[i].*channel));
        EXPECT_LE(worst, 12);
    }

    ScratchFolder folder;
};

TEST_F(LargeBlurRender, SoftEdgeOfAThousandPixelsAtFourTimesMatchesTheDocumentsSize)
{
    REQUIRE_IMAGEMAGICK(convert, "convert");
    VornDoc doc;
    ASSERT_TRUE(doc.SetShape(kWidth, kHeight));
    MeshLayer* layer = NewLayer("Soft");
    AddRect(layer, -0.6f, 0.6f, 0.6f, -0.6f, kRed, kBlack, 0)->fMyStyle.SetSoftEdge(kBlur);
    doc.AddLayer(layer);
    ExpectSameEdges(convert, doc, "soft", &Rgba::a);
}

TEST_F(LargeBlurRender, HaloBlurOfAThousandPixelsAtFourTimesMatchesTheDocumentsSize)
{
    REQUIRE_IMAGEMAGICK(convert, "convert");
    VornDoc doc;
    ASSERT_TRUE(doc.SetShape(kWidth, kHeight));
    MeshLayer* layer = NewLayer("Halo");
    M_Shape* shape = AddRect(layer, -1.2f, 0.9f, 1.2f, -0.9f, kRed, kBlack, 0);
    auto* halo = new SS_Halo();
    halo->fInsetRadius.SetValue(0, 30.0f / kHeight);
    halo->fBlurRadius.SetValue(0, kBlur);
    shape->fMyStyle.fEffects[0] = halo;
    doc.AddLayer(layer);
    // The yellow glow shows in the green channel of the red shape (pixels 16 to 303).
    ExpectSameEdges(convert, doc, "halo", &Rgba::g, 20, 300);
}

TEST_F(LargeBlurRender, ShadedBlurOfAThousandPixelsAtFourTimesMatchesTheDocumentsSize)
{
    REQUIRE_IMAGEMAGICK(convert, "convert");
    VornDoc doc;
    ASSERT_TRUE(doc.SetShape(kWidth, kHeight));
    MeshLayer* layer = NewLayer("Shaded");
    // Light from the right: the shading lies along the left edge, softened far into the shape
    // (the left half of the middle row).
    AddRect(layer, -1.2f, 0.9f, 1.2f, -0.9f, kWhite, kBlack, 0)
        ->fMyStyle.SetShading(0, 20.0f / kHeight, kBlur, rgb_color { 0, 0, 0, 255 });
    doc.AddLayer(layer);
    ExpectSameEdges(convert, doc, "shaded", &Rgba::r, 20, 160);
}

} // namespace
