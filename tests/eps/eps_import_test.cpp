// EPS and older Illustrator drawings read into a mesh: paths, paints, colours, compound paths,
// the sections that are skipped, the files refused, and damaged input.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../core/scratch_folder.h"
#include "eps_import.h"
#include "eps_reading.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "path_builder.h"
#include "qv_filestream.h"
#include "qv_memstream.h"
#include "scoped_env.h"
#include "write_failure.h"

namespace {

std::vector<std::string> gAlerts;

// The alert's three lines, one after the other.
void RecordAlert(const char* line1, const char* line2, const char* line3)
{
    std::string said;
    for (const char* line : { line1, line2, line3 })
        said += std::string(line ? line : "") + "\n";
    gAlerts.push_back(said);
}

class EPSTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gAlerts.clear();
        fSaved = gEPSAlert;
        gEPSAlert = RecordAlert;
        // The reader alone: what Ghostscript makes of a file is judged beside its drawing.
        fSavedFlatten = gEPSFlatten;
        gEPSFlatten = nullptr;
    }
    void TearDown() override
    {
        gEPSAlert = fSaved;
        gEPSFlatten = fSavedFlatten;
    }
    void Read(const std::string& text, int32_t height = 240)
    {
        QV_MemStream stream;
        ASSERT_EQ(stream.Open(int32_t(text.size()) + 16), 0);
        stream.WriteBytes(text.data(), int32_t(text.size()));
        stream.Rewind();
        ReadEPSIntoMesh(&stream, &mesh, height, nullptr);
    }
    rgb_color Fill(int32_t shape) { return mesh.GetShape(shape)->fMyStyle.fFillCol.GetValue(0).AsColorStruct(); }
    rgb_color Line(int32_t shape) { return mesh.GetShape(shape)->fMyStyle.fLineCol.GetValue(0).AsColorStruct(); }

    M_Mesh mesh;
    void (*fSaved)(const char*, const char*, const char*) = nullptr;
    decltype(gEPSFlatten) fSavedFlatten = nullptr;
};

// The colour Ghostscript paints the inks c m y k in, through its own colour management; black
// when Ghostscript is not there to ask (the caller skips).
rgb_color GhostscriptShows(float c, float m, float y, float k)
{
    ScratchFolder scratch;
    char page[160];
    std::snprintf(page, sizeof page, "%%!PS\n%g %g %g %g setcmykcolor 0 0 10 10 rectfill showpage\n", double(c),
        double(m), double(y), double(k));
    scratch.Put("ink.ps", page);
    const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -g10x10 -r72 -sOutputFile='"
        + scratch.File("ink.ppm") + "' '" + scratch.File("ink.ps") + "'";
    if (std::system(command.c_str()) != 0)
        return rgb_color { 0, 0, 0, 255 };
    const std::string ppm = scratch.Get("ink.ppm");
    if (ppm.size() < 3)
        return rgb_color { 0, 0, 0, 255 };
    const size_t at = ppm.size() - 3;
    return rgb_color { uint8_t(ppm[at]), uint8_t(ppm[at + 1]), uint8_t(ppm[at + 2]), 255 };
}

bool HaveGhostscript() { return std::system("command -v gs >/dev/null 2>&1") == 0; }

// Colours a rounding apart: Ghostscript rounds its channels to bytes, the shapes' truncate, and the
// reader's conversion is drawn between points of its table.
void ExpectNear(const rgb_color& have, const rgb_color& want)
{
    EXPECT_NEAR(have.r, want.r, 3);
    EXPECT_NEAR(have.g, want.g, 3);
    EXPECT_NEAR(have.b, want.b, 3);
}

} // namespace

TEST_F(EPSTest, FilledTriangleHasNoOutlineAndStrokedPolylineStaysOpen)
{
    Read("10 20 m\n30 20 l\n30 40 l\nf\n");
    ASSERT_EQ(mesh.GetNumCurves(), 1);
    EXPECT_TRUE(mesh.GetCurve(0)->fClosed);
    EXPECT_EQ(mesh.GetNumPoints(), 3);
    ASSERT_EQ(mesh.GetNumShapes(), 1);
    EXPECT_TRUE(mesh.GetShape(0)->fHasFill);
    EXPECT_FALSE(mesh.GetShape(0)->fHasOutline);
    EXPECT_EQ(mesh.GetShape(0)->GetNumEdges(), 3);

    M_Mesh open;
    QV_MemStream stream;
    // (Round corners: a mitred one's tip would be a shape of its own.)
    const std::string text = "2 w 1 j\n10 20 m\n30 20 l\n30 40 l\nS\n";
    stream.Open(64);
    stream.WriteBytes(text.data(), int32_t(text.size()));
    stream.Rewind();
    ReadEPSIntoMesh(&stream, &open, 240, nullptr);
    ASSERT_EQ(open.GetNumCurves(), 1);
    EXPECT_FALSE(open.GetCurve(0)->fClosed);
    ASSERT_EQ(open.GetNumShapes(), 1);
    EXPECT_FALSE(open.GetShape(0)->fHasFill);
    EXPECT_TRUE(open.GetShape(0)->fHasOutline);
    EXPECT_EQ(open.GetShape(0)->GetNumEdges(), 2);
    // The document fits the points' 20-point extent to its height: the width is the same share.
    EXPECT_FLOAT_EQ(open.GetShape(0)->fMyStyle.fLineWidth, 2.0f / 20);
}

// A move ends the subpath before it as it was left: a fill closes it (a fill encloses), a stroke
// draws it open, and closepath before a stroke closes only the last.
TEST_F(EPSTest, AMoveLeavesTheSubpathBeforeItOpenForAStroke)
{
    // (Round corners: a mitred one's tip would be a shape of its own.)
    const std::string two
        = "1 setlinejoin 10 20 moveto 30 20 lineto 30 40 lineto\n50 20 moveto 70 20 lineto 70 40 lineto\n";
    struct {
        const char* paint;
        bool firstClosed, secondClosed;
        int32_t edges;
    } cases[] = {
        { "stroke", false, false, 4 },
        { "fill", true, true, 6 },
        { "eofill", true, true, 6 },
        { "closepath stroke", false, true, 5 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paint);
        mesh.Empty();
        Read(two + c.paint + "\n");
        ASSERT_EQ(mesh.GetNumCurves(), 2);
        EXPECT_EQ(mesh.GetCurve(0)->fClosed, c.firstClosed);
        EXPECT_EQ(mesh.GetCurve(1)->fClosed, c.secondClosed);
        ASSERT_EQ(mesh.GetNumShapes(), 1);
        EXPECT_EQ(mesh.GetShape(0)->GetNumEdges(), c.edges);
    }
    // A subpath that ends where it began is whole either way.
    mesh.Empty();
    Read("10 20 moveto 30 20 lineto 30 40 lineto 10 20 lineto\n50 20 moveto 70 20 lineto fill\n");
    ASSERT_GE(mesh.GetNumCurves(), 1);
    EXPECT_TRUE(mesh.GetCurve(0)->fClosed);
    EXPECT_EQ(mesh.GetCurve(0)->fNumPoints, 3);
}

