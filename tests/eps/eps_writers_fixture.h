#pragma once

// The fixture of the comparison tests: an EPS file, written as given or by a writer's own tool,
// imported and drawn beside Ghostscript's drawing of it, the two compared and the alert judged.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "../graphics/image_test_support.h"
#include "eps_flatten.h"
#include "eps_import.h"
#include "eps_parser.h"
#include "image_file.h"
#include "image_format_registry.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "vorndoc.h"

namespace fs = std::filesystem;

inline std::string gSaid;

inline void RecordAlert(const char* line1, const char* line2, const char* line3)
{
    for (const char* line : { line1, line2, line3 })
        if (line && *line)
            gSaid += std::string(line) + " ";
}

struct Colour {
    int r, g, b;
};

constexpr Colour kWhite { 255, 255, 255 };
constexpr Colour kRed { 230, 25, 25 };
constexpr Colour kGreen { 0, 153, 0 };
constexpr Colour kBlue { 0, 0, 204 };

// A point of the drawing, as a fraction of its inked box from the top left, and the colour
// Ghostscript and the import must both show there. On a line drawn thinner than a pixel (the
// width of gnuplot's lines is set by procedures the import does not follow) the colour is
// anti-aliased towards white: there the pixel need only lean towards it.
struct Sample {
    float x, y;
    Colour colour;
    bool thin = false;
};

struct Case {
    const char* name;
    // The file itself, or a command that writes it to $EPS (empty text then).
    std::string text;
    std::string command;
    std::vector<Sample> samples;
    // What the alert must say (each part), or nothing at all when empty.
    std::vector<std::string> said;
    // Largest root-mean-square difference of the two drawings, 0 to 1 (at 0 no comparison: the
    // drawing is not imported).
    double tolerance = 0.15;
    // The share of the pixels of each colour of Ghostscript's drawing that the import must show
    // in that colour (0: not judged, as for lines thinner than a pixel).
    double coverage = 0;
    // What the alert must not say.
    std::vector<std::string> unsaid = {};
    // The file (in the folder, written by the command) that Ghostscript draws to judge by, where
    // it cannot judge the file itself: the source a converter read, or the same drawing with a
    // sound bounding box. Empty: the file imported.
    std::string reference = {};
};

inline bool Have(const char* tool)
{
    return RunCommand(std::string("command -v ") + tool + " >/dev/null").status == 0;
}

inline int Distance(const Colour& a, const Colour& b)
{
    return std::max({ std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b) });
}

inline bool Near(const Colour& a, const Colour& b) { return Distance(a, b) < 60; }

// How far the colour's strongest channel of the wanted colour stands above its others.
inline int Lean(const Colour& c, const Colour& want)
{
    if (want.r >= want.g && want.r >= want.b)
        return c.r - std::max(c.g, c.b);
    if (want.g >= want.b)
        return c.g - std::max(c.r, c.b);
    return c.b - std::max(c.r, c.g);
}

inline bool Shows(const Colour& have, const Sample& s) { return s.thin ? Lean(have, s.colour) >= 15 : Near(have, s.colour); }

