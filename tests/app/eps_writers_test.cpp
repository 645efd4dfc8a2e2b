// EPS files as the programs that write them write them (Ghostscript, cairo, gnuplot, ImageMagick)
// and as people write them by hand with PostScript's long operator names, imported as a vector
// layer, drawn by render_frames and set beside Ghostscript's drawing of the same file: the shapes
// where Ghostscript puts them, the right way up, filled and stroked in its colours, and whatever
// the import left out said in its alert.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../graphics/image_test_support.h"
#include "eps_import.h"
#include "eps_parser.h"
#include "image_file.h"
#include "image_format_registry.h"
#include "m_mesh.h"
#include "m_point.h"
#include "meshlayer.h"
#include "vorndoc.h"

namespace {

namespace fs = std::filesystem;

std::string gSaid;

void RecordAlert(const char* line1, const char* line2, const char* line3)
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
    double tolerance = 0.12;
};

bool Have(const char* tool)
{
    return RunCommand(std::string("command -v ") + tool + " >/dev/null").status == 0;
}

int Distance(const Colour& a, const Colour& b)
{
    return std::max({ std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b) });
}

bool Near(const Colour& a, const Colour& b) { return Distance(a, b) < 60; }

// How far the colour's strongest channel of the wanted colour stands above its others.
int Lean(const Colour& c, const Colour& want)
{
    if (want.r >= want.g && want.r >= want.b)
        return c.r - std::max(c.g, c.b);
    if (want.g >= want.b)
        return c.g - std::max(c.r, c.b);
    return c.b - std::max(c.r, c.g);
}

bool Shows(const Colour& have, const Sample& s) { return s.thin ? Lean(have, s.colour) >= 15 : Near(have, s.colour); }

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
            + "' -background white -alpha remove -alpha off -fuzz 8% -trim +repage -resize '300x300!' '"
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

    // Ghostscript's drawing of the file at its bounding box.
    fs::path Ghostscript(const fs::path& eps)
    {
        const fs::path out = folder / (eps.stem().string() + "_gs.png");
        const CommandResult run = RunCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -dEPSCrop -r144 "
                                             "-dTextAlphaBits=4 -dGraphicsAlphaBits=4 -sOutputFile='"
            + out.string() + "' '" + eps.string() + "'");
        EXPECT_EQ(run.status, 0) << run.output;
        return out;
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
        if (c.tolerance <= 0) {
            EXPECT_TRUE(ours.empty()) << "something was imported";
            std::printf("%-30s %s  %s\n", c.name, ours.empty() ? "nothing imported" : "imported",
                gSaid.c_str());
            return;
        }
        if (ours.empty())
            std::printf("%-30s nothing imported  %s\n", c.name, gSaid.c_str());
        ASSERT_FALSE(ours.empty()) << "nothing was imported";
        const std::string theirs = Trimmed(Ghostscript(eps));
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
        std::printf("%-30s samples %d/%zu  RMSE %.3f  %s\n", c.name, shown, c.samples.size(), difference, gSaid.c_str());
    }

    fs::path folder;
    std::string convert;
    void (*fSavedAlert)(const char*, const char*, const char*) = nullptr;
    EPSParser fSavedParser = nullptr;
};

const char* kHeader = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 200\n%%EndComments\n";