// The bounding box cuts the drawing as its readers cut it: a fill to the box, a line across its
// width (its area filled in its colour), a hairline along its length; what stays inside is
// untouched.
TEST_F(EPSTest, TheBoundingBoxCutsWhatCrossesIt)
{
    const std::string box = "%%BoundingBox: 0 0 100 100\n1 0 0 setrgbcolor 0 0 1 RG\n";
    struct {
        const char* what;
        std::string drawing;
        bool fill, outline;
        float heightByWidth; // of the points' extent
    } cases[] = {
        { "a fill", "40 -50 moveto 60 -50 lineto 60 150 lineto 40 150 lineto fill", true, false, 100.0f / 20 },
        { "a wide line", "10 setlinewidth 50 -50 moveto 50 150 lineto stroke", true, false, 100.0f / 10 },
        { "a closed wide line", "10 setlinewidth 1 setlinejoin 20 20 moveto 80 20 lineto 80 150 lineto 20 150 lineto "
                                "closepath stroke",
            true, false, (100.0f - 15) / 70 },
        { "a line inside", "10 setlinewidth 50 10 moveto 50 90 lineto stroke", false, true, 0 },
        { "a hairline", "0.5 setlinewidth 50 -50 moveto 50 150 lineto 60 150 lineto stroke", false, true, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mesh.Empty();
        Read(box + c.drawing + "\n");
        ASSERT_EQ(mesh.GetNumShapes(), 1);
        const M_Shape* shape = mesh.GetShape(0);
        EXPECT_EQ(shape->fHasFill, c.fill);
        EXPECT_EQ(shape->fHasOutline, c.outline);
        if (c.fill) {
            // The line's area comes in the line's colour.
            const bool line = c.drawing.find("stroke") != std::string::npos;
            EXPECT_EQ(Fill(0).b, line ? 255 : 0);
        }
        float low[2] = { 1e30f, 1e30f }, high[2] = { -1e30f, -1e30f };
        for (int32_t i = 0; i < mesh.GetNumPoints(); i++) {
            const QV_Vector2 p = mesh.GetPoint(i)->fPos;
            low[0] = std::min(low[0], p.x), low[1] = std::min(low[1], p.y);
            high[0] = std::max(high[0], p.x), high[1] = std::max(high[1], p.y);
        }
        if (c.heightByWidth > 0)
            EXPECT_NEAR((high[1] - low[1]) / (high[0] - low[0]), c.heightByWidth, 0.05f);
        else
            EXPECT_LT(high[0] - low[0], high[1] - low[1]);
    }
    // The hairline is cut at the box: its run along the top edge is gone with it.
    EXPECT_EQ(mesh.GetShape(0)->GetNumEdges(), 1);
}

// The layer joins lines round: a mitred corner's tip comes in as an area of the line's colour
// (a shape of its own beside the line), a bevelled corner where that shows is said.
TEST_F(EPSTest, MitredCornersAreDrawnBevelledOnesSaid)
{
    const std::string triangle = "10 10 moveto 90 10 lineto 50 90 lineto closepath stroke\n";
    struct {
        std::string drawing;
        const char* said;
        int32_t shapes;
    } cases[] = {
        { "6 setlinewidth\n" + triangle, nullptr, 2 },
        { "6 w 0 j 10 10 m 90 10 l 90 90 l S\n", nullptr, 2 },
        // A thin line's tips still reach past its round corners.
        { "1 setlinewidth\n" + triangle, nullptr, 2 },
        { "6 setlinewidth 2 setlinejoin\n" + triangle, "bevelled corners round", 1 },
        // Past its limit a mitre is bevelled.
        { "6 setlinewidth 1.5 setmiterlimit\n" + triangle, "bevelled corners round", 1 },
        { "6 setlinewidth 1 setlinejoin\n" + triangle, nullptr, 1 },
        { "6 w 1 j 10 10 m 90 10 l 90 90 l S\n", nullptr, 1 },
        // No corner: a straight line, a fill.
        { "6 setlinewidth 10 10 moveto 90 10 lineto stroke\n", nullptr, 1 },
        { "6 setlinewidth 10 10 moveto 90 10 lineto 50 90 lineto fill\n", nullptr, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drawing);
        gAlerts.clear();
        mesh.Empty();
        Read("1 0 0 setrgbcolor " + c.drawing);
        ASSERT_EQ(mesh.GetNumShapes(), c.shapes);
        if (c.shapes == 2) {
            EXPECT_TRUE(mesh.GetShape(1)->fHasFill);
            EXPECT_FALSE(mesh.GetShape(1)->fHasOutline);
            EXPECT_EQ(Fill(1).r, 255);
            EXPECT_EQ(Fill(1).g, 0);
        }
        if (!c.said) {
            EXPECT_TRUE(gAlerts.empty()) << gAlerts[0];
            continue;
        }
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_NE(gAlerts[0].find(c.said), std::string::npos) << gAlerts[0];
    }
    // The tip stands outside the corner: from (90, 10), where the line turns left, out to
    // (93, 7), so the drawing spans 83 by 43 points (a tip inside would leave 80 by 40).
    mesh.Empty();
    Read("6 w 0 j 10 10 m 90 10 l 90 50 l S\n");
    QV_Vector2 low { 1e9f, 1e9f }, high { -1e9f, -1e9f };
    for (int32_t i = 0; i < mesh.GetNumPoints(); i++) {
        const QV_Vector2 p = mesh.GetPoint(i)->fPos;
        low = QV_Vector2 { std::min(low.x, p.x), std::min(low.y, p.y) };
        high = QV_Vector2 { std::max(high.x, p.x), std::max(high.y, p.y) };
    }
    EXPECT_NEAR((high.y - low.y) / (high.x - low.x), 43.0f / 83.0f, 0.003f);
}

TEST_F(EPSTest, CMYKBlackDependsOnTheProcessColourComments)
{
    if (!HaveGhostscript())
        GTEST_SKIP() << "Ghostscript is not installed (tools/install-deps.sh run brings it)";
    const std::string path = "10 20 m\n30 20 l\n30 40 l\nf\n";
    Read("%%+ procset Adobe_cmykcolor 0 0\n0 0 0 1 k\n" + path);
    ASSERT_EQ(mesh.GetNumShapes(), 1);
    ExpectNear(Fill(0), GhostscriptShows(0, 0, 0, 1));

    // Without process colour comments, k's black is ignored.
    mesh.Empty();
    Read("0 0 0 1 k\n" + path);
    ASSERT_EQ(mesh.GetNumShapes(), 1);
    EXPECT_EQ(Fill(0).r, 255);
    EXPECT_EQ(Fill(0).b, 255);

    mesh.Empty();
    Read("%%DocumentProcessColors: Black\n0 0 0 0.25 k\n" + path);
    ExpectNear(Fill(0), GhostscriptShows(0, 0, 0, 0.25f));

    mesh.Empty();
    Read("1 0 0 XA\n0.5 g\n" + path);
    EXPECT_EQ(Fill(0).r, 127);
    EXPECT_EQ(mesh.GetShape(0)->fMyStyle.fLineCol.GetValue(0).AsColorStruct().r, 255);
}

// Every operator that names process colours brings them in as Ghostscript shows them:
// PostScript's, Illustrator's fill and stroke letters and its custom colours, a prolog's own k, and
// PDF's colour of four numbers.
TEST_F(EPSTest, ProcessColoursComeInAsGhostscriptShowsThem)
{
    if (!HaveGhostscript())
        GTEST_SKIP() << "Ghostscript is not installed (tools/install-deps.sh run brings it)";
    const std::string process = "%%DocumentProcessColors: Cyan Magenta Yellow Black\n";
    const std::string fill = " 10 10 m 50 10 l 50 50 l f\n", stroke = " 1 j 4 w 10 10 m 50 10 l 50 50 l S\n";
    const struct {
        const char* name;
        std::string before, after;
        bool stroke;
    } routes[] = {
        { "setcmykcolor", "", " setcmykcolor" + fill, false },
        { "k", process, " k\n" + fill, false },
        { "K", process, " K\n" + stroke, true },
        { "x", process, " (Brand) 1 x\n" + fill, false },
        { "XA", process, " XA\n" + stroke, true },
        { "cmyk", "", " cmyk\n" + fill, false },
        { "sc", "", " sc\n" + fill, false },
        { "a prolog's k", "/k { setcmykcolor } def\n", " k\n" + fill, false },
    };
    const float inks[][4] = { { 0, 1, 1, 0 }, { 1, 1, 0, 0 }, { 0.2f, 0.5f, 0.9f, 0.1f }, { 0.6f, 0, 0.3f, 0.5f } };
    for (const auto& ink : inks) {
        const rgb_color shown = GhostscriptShows(ink[0], ink[1], ink[2], ink[3]);
        char operands[64];
        std::snprintf(operands, sizeof operands, "%g %g %g %g", double(ink[0]), double(ink[1]), double(ink[2]),
            double(ink[3]));
        for (const auto& route : routes) {
            SCOPED_TRACE(std::string(route.name) + " " + operands);
            mesh.Empty();
            Read(route.before + operands + route.after);
            ASSERT_GE(mesh.GetNumShapes(), 1);
            ExpectNear(route.stroke ? Line(0) : Fill(0), shown);
        }
    }
}

TEST_F(EPSTest, UnpaintedPathAddsACurveButNoShape)
{
    Read("10 20 m\n30 20 l\n30 40 l\nn\n");
    EXPECT_EQ(mesh.GetNumCurves(), 1);
    EXPECT_EQ(mesh.GetNumShapes(), 0);
}

// The parts of a compound path fill together by the nonzero rule: a part inside another turning
// the other way is a hole, one turning the same way is filled.
TEST_F(EPSTest, CompoundPathPaintsOneShape)
{
    Read("*u\n0 0 m\n100 0 l\n100 100 l\n0 100 l\nf\n"
         "25 25 m\n25 75 l\n75 75 l\n75 25 l\nf\n*U\n"
         "200 0 m\n300 0 l\n300 100 l\nf\n");
    EXPECT_EQ(mesh.GetNumCurves(), 3);
    ASSERT_EQ(mesh.GetNumShapes(), 2);
    EXPECT_EQ(mesh.GetShape(0)->GetNumEdges(), 8);
    EXPECT_EQ(mesh.GetShape(1)->GetNumEdges(), 3);
    mesh.Empty();
    Read("*u\n0 0 m\n100 0 l\n100 100 l\n0 100 l\nf\n"
         "25 25 m\n75 25 l\n75 75 l\n25 75 l\nf\n*U\n");
    EXPECT_EQ(mesh.GetNumCurves(), 1);
    ASSERT_EQ(mesh.GetNumShapes(), 1);
    EXPECT_EQ(mesh.GetShape(0)->GetNumEdges(), 4);
    EXPECT_TRUE(mesh.GetShape(0)->fHasFill);
}

// What follows the end of the prolog draws, with or without a setup section or page comment
// (as matplotlib and fig2dev write), and what the prolog holds does not.
TEST_F(EPSTest, TheEndOfThePrologStartsTheDrawing)
{
    Read("%%BeginProlog\n0 0 m\n10 0 l\n10 10 l\nf\n%%EndProlog\n20 0 m\n30 0 l\n30 10 l\nf\n");
    ASSERT_EQ(mesh.GetNumShapes(), 1);
    EXPECT_EQ(mesh.GetNumPoints(), 3);
    mesh.Empty();
    Read("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n%%BeginProlog\n%%EndProlog\n"
         "1 0 0 setrgbcolor\n10 10 moveto 90 10 lineto 50 90 lineto closepath fill\nshowpage\n");
    EXPECT_EQ(mesh.GetNumShapes(), 1);
    EXPECT_TRUE(gAlerts.empty());
    mesh.Empty();
    Read("%%BeginProlog\n0 0 m\n%%EndProlog\n%%BeginSetup\n%%EndSetup\n20 0 m\n30 0 l\n30 10 l\nf\n");
    EXPECT_EQ(mesh.GetNumShapes(), 1);
}

TEST_F(EPSTest, RefusedFilesAlert)
{
    Read("%PDF-1.4\n10 20 m\n30 20 l\n30 40 l\nf\n");
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_NE(gAlerts[0].find("can't be imported"), std::string::npos);
    EXPECT_EQ(mesh.GetNumPoints(), 0);

    gAlerts.clear();
    std::string big = "0 0 m\n";
    for (int32_t i = 1; i < 10100; i++)
        big += std::to_string(i) + " " + std::to_string(i % 2 ? 50 : 0) + " l\n";
    big += "S\n";
    // A path is held whole until it is painted; the drawing stops at the next.
    Read(big + big);
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_NE(gAlerts[0].find("too many"), std::string::npos);
    EXPECT_NE(gAlerts[0].find("Only part"), std::string::npos);
    EXPECT_GT(mesh.GetNumPoints(), 10000);
    EXPECT_LE(mesh.GetNumPoints(), 10100);
}

// A path that clips is gone with its points once it has clipped: a file that clips each of its
// shapes to a path of some thousand points is not cut short as too many of them.
TEST_F(EPSTest, PathsThatClipLeaveNoPoints)
{
    std::string clips;
    for (int32_t clip = 0; clip < 8; clip++) {
        clips += "gsave 0 0 m\n";
        for (int32_t i = 1; i < 1440; i++)
            clips += std::to_string(i % 720) + " " + std::to_string(i % 2 ? 50 : 0) + " l\n";
        clips += "h W n\n" + std::to_string(clip * 10) + " 0 m 8 0 rlineto 0 40 rlineto closepath fill\ngrestore\n";
    }
    Read(clips);
    for (const std::string& said : gAlerts)
        EXPECT_EQ(said.find("too many"), std::string::npos) << said;
    EXPECT_EQ(mesh.GetNumShapes(), 8);
    // What is left is each bar cut to the clip's teeth, a few points a tooth.
    EXPECT_LT(mesh.GetNumPoints(), 400);

    // One clip longer than a drawing may hold (LibreOffice's rows for a circle) is no drawing:
    // the fill inside it comes in. A path that never ends leaves nothing, and says so.
    const auto zigzag = [](int32_t points) {
        std::string path = "0 0 m\n";
        for (int32_t i = 1; i < points; i++)
            path += std::to_string(i % 720) + " " + std::to_string(i % 2 ? 50 : 0) + " l\n";
        return path;
    };
    gAlerts.clear();
    mesh.Empty();
    Read("gsave " + zigzag(12000) + "h W n\n0 0 m 8 0 rlineto 0 40 rlineto closepath fill\ngrestore\n");
    for (const std::string& said : gAlerts)
        EXPECT_EQ(said.find("too many"), std::string::npos) << said;
    EXPECT_EQ(mesh.GetNumShapes(), 1);
    gAlerts.clear();
    mesh.Empty();
    Read(zigzag(110000) + "h W n\n0 0 m 8 0 rlineto 0 40 rlineto closepath fill\n");
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_NE(gAlerts[0].find("too many curves"), std::string::npos) << gAlerts[0];
    EXPECT_NE(gAlerts[0].find("Nothing of it could be imported."), std::string::npos) << gAlerts[0];
    EXPECT_EQ(gAlerts[0].find("Only part"), std::string::npos) << gAlerts[0];
    EXPECT_EQ(mesh.GetNumShapes(), 0);
}

// PostScript the reader does not follow says so instead of giving an empty layer in silence:
// nothing read at all, or paths that no operator it knows painted.
TEST_F(EPSTest, ImportsThatGiveNothingSayWhatIsRead)
{
    struct Case {
        const char* what;
        const char* text;
        const char* alert; // start of the alert's first line, or empty for none
    };
    const Case cases[] = {
        { "rectangles of a procedure", "%!PS-Adobe-3.0 EPSF-3.0\n/R {rectfill} def\n10 10 50 50 R\nshowpage\n",
            "Nothing could be imported" },
        { "paths filled by a procedure",
            "%!PS\n/Fl {gsave fill grestore} def\nnewpath\n10 10 moveto\n50 0 rlineto\n0 50 rlineto\nclosepath\nFl\n",
            "The paths of this file were imported as curves without shapes" },
        { "a painted path", "10 20 m\n30 20 l\n30 40 l\nf\n", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gAlerts.clear();
        mesh.Empty();
        Read(c.text);
        if (!*c.alert) {
            EXPECT_TRUE(gAlerts.empty());
            continue;
        }
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0].rfind(c.alert, 0), 0u) << gAlerts[0];
    }
}

