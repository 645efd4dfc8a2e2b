// Pattern fills of a flattened drawing: where the cells of its tiles land on the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "eps_import.h"
#include "eps_patterns.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "qv_filestream.h"
#include "qv_memstream.h"

namespace {

// The flattening the reader is handed, in place of Ghostscript's.
std::string gFlattened;

EPSFlattening Flattened(const std::string&, const std::string& out, int32_t, ImportProgress)
{
    QV_FileStream file;
    if (file.Open(out.c_str(), false) != 0)
        return EPSFlattening::kFailed;
    file.WriteBytes(gFlattened.data(), int32_t(gFlattened.size()));
    return file.Commit() ? EPSFlattening::kDone : EPSFlattening::kFailed;
}

// What the import said, for a failure to show.
std::string gSaid;

void Record(const char* title, const char* text, const char*)
{
    gSaid.append(title ? title : "").append(" ").append(text ? text : "");
}

// A flattened page: a grey triangle with its right angle at the origin (which shows how the page
// lies in the mesh), and the square 0 0 100 100 filled with a pattern whose cell has the box
// 0 0 10 10 but fills 15 by 5 (ASCII85 of "1 0 0 rg 0 0 15 5 re", "f"), with no clip of its own.
std::string FlattenedPage(const std::string& matrix, double xStep, double yStep)
{
    return "6 0 obj\n<</Filter/ASCII85Decode/Type/Pattern/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 10 "
           "10]"
           "/Matrix["
        + matrix + "]/XStep " + std::to_string(xStep) + "/YStep " + std::to_string(yStep)
        + "/Length 31>>stream\n0d&.m0HbCK+>=ol+>G_r2'?pN$>'V~>\nendstream\nendobj\n"
          "4 0 obj\n<</Type/Page/Resources<</Pattern<</R6 6 0 R>>>>>>\nendobj\n"
          "0.5 g 0 0 m 100 0 l 0 100 l h f\n/Pattern cs /R6 scn 0 0 100 100 re f\n";
}

// The flattened page imported as a file the reader cannot follow itself (its pattern), so that
// it is handed to the flattening.
void ImportFlattened(const std::string& page, M_Mesh& mesh)
{
    gFlattened = page;
    gSaid.clear();
    const std::string source = "%!PS\n/P 1 dict def P setpattern 0 0 100 100 rectfill\n";
    QV_MemStream stream;
    ASSERT_EQ(stream.Open(int32_t(source.size()) + 16), 0);
    stream.WriteBytes(source.data(), int32_t(source.size()));
    stream.Rewind();
    ReadEPSIntoMesh(&stream, &mesh, 240, nullptr);
}

// The page's square 0 0 100 100 in the mesh: its bounds, and which way up it lies (the grey
// triangle, the mesh's first points, has two of them on the page's y = 0).
struct PageOfMesh {
    explicit PageOfMesh(const M_Mesh& mesh)
    {
        for (int32_t i = 0; i < mesh.GetNumPoints(); i++) {
            const QV_Vector2 p = mesh.fPoints[i]->fPos;
            low = QV_Vector2 { std::min(low.x, p.x), std::min(low.y, p.y) };
            high = QV_Vector2 { std::max(high.x, p.x), std::max(high.y, p.y) };
        }
        int32_t atLow = 0;
        for (int32_t i = 0; i < 3 && i < mesh.GetNumPoints(); i++)
            atLow += std::fabs(mesh.fPoints[i]->fPos.y - low.y) < 1e-4f ? 1 : 0;
        upright = atLow == 2;
    }
    double X(const QV_Vector2& m) const { return 100.0 * (m.x - low.x) / (high.x - low.x); }
    double Y(const QV_Vector2& m) const
    {
        return 100.0 * (upright ? m.y - low.y : high.y - m.y) / (high.y - low.y);
    }

