// Pattern fills of a flattened drawing: where the cells of its tiles land on the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "eps_import.h"
#include "eps_patterns.h"
#include "m_mesh.h"
#include "m_point.h"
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

} // namespace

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