// A drawing written as a cairo export writes it: short names defined in the prolog, colours with
// rg, rectangles with re, and filled paths closed with h, the current point moved back to their
// start and then filled, or filled even-odd with f*.
TEST_F(EPSTest, CairoStyleFillsAndRectanglesArePainted)
{
    const std::string prolog = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 80\n%%EndComments\n"
                               "%%BeginProlog\n/m { moveto } bind def\n/l { lineto } bind def\n"
                               "/h { closepath } bind def\n/f { fill } bind def\n/f* { eofill } bind def\n"
                               "/rg { setrgbcolor } bind def\n%%EndProlog\n%%BeginSetup\n%%EndSetup\n"
                               "%%Page: 1 1\n%%EndPageSetup\nq 0 0 100 80 rectclip q\n";
    Read(prolog
        + "1 g\n0 0 100 80 re f\n"
          "0.580392 0 0.827451 rg\n10 10 m 40 10 l 40 30 l 10 30 l h\n10 10 m f\n"
          "0 0.5 0 rg\n50 10 m 90 10 l 90 70 l h\n60 20 m 80 20 l 80 40 l h\n60 20 m f*\n"
          "0 g\n0.5 w\n50 5 m 50 8 l S\nQ Q\nshowpage\n%%Trailer\n%%EOF\n");
    EXPECT_TRUE(gAlerts.empty()) << gAlerts[0];
    ASSERT_EQ(mesh.GetNumShapes(), 4);
    struct Expected {
        int r, g, b;
        bool fill;
        int32_t edges;
    };
    const Expected expected[] = { { 255, 255, 255, true, 4 }, { 147, 0, 211, true, 4 },
        { 0, 127, 0, true, 6 }, { 0, 0, 0, false, 1 } };
    for (int32_t i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        const M_Shape* shape = mesh.GetShape(i);
        EXPECT_EQ(shape->fHasFill, expected[i].fill);
        EXPECT_EQ(shape->GetNumEdges(), expected[i].edges);
        if (expected[i].fill) {
            EXPECT_EQ(Fill(i).r, expected[i].r);
            EXPECT_EQ(Fill(i).g, expected[i].g);
            EXPECT_EQ(Fill(i).b, expected[i].b);
        }
    }

    // A path the file paints with an operator the reader does not know is said to be skipped.
    gAlerts.clear();
    mesh.Empty();
    Read(prolog + "0 0 100 80 re f\n10 10 m 40 10 l 40 30 l h\n10 10 m\n/p1 sh\n");
    EXPECT_EQ(mesh.GetNumShapes(), 1);
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0].rfind("Part of this drawing was skipped", 0), 0u) << gAlerts[0];
}