// PostScript's long names by hand: each file draws a red shape low and wide, a blue one at the
// top right and a green stroke, so a drawing upside down or mirrored, a relative point read as
// absolute (or the other way) or a colour on the wrong paint shows in the samples.
std::vector<Case> HandWritten()
{
    const std::vector<Sample> layout = {
        { 0.30f, 0.85f, kRed }, // the red trapezium's lower part
        { 0.85f, 0.12f, kBlue }, // the blue square, top right
        { 0.10f, 0.10f, kWhite }, // top left stays empty
        { 0.50f, 0.30f, kWhite },
    };
    return {
        { "moveto lineto",
            std::string(kHeader)
                + "1 0 0 setrgbcolor\n10 10 moveto 190 10 lineto 150 70 lineto 50 70 lineto fill\n"
                  "0 0 0.8 setrgbcolor\n140 140 moveto 190 140 lineto 190 190 lineto 140 190 lineto closepath fill\n"
                  "0 0.6 0 setrgbcolor 6 setlinewidth\n20 100 moveto 100 100 lineto stroke\nshowpage\n",
            "", layout, {} },
        { "rmoveto rlineto",
            std::string(kHeader)
                + "1 0 0 setrgbcolor\n0 0 moveto 10 10 rmoveto 180 0 rlineto -40 60 rlineto -100 0 rlineto closepath fill\n"
                  "0 0 0.8 setrgbcolor\n140 140 moveto 50 0 rlineto 0 50 rlineto -50 0 rlineto closepath fill\n"
                  "0 0.6 0 setrgbcolor 6 setlinewidth\n20 100 moveto 80 0 rlineto stroke\nshowpage\n",
            "", layout, {} },
        { "curveto rcurveto",
            std::string(kHeader)
                + "1 0 0 setrgbcolor\n10 10 moveto 190 10 lineto 190 50 170 70 150 70 curveto 50 70 lineto "
                  "30 70 10 50 10 10 curveto fill\n"
                  "0 0 0.8 setrgbcolor\n140 140 moveto 50 0 rlineto 0 30 -20 50 -50 50 rcurveto closepath fill\n"
                  "0 0.6 0 setrgbcolor 6 setlinewidth\n20 100 moveto 20 20 60 20 80 0 rcurveto stroke\nshowpage\n",
            "", layout, {} },
        { "setgray setcmykcolor",
            std::string(kHeader)
                + "0 1 1 0 setcmykcolor\n10 10 moveto 190 10 lineto 150 70 lineto 50 70 lineto fill\n"
                  "0.2 setgray\n140 140 moveto 190 140 lineto 190 190 lineto 140 190 lineto fill\n"
                  "0 0 0 0.4 setcmykcolor 6 setlinewidth\n20 100 moveto 100 100 lineto stroke\n1 setgray\nshowpage\n",
            "", { { 0.30f, 0.85f, kRed }, { 0.85f, 0.12f, Colour { 51, 51, 51 } }, { 0.10f, 0.10f, kWhite } }, {} },
        // The page drawn upside down and halved, then set right by the transforms around it,
        // with gsave and grestore keeping a colour and a transform to their part.
        { "translate scale rotate concat",
            std::string(kHeader)
                + "gsave\n[1 0 0 -1 0 200] concat\n0 0 0.8 setrgbcolor\n140 10 moveto 190 10 lineto 190 60 lineto "
                  "140 60 lineto fill\n0 0.6 0 setrgbcolor\ngrestore\n"
                  "1 0 0 setrgbcolor\ngsave\n100 40 translate 2 2 scale\n-45 -15 moveto 45 -15 lineto 25 15 lineto "
                  "-25 15 lineto fill\ngrestore\n"
                  "gsave\n0 0.6 0 setrgbcolor\n60 100 translate 90 rotate 6 setlinewidth\n0 -40 moveto 0 40 lineto "
                  "stroke\ngrestore\nshowpage\n",
            "", layout, {} },
    };
}

// A cairo drawing: a rectangle, a stroked triangle and a filled circle, and with any argument
// after the file also a word and a small picture inside the circle's row.
const char* kCairoScript = R"(import sys
import cairo
s = cairo.PSSurface(sys.argv[1], 200, 160)
s.set_eps(True)
c = cairo.Context(s)
c.set_source_rgb(0.9, 0.1, 0.1)
c.rectangle(10, 10, 80, 50)
c.fill()
c.set_source_rgb(0, 0.6, 0)
c.set_line_width(6)
c.move_to(120, 20)
c.line_to(190, 20)
c.line_to(155, 90)
c.close_path()
c.stroke()
c.set_source_rgb(0, 0, 0.8)
c.arc(50, 120, 30, 0, 6.283185)
c.fill()
if len(sys.argv) > 2:
    c.set_source_rgb(0, 0, 0)
    c.set_font_size(14)
    c.move_to(110, 130)
    c.show_text('Hi')
    img = cairo.ImageSurface(cairo.FORMAT_RGB24, 8, 8)
    ic = cairo.Context(img)
    ic.set_source_rgb(0.5, 0.5, 0)
    ic.paint()
    c.set_source_surface(img, 150, 120)
    c.paint()