    QV_Vector2 low { 1e30f, 1e30f };
    QV_Vector2 high { -1e30f, -1e30f };
    bool upright = true;
};

// The bytes in ASCII85, as a flattening holds a pattern's cell (whose drawing would otherwise be
// read as the page's).
std::string Ascii85(const std::string& bytes)
{
    std::string out;
    for (size_t at = 0; at < bytes.size(); at += 4) {
        const size_t n = std::min<size_t>(4, bytes.size() - at);
        uint32_t group = 0;
        for (size_t k = 0; k < 4; k++)
            group = group << 8 | (k < n ? uint8_t(bytes[at + k]) : 0u);
        char digits[5];
        for (int32_t k = 4; k >= 0; k--) {
            digits[k] = char('!' + group % 85);
            group /= 85;
        }
        out.append(digits, n + 1);
    }
    return out + "~>";
}

// The cell's drawing in ASCII85, after as many spaces as keep '(', ')' and '%' out of its data:
// the page's tokens, which pass over the data, would take them for a string or a comment.
std::string CellData(const std::string& cell)
{
    std::string data;
    for (size_t spaces = 0; spaces < 4; spaces++) {
        data = Ascii85(std::string(spaces, ' ') + cell);
        if (data.find_first_of("()%") == std::string::npos)
            break;
    }
    return data;
}

// A flattened page: the grey triangle that shows how the page lies in the mesh, and an area (a
// path of the page's coordinates, 0 to 100) filled with a pattern whose cell, of the box
// 0 0 10 10 at steps of 10, is the drawing given.
std::string PageOfCell(const std::string& cell, const std::string& area)
{
    const std::string data = CellData(cell);
    return "6 0 obj\n<</Filter/ASCII85Decode/Type/Pattern/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 10 10]"
           "/Matrix[1 0 0 1 0 0]/XStep 10/YStep 10/Length "
        + std::to_string(data.size()) + ">>stream\n" + data
        + "\nendstream\nendobj\n4 0 obj\n<</Type/Page/Resources<</Pattern<</R6 6 0 R>>>>>>\nendobj\n"
          "0.5 g 0 0 m 100 0 l 0 100 l h f\n/Pattern cs /R6 scn "
        + area + " f\n";
}

// How far p stands outside the convex area (its corners anticlockwise on the page); 0 inside.
double Outside(const QV_Vector2& p, const std::vector<QV_Vector2>& area)
{
    double most = 0;
    for (size_t i = 0; i < area.size(); i++) {
        const QV_Vector2 a = area[i], b = area[(i + 1) % area.size()];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        const double left = ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / length;
        most = std::max(most, -left);
    }
    return most;
}

// How far anything the shapes of the mesh after the first (the grey triangle) draw reaches
// outside the area, in the page's points: every point of a fill, and the corners of every
// segment of an outline, which the layer draws its width across and ends flat.
double FurthestOutside(M_Mesh& mesh, const std::vector<QV_Vector2>& area)
{
    const PageOfMesh page(mesh);
    auto onPage = [&page](M_Point* point) { return QV_Vector2 { float(page.X(point->fPos)), float(page.Y(point->fPos)) }; };
    double furthest = 0;
    for (int32_t i = 1; i < mesh.GetNumShapes(); i++) {
        M_Shape* shape = mesh.GetShape(i);
        // Widths are fractions of the drawing's larger side, here the page's 100.
        const float half = shape->fHasOutline ? 50 * shape->fMyStyle.fLineWidth : 0.0f;
        for (int32_t e = 0; e < shape->GetNumEdges(); e++) {
            M_Curve* curve = mesh.GetCurve(shape->fEdgeCurves[e]);
            const int32_t s = shape->fEdgeSegments[e];
            const QV_Vector2 a = onPage(curve->GetPoint(s)), b = onPage(curve->GetPoint((s + 1) % curve->GetNumPoints()));
            const QV_Vector2 d = b - a;
            const float length = d.Mag();
            const QV_Vector2 side = length > 0 ? QV_Vector2 { -d.y / length * half, d.x / length * half } : QV_Vector2 { 0, 0 };
            for (const QV_Vector2& p : { a + side, a - side, b + side, b - side })
                furthest = std::max(furthest, Outside(p, area));
        }
    }
    return furthest;
}

// Whether anything the shapes of the mesh after the first draw covers the page's point p: a fill
// holding it (by the even-odd rule), or an outline passing within its half width.
bool Covered(M_Mesh& mesh, const QV_Vector2& p)
{
    const PageOfMesh page(mesh);
    auto onPage = [&page](M_Point* point) { return QV_Vector2 { float(page.X(point->fPos)), float(page.Y(point->fPos)) }; };
    for (int32_t i = 1; i < mesh.GetNumShapes(); i++) {
        M_Shape* shape = mesh.GetShape(i);
        const float half = 50 * shape->fMyStyle.fLineWidth;
        bool inside = false;
        for (int32_t e = 0; e < shape->GetNumEdges(); e++) {
            M_Curve* curve = mesh.GetCurve(shape->fEdgeCurves[e]);
            const int32_t s = shape->fEdgeSegments[e];
            const QV_Vector2 a = onPage(curve->GetPoint(s)), b = onPage(curve->GetPoint((s + 1) % curve->GetNumPoints()));
            if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y))
                inside = !inside;
            const QV_Vector2 d = b - a;
            const float t = d.Dot(d) > 0 ? std::clamp(d.Dot(p - a) / d.Dot(d), 0.0f, 1.0f) : 0.0f;
            if (shape->fHasOutline && (a + d * t - p).Mag() <= half)
                return true;
        }
        if (shape->fHasFill && inside)
            return true;
    }
    return false;
}

} // namespace