TEST_F(EPSTest, MalformedInputNeitherCrashesNorDrawsFromNothing)
{
    const char* cases[] = {
        "30 20 l\n30 40 l\nf\n", // no moveto
        "l\nm\nc\n1 c\nk\ng\nw\nf\nS\nb\n", // operators without operands
        "%%BoundingBox: 0 5 10 4\n1 w\n0 0 m\n10 0 l\nS\n", // zero-height box
        "10 20 30 40 50 60 c\n1 2 3 4 v\n*U\n*U\n*u\n*u\nf\n",
        "(unterminated string m l c f",
        "\x01\xff%\n%\r\r\n   \n",
        "BI /IM true /W 1 /H 1 /F/A85 ID EI\nBI\nID\nEI\nEI\nID\n", // images without data or dictionary
        "0 0 m 10 0 l 10 10 l clip 20 20 m 30 30 l S\n0 0 0 0 rectclip 5 5 m 6 6 l S\n", // empty clips
    };
    for (const char* text : cases) {
        mesh.Empty();
        Read(text);
        EXPECT_TRUE(mesh.LinksAreConsistent()) << text;
    }
    // Images that never end, one inside another's data: the drawing after them still comes in.
    std::string images;
    for (int32_t i = 0; i < 2000; i++)
        images += "BI /W 1 /H 1 ID ";
    mesh.Empty();
    Read(images + std::string(70000, 'z') + "\n10 20 m\n30 20 l\n30 40 l\nf\n");
    EXPECT_EQ(mesh.GetNumShapes(), 1);
    mesh.Empty();
    Read("30 20 l\n30 40 l\nf\n");
    ASSERT_EQ(mesh.GetNumShapes(), 1);
    EXPECT_EQ(mesh.GetShape(0)->GetNumEdges(), 3);
    // A colour operand past a float's range: the channel it spoils reads 0, the others stand.
    mesh.Empty();
    Read("0 0 " + std::string(60, '8') + " 1 cmyk\n10 20 m\n30 20 l\n30 40 l\nf\n");
    ASSERT_EQ(mesh.GetNumShapes(), 1);
    EXPECT_EQ(Fill(0).b, 0);
    mesh.Empty();
    Read("%%BoundingBox: 0 5 10 4\n3 w\n0 0 m\n10 0 l\nS\n");
    ASSERT_EQ(mesh.GetNumShapes(), 1);
    EXPECT_FLOAT_EQ(mesh.GetShape(0)->fMyStyle.fLineWidth, 3.0f / 10);
}

TEST_F(EPSTest, CurvesAndRelativeOperators)
{
    Read("0 0 moveto\n100 0 rlineto\n0 100 rlineto\n-50 50 -100 50 -100 0 rcurveto\nf\n");
    ASSERT_EQ(mesh.GetNumShapes(), 1);
    EXPECT_TRUE(mesh.GetCurve(0)->fClosed);
    EXPECT_GT(mesh.GetNumPoints(), 3);
}

namespace {

// The points of the mesh in the file's units (the builder takes 4096 of them to a unit).
std::vector<QV_Vector2> FilePoints(const M_Mesh& mesh)
{
    std::vector<QV_Vector2> points;
    for (int32_t i = 0; i < mesh.fNumPoints; i++)
        points.push_back(mesh.fPoints[i]->fPos * 4096.0f);
    return points;
}

bool Has(const std::vector<QV_Vector2>& points, float x, float y)
{
    for (const QV_Vector2& p : points)
        if (std::fabs(p.x - x) < 0.05f && std::fabs(p.y - y) < 0.05f)
            return true;
    return false;
}

} // namespace