s.finish()
)";

// The same three shapes as PostScript for Ghostscript's eps2write to write again.
const char* kGhostscriptSource = "%!PS\n0.9 0.1 0.1 setrgbcolor\n10 100 moveto 90 100 lineto 90 150 lineto 10 150 lineto "
                                 "closepath fill\n0 0.6 0 setrgbcolor 6 setlinewidth\n120 140 moveto 190 140 lineto "
                                 "155 70 lineto closepath stroke\n0 0 0.8 setrgbcolor\n80 40 moveto 50 40 30 0 360 arc "
                                 "fill\nshowpage\n";

const char* kGnuplotScript = "set terminal postscript eps color solid size 3,2\nset output ARG1\nunset key\n"
                             "unset border\nunset tics\nset xrange [0:10]\nset yrange [0:10]\n"
                             "plot x lc rgb '#dd0000' lw 2, 10 - x lc rgb '#0000cc' lw 2\n";

// The cairo drawing: red at the top left, the green triangle's outline at the top right, blue
// at the bottom left.
const std::vector<Sample> kThreeShapes = {
    { 0.15f, 0.15f, kRed },
    { 0.75f, 0.07f, kGreen }, // the triangle's top edge
    { 0.78f, 0.25f, kWhite }, // inside the triangle
    { 0.22f, 0.78f, kBlue },
    { 0.90f, 0.90f, kWhite },
};

std::vector<Case> Writers()
{
    std::vector<Case> cases;
    if (RunCommand("/usr/bin/python3 -c 'import cairo'").status == 0) {
        const std::string write = std::string("cat > cairo_write.py <<'END'\n") + kCairoScript + "END\n"
            + "/usr/bin/python3 cairo_write.py \"$EPS\"";
        cases.push_back({ "cairo", "", write, kThreeShapes, {} });
        cases.push_back({ "cairo with text and a picture", "", write + " more", kThreeShapes,
            { "left out", "images", "text", "clipping" } });
    } else {
        ADD_FAILURE() << "python3-cairo is not installed (tools/install-deps.sh test brings it)";
    }
    cases.push_back({ "Ghostscript eps2write", "",
        std::string("cat > source.ps <<'END'\n") + kGhostscriptSource
            + "END\ngs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=eps2write -sOutputFile=\"$EPS\" source.ps",
        kThreeShapes, {} });
    // ImageMagick writes its pictures as an image in PostScript: nothing is a path.
    cases.push_back({ "ImageMagick", "",
        "convert -size 60x40 xc:white -fill red -draw 'rectangle 5,5 30,20' \"eps2:$EPS\"", {},
        { "Nothing could be imported", "images" }, 0 });
    if (Have("gnuplot")) {
        cases.push_back({ "gnuplot", "",
            std::string("cat > plot.gp <<'END'\n") + kGnuplotScript + "END\ngnuplot -c plot.gp \"$EPS\"",
            { { 0.01f, 0.01f, kBlue, true }, { 0.01f, 0.99f, kRed, true }, { 0.99f, 0.01f, kRed, true },
                { 0.99f, 0.99f, kBlue, true }, { 0.5f, 0.2f, kWhite }, { 0.2f, 0.5f, kWhite } },
            { "left out", "clipping", "the operators it does not read" } });
    } else {
        ADD_FAILURE() << "gnuplot is not installed (tools/install-deps.sh test brings it)";
    }
    return cases;
}

TEST_F(EPSWriters, ImportedDrawingsMatchGhostscript)
{
    if (!Have("gs"))
        GTEST_SKIP() << "Ghostscript is not installed (tools/install-deps.sh test brings it)";
    convert = ImageMagickTool("convert");
    if (convert.empty())
        GTEST_SKIP() << "ImageMagick is not installed";
    std::vector<Case> cases = HandWritten();
    for (const Case& c : Writers())
        cases.push_back(c);
    for (const Case& c : cases)
        Check(c);
}

} // namespace