// A wide line whose centre runs just outside the area still shows the part of its width inside,
// as Ghostscript draws it: the clip cuts across its width, not only along its length.
TEST(EPSPatternFill, AWideLineJustOutsideTheAreaShowsItsEdge)
{
    const auto savedFlatten = gEPSFlatten;
    const auto savedAlert = gEPSAlert;
    gEPSFlatten = Flattened;
    gEPSAlert = Record;
    M_Mesh mesh;
    // Lines 4 wide at x = 1.5 of each cell: the one at 21.5 reaches 23.5, past the area's edge at 23.
    ImportFlattened(PageOfCell("4 w 0 J 1.5 -2 m 1.5 12 l S", "23 27 m 77 27 l 77 73 l 23 73 l h"), mesh);
    EXPECT_TRUE(Covered(mesh, QV_Vector2 { 23.3f, 50 })) << gSaid;
    EXPECT_TRUE(Covered(mesh, QV_Vector2 { 33, 50 })) << gSaid;
    EXPECT_FALSE(Covered(mesh, QV_Vector2 { 26, 50 })) << gSaid;
    EXPECT_LT(FurthestOutside(mesh, { { 23, 27 }, { 77, 27 }, { 77, 73 }, { 23, 73 } }), 0.02);
    gEPSFlatten = savedFlatten;
    gEPSAlert = savedAlert;
}

// A cell's lines end where the area they fill ends, whatever their width and ends, and wherever
// its edge crosses them: nothing of them reaches outside it, where Ghostscript's drawing of the
// area as a clip shows nothing of the cell. A thin line cut along its length alone stood out by
// half its width, and a run the clip left no length of stood there as a dot.
TEST(EPSPatternFill, CellLinesEndWhereTheAreaEnds)
{
    struct {
        const char* what;
        const char* cell;
    } cells[] = {
        // Across, up and slanting, each over the whole cell and past its box, and one along its
        // box's edge (which the tiles just past the area's edge have outside it).
        { "thin lines", "0.6 w 0 J -2 3 m 12 3 l S 4 -2 m 4 12 l S -2 -1 m 12 13 l S 0 -2 m 0 12 l S" },
        { "wide lines with round ends", "3 w 1 J -2 3 m 12 3 l 4 -2 m 4 12 l S 7 6 m 7 9 l S" },
        { "wide lines with round and square ends", "2 w 1 J -2 7 m 12 7 l S 2 J 8 2 m 8 4 l S" },
    };
    struct {
        const char* what;
        const char* path;
        std::vector<QV_Vector2> corners;
    } areas[] = {
        // Its edges fall inside the cells, never on their boxes.
        { "rectangle", "23 27 m 77 27 l 77 73 l 23 73 l h", { { 23, 27 }, { 77, 27 }, { 77, 73 }, { 23, 73 } } },
        { "triangle", "21 24 m 88 31 l 43 86 l h", { { 21, 24 }, { 88, 31 }, { 43, 86 } } },
    };
    const auto savedFlatten = gEPSFlatten;
    const auto savedAlert = gEPSAlert;
    gEPSFlatten = Flattened;
    gEPSAlert = Record;
    for (const auto& cell : cells)
        for (const auto& area : areas) {
            SCOPED_TRACE(std::string(cell.what) + " in a " + area.what);
            M_Mesh mesh;
            ImportFlattened(PageOfCell(cell.cell, area.path), mesh);
            EXPECT_EQ(gSaid.find("pattern"), std::string::npos) << gSaid;
            ASSERT_GT(mesh.GetNumShapes(), 10) << gSaid;
            EXPECT_LT(FurthestOutside(mesh, area.corners), 0.02);
        }
    gEPSFlatten = savedFlatten;
    gEPSAlert = savedAlert;
}