// Every long name means what PostScript makes it mean, whether the file writes it or names it
// for itself; the short names keep Illustrator's meaning. Each file draws the same triangle
// (20,20) (180,20) (100,180), or for the curves a shape ending on its apex.
TEST_F(EPSTest, LongOperatorNamesAreAbsoluteAndTheirRFormsRelative)
{
    const char* cases[] = {
        "20 20 moveto 180 20 lineto 100 180 lineto fill\n",
        "20 20 moveto 160 0 rlineto -80 160 rlineto fill\n",
        "5 5 moveto 15 15 rmoveto 160 0 rlineto -80 160 rlineto closepath fill\n",
        "newpath 20 20 moveto 180 20 lineto 140 100 120 140 100 180 curveto closepath fill\n",
        "20 20 moveto 180 20 lineto -40 80 -60 120 -80 160 rcurveto fill\n",
        "20 20 m 180 20 l 100 180 l f\n",
        "/M {moveto} bind def /L { lineto } bind def\n20 20 M 180 20 L 100 180 L fill\n",
        "/R {rlineto} def\n/F {fill} def\n20 20 moveto 160 0 R -80 160 R F\n",
        "1 0 0 -1 0 200 cm\n20 180 moveto 180 180 lineto 100 20 lineto fill\n",
        "100 100 translate 0.5 0.5 scale\n-160 -160 moveto 160 -160 lineto 0 160 lineto fill\n",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        mesh.Empty();
        gAlerts.clear();
        Read(text);
        const std::vector<QV_Vector2> points = FilePoints(mesh);
        ASSERT_EQ(mesh.GetNumShapes(), 1);
        EXPECT_TRUE(mesh.GetShape(0)->fHasFill);
        EXPECT_TRUE(Has(points, 20, 20));
        EXPECT_TRUE(Has(points, 180, 20));
        EXPECT_TRUE(Has(points, 100, 180));
        for (const QV_Vector2& p : points) {
            EXPECT_GE(p.x, 19.9f);
            EXPECT_LE(p.x, 180.1f);
            EXPECT_GE(p.y, 19.9f);
            EXPECT_LE(p.y, 180.1f);
        }
        EXPECT_TRUE(gAlerts.empty()) << gAlerts[0];
    }
}

// PostScript has one current colour, which strokes as well as fills; Illustrator's upper-case
// operators keep a stroke colour of their own, and once a file sets one its fills leave it be.
TEST_F(EPSTest, TheCurrentColourStrokesUnlessTheFileSetsAStrokeColour)
{
    struct Case {
        const char* text;
        rgb_color fill, line;
    };
    const rgb_color red { 255, 0, 0, 255 }, green { 0, 153, 0, 255 }, blue { 0, 0, 255, 255 },
        white { 255, 255, 255, 255 }, black { 0, 0, 0, 255 }, grey { 127, 127, 127, 255 };
    // The process colours as Ghostscript shows them (ProcessColoursComeInAsGhostscriptShowsThem).
    const rgb_color processRed { 237, 28, 36, 255 }, processBlack { 34, 31, 31, 255 };
    const Case cases[] = {
        { "0 0.6 0 setrgbcolor 4 setlinewidth 10 10 moveto 50 10 lineto 50 50 lineto stroke\n", green, green },
        { "0 0.6 0 rg 4 w 10 10 m 50 10 l 50 50 l S\n", green, green },
        { "0.5 setgray 10 10 m 50 10 l 50 50 l b\n", grey, grey },
        { "0 1 1 0 setcmykcolor 10 10 m 50 10 l 50 50 l b\n", processRed, processRed },
        { "1 0 0 RG 0 0 1 rg 10 10 m 50 10 l 50 50 l b\n", blue, red },
        { "0 G 1 g 10 10 m 50 10 l 50 50 l b\n", white, black },
        { "0 0 1 Xa 10 10 m 50 10 l 50 50 l b\n", blue, blue },
        { "1 0 0 XA 0 0 1 Xa 10 10 m 50 10 l 50 50 l b\n", blue, red },
        { "0 0 1 RG 0 0 0 1 setcmykcolor 10 10 m 50 10 l 50 50 l b\n", processBlack, processBlack },
        { "/rg {setrgbcolor} bind def 1 0 0 RG 0 0 1 rg 10 10 m 50 10 l 50 50 l b\n", blue, blue },
        { "/C0 {0 0 1} def C0 setrgbcolor 10 10 m 50 10 l 50 50 l b\n", blue, blue },
        { "1 0 0 setrgbcolor gsave 0 0 1 setrgbcolor grestore 10 10 m 50 10 l 50 50 l b\n", red, red },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        mesh.Empty();
        Read(c.text);
        // A mitred corner's tip is a shape of its own after the line.
        ASSERT_GE(mesh.GetNumShapes(), 1);
        const rgb_color fill = Fill(0);
        const rgb_color line = mesh.GetShape(0)->fMyStyle.fLineCol.GetValue(0).AsColorStruct();
        EXPECT_EQ(fill.r, c.fill.r);
        EXPECT_EQ(fill.g, c.fill.g);
        EXPECT_EQ(fill.b, c.fill.b);
        EXPECT_EQ(line.r, c.line.r);
        EXPECT_EQ(line.g, c.line.g);
        EXPECT_EQ(line.b, c.line.b);
    }
}

// The page's transform carries points and line widths, and grestore (or Q) takes it back.
TEST_F(EPSTest, TransformsApplyUntilRestored)
{
    Read("q 1 0 0 -1 0 200 cm\n10 10 m 50 10 l 50 50 l f\nQ\n"
         "gsave [0.1 0 0 0.1 0 0] concat 40 w 100 300 m 500 300 l S grestore\n"
         "gsave 90 rotate 10 -60 m 20 -60 l S grestore\n"
         "0 w 10 10 m 50 10 l S\n");
    const std::vector<QV_Vector2> points = FilePoints(mesh);
    ASSERT_EQ(mesh.GetNumShapes(), 4);
    EXPECT_TRUE(Has(points, 10, 190));
    EXPECT_TRUE(Has(points, 50, 150));
    EXPECT_TRUE(Has(points, 10, 30));
    EXPECT_TRUE(Has(points, 50, 30));
    EXPECT_TRUE(Has(points, 10, 10));
    EXPECT_TRUE(Has(points, 60, 10));
    EXPECT_TRUE(Has(points, 60, 20));
    // A width of 4 of the drawing's 180 points of height (10 to 190).
    EXPECT_FLOAT_EQ(mesh.GetShape(1)->fMyStyle.fLineWidth, 4.0f / 180);
    // PostScript's width 0 is the thinnest line there is, not none.
    EXPECT_FLOAT_EQ(mesh.GetShape(3)->fMyStyle.fLineWidth, 1.0f / 240);
}