class EPSWriters : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::path(::testing::TempDir()) / "eps_writers";
        fs::remove_all(folder);
        fs::create_directories(folder);
        fSavedAlert = gEPSAlert;
        gEPSAlert = RecordAlert;
        fSavedParser = SetEPSParser(ReadEPSIntoMesh);
        ImageFormatRegistry::Init();
    }
    void TearDown() override
    {
        gEPSAlert = fSavedAlert;
        SetEPSParser(fSavedParser);
    }

    // The drawing with its white margin cut away and brought to one size, so that drawings
    // made at different sizes line up.
    std::string Trimmed(const fs::path& png)
    {
        const fs::path out = png.parent_path() / (png.stem().string() + "_trim.png");
        const CommandResult run = RunCommand(convert + " '" + png.string()
            + "' -background white -alpha remove -alpha off -bordercolor white -border 2 -fuzz 8% -trim +repage -resize '300x300!' '"
            + out.string() + "'");
        EXPECT_EQ(run.status, 0) << run.output;
        return out.string();
    }

    static Colour Pixel(const QV_BaseImage& image, int32_t x, int32_t y)
    {
        const QV_PixelBuffer& b = image.buffer;
        x = std::clamp(x, 0, b.width - 1);
        y = std::clamp(y, 0, b.height - 1);
        const uint8_t* p = b.pixels + y * b.rowBytes + x * b.bytesPerPixel;
        return Colour { p[2], p[1], p[0] };
    }

    // The colour at the point, or for a colour other than white the one closest to it a few
    // pixels around, so that a line is found where it passes.
    static Colour At(const QV_BaseImage& image, const Sample& s)
    {
        const int32_t px = int32_t(s.x * float(image.buffer.width));
        const int32_t py = int32_t(s.y * float(image.buffer.height));
        const int32_t reach = Near(s.colour, kWhite) ? 0 : 4;
        Colour best = Pixel(image, px, py);
        for (int32_t dy = -reach; dy <= reach; dy++)
            for (int32_t dx = -reach; dx <= reach; dx++) {
                const Colour c = Pixel(image, px + dx, py + dy);
                if (s.thin ? Lean(c, s.colour) > Lean(best, s.colour) : Distance(c, s.colour) < Distance(best, s.colour))
                    best = c;
            }
        return best;
    }

    // The least share, over the colours that cover a noticeable part of Ghostscript's drawing
    // (edges and white left aside), of that colour's pixels the import shows in it
    // at or beside the same place.
    static double Coverage(const QV_BaseImage& expected, const QV_BaseImage& got)
    {
        const int32_t w = expected.buffer.width, h = expected.buffer.height;
        struct Bucket {
            Colour colour;
            int32_t pixels = 0;
            int32_t shown = 0;
        };
        std::vector<Bucket> buckets;
        for (int32_t y = 0; y < h; y++)
            for (int32_t x = 0; x < w; x++) {
                const Colour want = Pixel(expected, x, y);
                if (Distance(want, kWhite) < 30)
                    continue;
                // Edges are anti-aliased where the two drawings put them: only a pixel inside an
                // area of its colour counts.
                bool inside = true;
                for (const auto& [dx, dy] : { std::pair { 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 } })
                    inside = inside && Distance(Pixel(expected, x + dx, y + dy), want) < 16;
                if (!inside)
                    continue;
                Bucket* bucket = nullptr;
                for (Bucket& b : buckets)
                    if (Distance(b.colour, want) < 24)
                        bucket = &b;
                if (!bucket) {
                    buckets.push_back(Bucket { want });
                    bucket = &buckets.back();
                }
                bucket->pixels++;
                bool shown = false;
                for (int32_t dy = -2; dy <= 2 && !shown; dy++)
                    for (int32_t dx = -2; dx <= 2 && !shown; dx++)
                        shown = Distance(Pixel(got, x + dx, y + dy), want) < 40;
                bucket->shown += shown ? 1 : 0;
            }
        double least = 1;
        for (const Bucket& b : buckets)
            if (b.pixels >= w * h / 200)
                least = std::min(least, double(b.shown) / double(b.pixels));
        return least;
    }

    // Ghostscript's drawing of the file at its bounding box (on a page of its size, the drawing
    // moved onto it at the start of the page, which a file that sets its page size starts again:
    // EPSCrop alone keeps to the page for a file whose first line says only %!PS).
    fs::path Ghostscript(const fs::path& eps)
    {
        const fs::path out = folder / (eps.stem().string() + "_gs.png");
        double box[4] = {};
        std::string page = "-dEPSCrop";
        if (EPSHeaderBox(eps.string(), box))
            page = "-dDEVICEWIDTHPOINTS=" + std::to_string(box[2] - box[0]) + " -dDEVICEHEIGHTPOINTS="
                + std::to_string(box[3] - box[1]) + " -dFIXEDMEDIA -c '<< /BeginPage { pop " + std::to_string(-box[0])
                + " " + std::to_string(-box[1]) + " translate } >> setpagedevice' -f";
        const CommandResult run = RunCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r144 "
                                             "-dTextAlphaBits=4 -dGraphicsAlphaBits=4 -sOutputFile='"
            + out.string() + "' " + page + " '" + eps.string() + "'");
        EXPECT_EQ(run.status, 0) << run.output;
        return out;
    }

    // The import fits the points' larger side to the frame's height, so lines along the edge
    // of a drawing as high as it is wide would stand half outside the frame, which Ghostscript's
    // drawing at its bounding box does not cut: the layer is shrunk, its line widths with it,
    // to leave a margin all round.
    static void Inset(VornDoc& doc)
    {
        auto* layer = dynamic_cast<MeshLayer*>(doc.GetSelectedLayer());
        ASSERT_NE(layer, nullptr);
        constexpr float kShrink = 0.8f;
        M_Mesh* mesh = layer->Mesh();
        for (int32_t i = 0; i < mesh->fNumPoints; i++) {
            M_Point* point = mesh->fPoints[i];
            point->fPos = QV_Vector2 { point->fPos.x * kShrink, point->fPos.y * kShrink };
            point->fAnimPos.SetValue(0, point->fPos);
        }
        for (int32_t i = 0; i < mesh->fNumShapes; i++)
            mesh->fShapes[i]->fMyStyle.fLineWidth *= kShrink;
    }

    // The file imported into a document on white and rendered; empty when nothing was imported.
    // The import fits the drawing's larger side to the frame's height, so the frame is wider
    // than high: a drawing wider than high keeps a margin all round.
    fs::path Ours(const fs::path& eps)
    {
        VornDoc doc;
        doc.SetShape(360, 288);
        doc.fBackColor = rgb_color { 255, 255, 255, 255 };
        doc.ImportEPS(eps.c_str(), nullptr);
        if (doc.CountLayers() == 0)
            return fs::path();
        Inset(doc);
        const fs::path saved = folder / (eps.stem().string() + ".celv");
        doc.SetPath(saved.c_str());
        EXPECT_EQ(doc.Save(nullptr), 0);
        const fs::path out = folder / (eps.stem().string() + "_ours.png");
        const CommandResult run = RunCommand(std::string(CELVANE_RENDER_FRAMES) + " '" + saved.string() + "' 0 0 '"
            + out.string() + "'");
        EXPECT_EQ(run.status, 0) << run.output;
        return folder / (eps.stem().string() + "_ours0000.png");
    }

    void Check(const Case& c)
    {
        SCOPED_TRACE(c.name);
        const fs::path eps = folder / (std::string(c.name) + ".eps");
        if (c.command.empty()) {
            std::ofstream(eps, std::ios::binary) << c.text;
        } else {
            const CommandResult made = RunCommand("cd '" + folder.string() + "' && EPS='" + eps.string() + "' && "
                + c.command);
            ASSERT_EQ(made.status, 0) << made.output;
        }
        gSaid.clear();
        const fs::path ours = Ours(eps);
        for (const std::string& part : c.said)
            EXPECT_NE(gSaid.find(part), std::string::npos) << "the alert does not say " << part << ":\n" << gSaid;
        if (c.said.empty()) {
            EXPECT_TRUE(gSaid.empty()) << gSaid;
        }
        for (const std::string& part : c.unsaid)
            EXPECT_EQ(gSaid.find(part), std::string::npos) << "the alert says " << part << ":\n" << gSaid;
        if (c.tolerance <= 0) {
            EXPECT_TRUE(ours.empty()) << "something was imported";
            std::printf("%-30s %s  %s\n", c.name, ours.empty() ? "nothing imported" : "imported",
                gSaid.c_str());
            return;
        }
        if (ours.empty())
            std::printf("%-30s nothing imported  %s\n", c.name, gSaid.c_str());
        ASSERT_FALSE(ours.empty()) << "nothing was imported";
        const std::string theirs = Trimmed(Ghostscript(c.reference.empty() ? eps : folder / c.reference));
        const std::string mine = Trimmed(ours);
        QV_BaseImage expected, got;
        ASSERT_EQ(LoadImageFile(theirs.c_str(), expected, 0), 0);
        ASSERT_EQ(LoadImageFile(mine.c_str(), got, 0), 0);
        int32_t shown = 0;
        for (const Sample& s : c.samples) {
            const Colour want = At(expected, s);
            const Colour have = At(got, s);
            shown += Shows(have, s) ? 1 : 0;
            EXPECT_TRUE(Shows(want, s)) << "Ghostscript at " << s.x << "," << s.y << ": " << want.r << " "
                                              << want.g << " " << want.b;
            EXPECT_TRUE(Shows(have, s)) << "import at " << s.x << "," << s.y << ": " << have.r << " " << have.g
                                              << " " << have.b;
        }
        // The whole drawing: a normalised root-mean-square difference, past anti-aliasing and
        // the few pixels of stroke ends and joins drawn differently.
        const CommandResult compared = RunCommand("/usr/bin/compare -metric RMSE '" + theirs + "' '" + mine + "' null:");
        const size_t open = compared.output.find('(');
        ASSERT_NE(open, std::string::npos) << compared.output;
        const double difference = std::atof(compared.output.c_str() + open + 1);
        EXPECT_LT(difference, c.tolerance) << compared.output;
        const double covered = Coverage(expected, got);
        EXPECT_GE(covered, c.coverage) << "a colour of Ghostscript's drawing is missing";
        std::printf("%-30s samples %d/%zu  RMSE %.3f  colours %.0f%%  %s\n", c.name, shown, c.samples.size(),
            difference, covered * 100, gSaid.c_str());
    }

    // Whether Ghostscript and ImageMagick are there to judge the drawings.
    bool Judges()
    {
        convert = ImageMagickTool("convert");
        return Have("gs") && !convert.empty();
    }

    fs::path folder;
    std::string convert;
    void (*fSavedAlert)(const char*, const char*, const char*) = nullptr;
    EPSParser fSavedParser = nullptr;
};