// Tiles stand at whole steps from the pattern's origin in its own space, whatever the sign of
// the steps or the turn of the matrix, and each cell is cut to its box: every point the cells
// make, taken back into the pattern's space, lies within the box of its tile.
TEST(EPSPatternFill, CellsStandAtTheirStepsAndKeepToTheirBox)
{
    struct {
        const char* what;
        const char* matrix;
        double a, b, c, d, e, f;
        double xStep, yStep;
    } cases[] = {
        { "moved", "1 0 0 1 3 4", 1, 0, 0, 1, 3, 4, 20, 20 },
        { "stepping back", "1 0 0 1 3 4", 1, 0, 0, 1, 3, 4, -20, -25 },
        { "turned and halved", "0 0.5 -0.5 0 97 2", 0, 0.5, -0.5, 0, 97, 2, 20, -30 },
    };
    const auto savedFlatten = gEPSFlatten;
    const auto savedAlert = gEPSAlert;
    gEPSFlatten = Flattened;
    gEPSAlert = Record;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        M_Mesh mesh;
        ImportFlattened(FlattenedPage(c.matrix, c.xStep, c.yStep), mesh);
        ASSERT_GT(mesh.GetNumPoints(), 8) << gSaid;
        const PageOfMesh page(mesh);
        const double det = c.a * c.d - c.b * c.c;
        int32_t inner = 0;
        for (int32_t i = 3; i < mesh.GetNumPoints(); i++) {
            const double x = page.X(mesh.fPoints[i]->fPos), y = page.Y(mesh.fPoints[i]->fPos);
            // A point on the square's edge is where the area cut the cell.
            if (x < 0.01 || x > 99.99 || y < 0.01 || y > 99.99)
                continue;
            inner++;
            const double px = (c.d * (x - c.e) - c.c * (y - c.f)) / det,
                         py = (-c.b * (x - c.e) + c.a * (y - c.f)) / det;
            const double inX = px - std::fabs(c.xStep) * std::floor(px / std::fabs(c.xStep) + 1e-6);
            const double inY = py - std::fabs(c.yStep) * std::floor(py / std::fabs(c.yStep) + 1e-6);
            EXPECT_LE(inX, 10.01) << "page " << x << "," << y << ": pattern " << px << "," << py;
            EXPECT_LE(inY, 5.01) << "page " << x << "," << y << ": pattern " << px << "," << py;
        }
        EXPECT_GT(inner, 4);
    }
    gEPSFlatten = savedFlatten;
    gEPSAlert = savedAlert;
}

// The tiles an area needs: those whose boxes reach into it (at steps of 20 across, the boxes
// at 20..30 and 40..50 meet 25..45), whichever way the steps run; one more at either end is
// cut away by the clip.
TEST(EPSPatternFill, TheTilesOfAnAreaFollowTheStepsSign)
{
    EPSPattern pattern;
    pattern.box[2] = 10;
    pattern.box[3] = 10;
    const double low[2] = { 25, -5 }, high[2] = { 45, 5 };
    struct {
        double xStep, yStep;
        double firstX, lastX, firstY, lastY;
    } cases[] = {
        { 20, 20, 0, 3, -1, 1 },
        { -20, -20, -3, 0, -1, 1 },
    };
    for (const auto& c : cases) {
        pattern.xStep = c.xStep;
        pattern.yStep = c.yStep;
        const EPSTileSpan span = EPSPatternTiles(pattern, low, high);
        EXPECT_EQ(span.firstX, c.firstX);
        EXPECT_EQ(span.lastX, c.lastX);
        EXPECT_EQ(span.firstY, c.firstY);
        EXPECT_EQ(span.lastY, c.lastY);
    }
    // No step, or an area turned inside out: no tiles.
    pattern.xStep = 0;
    EXPECT_LE(EPSPatternTiles(pattern, low, high).Count(), 0);
    pattern.xStep = 20;
    EXPECT_LE(EPSPatternTiles(pattern, high, low).Count(), 0);
}

// A pattern of more tiles than one fill may cost is left out, wholly or from where its tiles ran
// past what the fill may cost: the words fit both, where they said its area was left bare.
TEST(EPSPatternFill, APatternOfMoreTilesThanAFillMayCostIsSaidAsLeftOutWholeOrInPart)
{
    const auto savedFlatten = gEPSFlatten;
    const auto savedAlert = gEPSAlert;
    gEPSFlatten = Flattened;
    gEPSAlert = Record;
    M_Mesh mesh;
    ImportFlattened(FlattenedPage("1 0 0 1 0 0", 0.5, 0.5), mesh);
    EXPECT_NE(gSaid.find("pattern fills, whole or in part"), std::string::npos) << gSaid;
    gEPSFlatten = savedFlatten;
    gEPSAlert = savedAlert;
}