// What would have drawn and was not imported is said once, by kind and by name; what draws
// nothing (line styles, values, a clip around the whole page) is not.
TEST_F(EPSTest, WhatIsLeftOutIsSaidOnce)
{
    const std::string box = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n";
    const std::string path = "10 10 moveto 50 10 lineto 50 50 lineto fill\n";
    struct Case {
        const char* what;
        std::string text;
        std::vector<const char*> said; // empty: no alert
    };
    const Case cases[] = {
        { "text", box + path + "/Helvetica findfont 12 scalefont setfont 10 60 moveto (Hi) show\n", { "text" } },
        { "a picture", box + path + "gsave 10 10 scale 2 2 8 [2 0 0 2 0 0] {<00ff>} image grestore\n",
            { "images" } },
        // A clip to a rectangle, another convex shape or a shape with a notch is followed.
        { "a clipping path", box + "0 0 moveto 100 0 lineto 50 50 lineto 100 100 lineto 0 100 lineto closepath clip newpath\n" + path,
            {} },
        { "a triangle clip", box + "0 0 moveto 100 0 lineto 50 100 lineto closepath clip newpath\n" + path, {} },
        // A clip of two parts cuts a gap between them; two that overlap over the whole page cut nothing.
        { "a clip of two parts apart",
            box + "0 0 moveto 40 0 lineto 40 100 lineto 0 100 lineto closepath 60 0 moveto 100 0 lineto 100 100 lineto "
                  "60 100 lineto closepath clip newpath\n" + path,
            {} },
        // One of more edges than can be cut by draws what it would cut away, and says that, not that
        // something was left out.
        { "a clip too large to follow", box + [] {
             std::string zigzag = "0 0 moveto\n";
             for (int32_t i = 1; i < 21000; i++)
                 zigzag += std::to_string(i % 100) + " " + std::to_string(i % 2 ? 90 : 0) + " lineto\n";
             return zigzag + "closepath clip newpath\n";
         }() + path,
            { "came in, some of it drawn otherwise", "Celvane drew what a clip of too many edges cuts away." } },
        { "a clip of two parts over the page",
            box + "-1 -1 moveto 60 -1 lineto 60 101 lineto -1 101 lineto closepath 40 -1 moveto 101 -1 lineto 101 101 lineto "
                  "40 101 lineto closepath clip newpath\n" + path,
            {} },
        // Dashes are drawn as such, unless too fine to draw one by one.
        { "dashes", box + "[4 2] 0 setdash 10 10 moveto 50 10 lineto stroke\n", {} },
        { "dashes too fine to draw", box + "[0.001] 0 setdash 10 10 moveto 50 10 lineto stroke\n", { "dashed lines" } },
        // Drawn one by one, these would leave the mesh too little room for the rest.
        { "dashes too many to draw", box + "[0.02] 0 setdash 0 0 moveto 100 0 100 100 0 100 curveto stroke\n",
            { "dashed lines" } },
        { "a clip around the page", box + "0 0 100 100 rectclip 1 setlinejoin [] 0 setdash\n" + path, {} },
        { "a procedure of the file's",
            box + "/Box {newpath 4 2 roll moveto 1 index 0 rlineto 0 exch rlineto closepath fill} bind def\n"
                + path + "10 60 20 20 Box\n",
            { "the operators it does not read: Box" } },
        { "operators past the list",
            box + path + "1 2 3 4 5 6 7 arc 1 arcn 2 arct 3 arcto 4 rectfill 5 rectstroke 6 shfill 7 ufill\n",
            { "arc, arcn, arct, arcto, rectfill, rectstroke and 2 more" } },
        // The clip loses nothing: what it clips is left out itself.
        { "all of them in a file with nothing else",
            box + "(Hi) show 1 1 8 [1 0 0 1 0 0] {<00>} image 0 0 moveto 50 0 lineto 9 9 lineto 0 50 lineto clip "
                  "1 1 1 1 rectfill\n",
            { "Nothing could be imported", "images, text\n", "rectfill" } },
        { "a spot colour the file does not describe", box + "/R7 cs 1 scn\n" + path, { "spot colours" } },
        { "a definition never called", box + "/Tri { 10 10 moveto 50 10 lineto 50 50 lineto fill } def\n",
            { "Nothing could be imported" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gAlerts.clear();
        mesh.Empty();
        Read(c.text);
        if (c.said.empty()) {
            EXPECT_TRUE(gAlerts.empty()) << gAlerts[0];
            continue;
        }
        ASSERT_EQ(gAlerts.size(), 1u);
        for (const char* part : c.said)
            EXPECT_NE(gAlerts[0].find(part), std::string::npos) << gAlerts[0];
    }
}

// A page is drawing wherever it starts: a prolog needs no setup section before it.
TEST_F(EPSTest, APageCommentStartsTheDrawing)
{
    Read("%%BeginProlog\n/m {moveto} def\n%%EndProlog\n%%Page: 1 1\n10 10 m 50 10 l 50 50 l f\n");
    EXPECT_EQ(mesh.GetNumShapes(), 1);
    mesh.Empty();
    Read("%%BeginProlog\n%%EndProlog\n%%Page: 1 1\n%%BeginPageSetup\n0 0 m 9 0 l 9 9 l f\n%%EndPageSetup\n"
         "10 10 m 50 10 l 50 50 l f\n");
    ASSERT_EQ(mesh.GetNumShapes(), 1);
    EXPECT_TRUE(Has(FilePoints(mesh), 50, 50));
    EXPECT_FALSE(Has(FilePoints(mesh), 9, 9));
}

// Illustrator's procedure set defines the short operators it draws with: its F fills and may
// clip, its f closes the path and calls F. The short operators still paint as they mean.
TEST_F(EPSTest, IllustratorsOwnProcedureSetPaints)
{
    Read("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n%%BeginProlog\n"
         "/F { gsave fill grestore _doClip 1 eq { clip /_doClip 0 def } if newpath } def\n"
         "/f { closepath F } def\n/S { gsave stroke grestore newpath } def\n/k { setcmykcolor } def\n"
         "%%EndProlog\n%%BeginSetup\n%%EndSetup\n0 1 1 0 k\n10 10 m 90 10 L 50 90 L f\n"
         "20 20 m 80 20 L F\n10 50 m 90 50 L S\n");
    ASSERT_EQ(mesh.GetNumShapes(), 3);
    EXPECT_TRUE(mesh.GetShape(0)->fHasFill);
    EXPECT_GT(Fill(0).r, 200);
    EXPECT_LT(Fill(0).g, 60);
    EXPECT_FALSE(mesh.GetShape(2)->fHasFill);
    EXPECT_TRUE(mesh.GetShape(2)->fHasOutline);
    EXPECT_TRUE(gAlerts.empty()) << gAlerts[0];
}

// PostScript keeps the path across gsave and grestore: the fill inside and the stroke after
// paint one path, as one shape filled and outlined; a clip path is never painted, and what is
// painted inside it comes in whole.
TEST_F(EPSTest, ThePathOutlivesTheSaveItWasPaintedIn)
{
    Read("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n10 10 moveto 90 10 lineto 50 90 lineto closepath\n"
         "gsave 1 0 0 setrgbcolor fill grestore 0 0 1 setrgbcolor 4 setlinewidth stroke\n"
         "0 0 100 100 re W n 20 20 60 60 re W 0 setgray 30 30 moveto 40 30 lineto 40 40 lineto fill\n");
    ASSERT_EQ(mesh.GetNumShapes(), 2);
    M_Shape* shape = mesh.GetShape(0);
    EXPECT_TRUE(shape->fHasFill);
    EXPECT_TRUE(shape->fHasOutline);
    EXPECT_EQ(Fill(0).r, 255);
    EXPECT_EQ(shape->fMyStyle.fLineCol.GetValue(0).AsColorStruct().b, 255);
    EXPECT_EQ(mesh.GetShape(1)->GetNumEdges(), 3);
    EXPECT_TRUE(gAlerts.empty()) << gAlerts[0];
}

std::string gFlattenedTo;
// The bytes of the copy handed to the flattener.
std::string gHandedOver;

EPSFlattening MissingGhostscript(const std::string&, const std::string&, int32_t, ImportProgress)
{
    return EPSFlattening::kMissing;
}

// A stand-in for Ghostscript: the drawing as plain paths and a picture.
EPSFlattening PlainPaths(const std::string& source, const std::string& out, int32_t, ImportProgress)
{
    gFlattenedTo = source;
    std::ifstream handed(source, std::ios::binary);
    gHandedOver.assign(std::istreambuf_iterator<char>(handed), std::istreambuf_iterator<char>());
    QV_FileStream file;
    if (file.Open(out.c_str(), false) != 0)
        return EPSFlattening::kFailed;
    const std::string text = "10 10 m 90 10 l 50 90 l f\n1 1 8 [1 0 0 1 0 0] {<00>} image\n";
    file.WriteBytes(text.data(), int32_t(text.size()));
    return file.Commit() ? EPSFlattening::kDone : EPSFlattening::kFailed;
}

bool ShowsText(const std::string&, const std::string&, int32_t) { return true; }
bool ShowsNoText(const std::string&, const std::string&, int32_t) { return false; }

// A file the reader cannot follow goes to the flattener, and its reading of the file is what
// comes in; without it the reader's own reading comes in, and the alert says which and why.
TEST_F(EPSTest, WhatTheReaderCannotFollowIsFlattened)
{
    const std::string file = "%!PS\n/tri { moveto lineto lineto closepath } def\n10 10 50 10 30 40 tri fill\n"
                             "10 10 moveto 50 10 lineto 30 40 lineto fill\n";
    const std::string text = "%!PS\n/Helvetica findfont 12 scalefont setfont 10 50 moveto (Hi) show\n"
                             "10 10 moveto 50 10 lineto 30 40 lineto fill\n";
    struct Case {
        const char* what;
        const std::string& file;
        decltype(gEPSFlatten) flatten;
        bool shown;
        int32_t shapes;
        std::vector<const char*> said;
        const char* unsaid;
    };
    // Text as outlines is said only of a drawing that had text and showed some of it (a prolog's
    // text procedures may never be called).
    const Case cases[] = {
        { "flattened", file, PlainPaths, true, 1, { "Ghostscript flattened this drawing", "left out images" },
            "text as outlines" },
        { "flattened text", text, PlainPaths, true, 1,
            { "Ghostscript flattened this drawing", "(text as outlines)" }, "left out text" },
        { "text operators showing nothing", text, PlainPaths, false, 1, { "Ghostscript flattened this drawing" },
            "text" },
        { "no Ghostscript", file, MissingGhostscript, true, 1, { "Ghostscript", "is not installed", "tri" },
            "text as outlines" },
    };
    const auto savedShows = gEPSShowsText;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gAlerts.clear();
        mesh.Empty();
        gEPSFlatten = c.flatten;
        gEPSShowsText = c.shown ? ShowsText : ShowsNoText;
        Read(c.file);
        EXPECT_EQ(mesh.GetNumShapes(), c.shapes);
        ASSERT_EQ(gAlerts.size(), 1u);
        for (const char* part : c.said)
            EXPECT_NE(gAlerts[0].find(part), std::string::npos) << gAlerts[0];
        EXPECT_EQ(gAlerts[0].find(c.unsaid), std::string::npos) << gAlerts[0];
        // Ghostscript is handed the file byte for byte, its line ends as they were.
        if (c.flatten == PlainPaths) {
            EXPECT_EQ(gHandedOver, c.file);
        }
    }
    gEPSShowsText = savedShows;
    // The copy handed over and its folder are gone once the import ends.
    EXPECT_FALSE(gFlattenedTo.empty());
    EXPECT_NE(access(gFlattenedTo.c_str(), F_OK), 0);
    // A file the reader follows whole is never handed over.
    gFlattenedTo.clear();
    gEPSFlatten = PlainPaths;
    mesh.Empty();
    Read("10 10 m 90 10 l 50 90 l f\n");
    EXPECT_TRUE(gFlattenedTo.empty());
}

// A temporary folder that cannot take the copy Ghostscript reads (no folder of its own can be
// made there, or the disk fills at any byte of the copy): Ghostscript is never run nor blamed, the
// reader's own reading comes in, and the alert says the copy could not be written.
TEST_F(EPSTest, ADrawingThatCannotBeHandedOverIsNotSaidGhostscriptsFault)
{
    const std::string file = "%!PS\n/tri { moveto lineto lineto closepath } def\n10 10 50 10 30 40 tri fill\n"
                             "10 10 moveto 50 10 lineto 30 40 lineto fill\n";
    const auto judge = [](const std::string& said) {
        EXPECT_NE(said.find("could not be written to the temporary folder"), std::string::npos) << said;
        EXPECT_EQ(said.find("Ghostscript stopped"), std::string::npos) << said;
    };
    gEPSFlatten = PlainPaths;
    ScratchFolder scratch;
    scratch.Put("plain", "a file where the folder would be");
    {
        const ScopedEnv temp("TEMP", scratch.File("plain/under").c_str());
        gAlerts.clear();
        gFlattenedTo.clear();
        mesh.Empty();
        Read(file);
        EXPECT_TRUE(gFlattenedTo.empty());
        EXPECT_EQ(mesh.GetNumShapes(), 1);
        ASSERT_EQ(gAlerts.size(), 1u);
        judge(gAlerts[0]);
    }
    const ScopedEnv temp("TEMP", scratch.Path().c_str());
    for (const long limit : { 0L, 1L, long(file.size() / 2), long(file.size() - 1) }) {
        SCOPED_TRACE(limit);
        const std::string said = WithFileSizeLimit(limit, [&] {
            gAlerts.clear();
            gFlattenedTo.clear();
            mesh.Empty();
            Read(file);
            return (gFlattenedTo.empty() ? std::string() : "flattened ") + (gAlerts.empty() ? "" : gAlerts[0]);
        });
        EXPECT_EQ(said.rfind("flattened", 0), std::string::npos) << said;
        judge(said);
    }
}

// What newpath and clip end is not drawn: their paths leave no curves behind, and what is
// painted after them comes in alone.
TEST_F(EPSTest, PathsEndedUnpaintedLeaveNoCurves)
{
    const char* cases[] = {
        "10 10 moveto 90 10 lineto 50 90 lineto newpath\n",
        "10 10 moveto 90 10 lineto 50 90 lineto closepath 20 20 moveto 30 20 lineto newpath\n",
        "%%BoundingBox: 0 0 100 100\n20 20 40 40 re clip newpath\n",
        "%%BoundingBox: 0 0 100 100\n20 20 40 40 re W n\n",
    };
    for (const char* ended : cases) {
        SCOPED_TRACE(ended);
        mesh.Empty();
        Read(std::string(ended) + "20 20 moveto 60 20 lineto 40 60 lineto fill\n");
        EXPECT_EQ(mesh.GetNumCurves(), 1);
        ASSERT_EQ(mesh.GetNumShapes(), 1);
        EXPECT_EQ(mesh.GetShape(0)->GetNumEdges(), 3);
        EXPECT_TRUE(mesh.LinksAreConsistent());
    }
}

// A reading asked to stop ends at once with nothing read and nothing to say.
TEST_F(EPSTest, AStoppedReadingReadsNothing)
{
    std::atomic<bool> stop { true };
    SetEPSStopFlag(&stop);
    QV_MemStream stream;
    const std::string text = "10 10 m 90 10 l 50 90 l f\n(Hi) show\n";
    ASSERT_EQ(stream.Open(int32_t(text.size()) + 16), 0);
    stream.WriteBytes(text.data(), int32_t(text.size()));
    stream.Rewind();
    const EPSReading reading = ReadEPS(&stream, &mesh, 240, nullptr);
    SetEPSStopFlag(nullptr);
    EXPECT_TRUE(reading.stopped);
    EXPECT_EQ(mesh.GetNumPoints(), 0);
    TellEPSReading(reading);
    EXPECT_TRUE(gAlerts.empty());
}

// A square inside another that turns the same way is a hole by eofill and f*, and filled by
// fill and f: it is no edge of the shape then. One that turns the other way is a hole by both.
TEST_F(EPSTest, NonzeroFillsKeepOnlyTheEdgesOfWhatTheyFill)
{
    const std::string same = "0 0 moveto 100 0 lineto 100 100 lineto 0 100 lineto closepath "
                             "20 20 moveto 80 20 lineto 80 80 lineto 20 80 lineto closepath ";
    const std::string other = "0 0 moveto 100 0 lineto 100 100 lineto 0 100 lineto closepath "
                              "20 20 moveto 20 80 lineto 80 80 lineto 80 20 lineto closepath ";
    const struct {
        std::string text;
        int32_t edges;
    } cases[] = {
        { same + "fill\n", 4 },
        { same + "eofill\n", 8 },
        { "0 0 m 100 0 l 100 100 l 0 100 l h 20 20 m 80 20 l 80 80 l 20 80 l h f\n", 4 },
        { "0 0 m 100 0 l 100 100 l 0 100 l h 20 20 m 80 20 l 80 80 l 20 80 l h f*\n", 8 },
        { other + "fill\n", 8 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        mesh.Empty();
        Read(c.text);
        ASSERT_EQ(mesh.GetNumShapes(), 1);
        EXPECT_EQ(mesh.GetShape(0)->GetNumEdges(), c.edges);
        EXPECT_EQ(mesh.GetNumCurves(), c.edges / 4);
        EXPECT_TRUE(mesh.LinksAreConsistent());
    }
}

// Inline images as Ghostscript writes a flattened drawing's: a solid mask is the filled
// rectangle of its transform, a picture is said, and neither takes the drawing after it.
std::string Repeated(const std::string& text, int32_t times)
{
    std::string all;
    for (int32_t i = 0; i < times; i++)
        all += text;
    return all;
}

TEST_F(EPSTest, InlineImagesAreRulesOrSaidAndKeepTheDrawingAfterThem)
{
    const std::string header = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n%%EndComments\n";
    const std::string after = "1 0 0 rg\n10 60 m 90 60 l 90 90 l 10 90 l h f\n";
    const std::string rule = "0 g\nq 80 0 0 4 10 10 cm\nBI\n/IM true\n/W 1\n/H 1\n/BPC 1\n/F/A85\nID\n!!~>\nEI Q\n";
    struct Row {
        const char* name;
        std::string body;
        int32_t shapes;
        const char* said; // empty: nothing
    };
    const Row rows[] = {
        { "a rule", rule + after, 2, "" },
        // The data's % and ( would end or hold the scanner's tokens elsewhere; the operators after
        // EI share the data's token.
        { "a picture with a % in its data", "q 80 0 0 40 10 10 cm\nBI /W 2 /H 1 /BPC 8 /CS/G /F/AHx ID 0%0>\nEI Q\n" + after,
            1, "images" },
        { "a picture with a ( in its data", "q 80 0 0 40 10 10 cm\nBI /W 2 /H 1 /BPC 8 /CS/G /F/AHx ID 0(0 >EI Q " + after,
            1, "images" },
        { "a mask with holes", "q 80 0 0 40 10 10 cm\nBI /IM true /W 8 /H 1 /F/AHx ID 55> EI Q\n" + after, 1,
            "bitmap masks" },
        { "an image never ended", "BI /W 2 /H 1 ID 00ff\n" + after, 1, "images" },
        // Longer than any rule's, as Ghostscript writes a gradient: its characters are no operators.
        { "a picture longer than a rule", "q 80 0 0 40 10 10 cm\nBI /W 2 /H 1 /BPC 8 /CS/RGB /F/A85 ID\n" + Repeated("0 0 m 9 9 l Q b\n", 8000)
            + "~>\nEI Q\n" + after, 1, "images" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        gAlerts.clear();
        mesh.Empty();
        Read(header + row.body + "showpage\n");
        ASSERT_EQ(mesh.GetNumShapes(), row.shapes);
        // The drawing after the image is the last shape, in its own colour.
        EXPECT_EQ(Fill(row.shapes - 1).r, 255);
        EXPECT_EQ(Fill(row.shapes - 1).g, 0);
        if (*row.said == '\0') {
            EXPECT_TRUE(gAlerts.empty()) << gAlerts[0];
            EXPECT_EQ(Fill(0).r, 0);
        } else {
            ASSERT_EQ(gAlerts.size(), 1u);
            EXPECT_NE(gAlerts[0].find(row.said), std::string::npos) << gAlerts[0];
            EXPECT_EQ(gAlerts[0].find("operators"), std::string::npos) << gAlerts[0];
        }
    }
}

// A picture's data (as Ghostscript writes a flattened drawing's: ASCII85, here leaving a ( open
// or holding a %) takes none of the drawing after its end: a star there, however far its words
// stand from the image, has its ten corners where the same star has them alone.
TEST_F(EPSTest, TheDrawingAfterAPictureKeepsItsWords)
{
    const std::string header = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 454 340\n%%EndComments\n";
    const std::string star = "q 0 0.285156 4538.92 3399.32 re W* n\n1 0.503906 0.00299835 RG\n1 0.503906 0.00299835 rg\n"
                             "1985.62 2833 m\n1720.93 1966.67 l\n851.102 1966.67 l\n1557.23 1426.41 l\n1292.25 566.316 l\n"
                             "1985.62 1093.25 l\n2679.55 566.316 l\n2414.57 1426.41 l\n3120.98 1966.67 l\n"
                             "2250.88 1966.67 l\n1985.62 2833 l\n1985.62 2833 l\nf*\nQ\n";
    const auto corners = [this]() {
        std::vector<std::pair<float, float>> points;
        const M_Curve* curve = mesh.GetCurve(mesh.GetNumCurves() - 1);
        for (int32_t k = 0; curve && k < curve->fNumPoints; k++)
            points.emplace_back(mesh.fPoints[curve->fPointIDs[k]]->fPos.x, mesh.fPoints[curve->fPointIDs[k]]->fPos.y);
        return points;
    };
    Read(header + "q 0.1 0 0 0.1 0 0 cm\n" + star + "Q\nshowpage\n");
    const std::vector<std::pair<float, float>> alone = corners();
    ASSERT_EQ(alone.size(), 10u);
    const struct {
        const char* name;
        std::string data;
    } pictures[] = {
        { "a ( left open", Repeated("9jqo^BlbD-BleB1DJ+*+F(f,q/0JhKF<GL>Cj@.4Gp$d7F!,L7@<6@)/0JDEF<G<+EV:2F!,O<DJ+*.@<*K0@<6L(\n", 40) },
        { "a ( and a %", Repeated("9jqo^Bl%D-BleB1DJ+*+F(f,q/0JhKF<GL>Cj@.4Gp$d7F!,L7@<6@)/0JDEF<G%<+EV:2F!,O<DJ+*.@<*K0@(6L\n", 40) },
    };
    for (const auto& picture : pictures) {
        // The words after the image start at every place a token of the data could end them.
        for (int32_t pad = 0; pad < 260; pad += 9) {
            SCOPED_TRACE(std::string(picture.name) + ", padded by " + std::to_string(pad));
            mesh.Empty();
            gAlerts.clear();
            Read(header + "q 0.1 0 0 0.1 0 0 cm\nq 2270.45 0 0 2266.97 935.926 481.043 cm\nBI\n/CS/RGB\n/W 303\n/H 303\n"
                "/BPC 8\n/F[/A85\n/LZW]\nID\n" + picture.data + "~>\nEI Q\n" + std::string(size_t(pad), ' ') + star + "Q\nshowpage\n");
            EXPECT_EQ(corners(), alone);
            ASSERT_EQ(gAlerts.size(), 1u);
            EXPECT_EQ(gAlerts[0].find("operators"), std::string::npos) << gAlerts[0];
        }
    }
}

