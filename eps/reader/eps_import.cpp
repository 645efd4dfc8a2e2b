// EPS and older Illustrator drawings as mesh curves and shapes. The files are PostScript, but
// the drawings that programs write use a small set of path, colour and transform operators, so
// those are picked out by name (or by the file's own one-operator names for them); what else
// would have drawn (text, pictures, clipping, procedures the reader cannot follow) is said to
// have been left out, and the rest (stack and dictionary work, line styles) passes by.

// Where each part of the reading stands:
//   tokens         the bytes split into tokens, the transform, the graphics state and the
//                  Reader itself: eps_reader.h; each token passed to the definitions or
//                  obeyed: Reader::Token, Reader::Obey
//   paths          the path built and dropped: Reader::MoveTo to Reader::Transform
//   clipping       rectangles and convex shapes kept and cut to: eps_reader_clip.cpp
//                  (the geometry: eps_clip.cpp)
//   line widths    pens the transform stretches, corners and dashes: Reader::NoteCorners,
//                  Reader::UnevenPen, Reader::Dash (the dashes themselves: eps_dashes.cpp);
//                  widths rounded to pixels: eps_operators.cpp; widths made fractions of
//                  the drawing: FitLineWidths
//   graphics state gsave and grestore, header comments: Reader::Save to Reader::BoundingBox
//   colours        grey, RGB, CMYK, spot and pattern colours: Reader::Process to
//                  Reader::SetCurrentColour (spot colours: eps_spot_colours.cpp; CMYK as the
//                  screen shows it: eps_process_colour.cpp)
//   painting       shapes made of the path, the nonzero rule (eps_fill_rule.cpp), line ends
//                  and mitres, seams between areas, pattern cells (their lines cut at the
//                  area's edge: eps_cell_lines.cpp): Reader::Cubic to Reader::Paint
//   operators      the table of the operators obeyed: eps_operators.cpp (their names:
//                  eps_names.cpp)
//   images         inline images, rules drawn as masks, gradients said: Reader::InlineImage to
//                  Reader::PaintImage (eps_inline_image.cpp)
//   reading        the stream read, and again from Ghostscript's flattening: ReadStream to
//                  ReadSection (patterns of the flattening: eps_patterns.cpp); what is said:
//                  TellEPSReading (eps_left_out.cpp)

#include "eps_import.h"
#include "eps_reading.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "eps_clip.h"
#include "eps_dashes.h"
#include "eps_file_check.h"
#include "eps_fill_rule.h"
#include "eps_flatten.h"
#include "eps_inline_image.h"
#include "eps_left_out.h"
#include "eps_names.h"
#include "eps_patterns.h"
#include "eps_process_colour.h"
#include "eps_reader.h"
#include "eps_seen_gradient.h"
#include "eps_spot_colours.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "media_report.h"
#include "path_builder.h"
#include "plat_atomic_file.h"
#include "plat_temp_folder.h"
#include "qv_app.h"
#include "qv_filestream.h"
#include "qv_iostream.h"
#include "qv_memstream.h"

namespace eps_reading {


// A new subpath: the one drawn so far stays in the path, as it was left, for the next paint to take.
void Reader::MoveTo(float x, float y)
{
    StartSubpath();
    const QV_Vector2 p = fG.ctm.Apply(x, y);
    fLog.Move(p);
    fB.MoveTo(p.x, p.y);
}

void Reader::StartSubpath()
{
    if (Drawing()) {
        const int32_t curve = fB.EndPath();
        if (curve >= 0) {
            fClosed.push_back(curve);
            fEnded.push_back(curve);
        }
    } else if (fClosed.empty() && !fRestored) {
        fPath++;
        fPathFirstPoint = fMesh->GetNumPoints();
    }
    fRestored = false;
}

int32_t Reader::PaintedPoints() const
{
    const int32_t all = fMesh->GetNumPoints();
    return std::max(0, (Unpainted() ? std::min(all, fPathFirstPoint) : all) - fCellPoints);
}

void Reader::ClearPath()
{
    fB.ClosePath();
    fClosed.clear();
    fEnded.clear();
    fLog.Clear();
    fRestored = false;
}

void Reader::DropPath()
{
    std::vector<int32_t> unpainted;
    unpainted.swap(fClosed);
    const int32_t open = fB.ClosePath();
    if (open >= 0)
        unpainted.push_back(open);
    ClearPath();
    fRectCurve = -1;
    // From the last: a curve's deletion moves those after it down by one.
    std::sort(unpainted.begin(), unpainted.end());
    std::vector<int32_t> points;
    for (auto curve = unpainted.rbegin(); curve != unpainted.rend(); ++curve) {
        const M_Curve* c = fMesh->GetCurve(*curve);
        if (!c)
            continue;
        points.insert(points.end(), c->fPointIDs, c->fPointIDs + c->fNumPoints);
        fMesh->DeleteCurve(*curve);
    }
    // Their points go with them, or a file that clips again and again (to a circle of some
    // thousand lines for each shape) would fill the mesh with points nothing draws. They are
    // the mesh's last, so the deletions move nothing else.
    std::sort(points.begin(), points.end(), std::greater<int32_t>());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    for (const int32_t point : points)
        if (point >= 0 && point < fMesh->GetNumPoints() && fMesh->fPoints[point]->fNumCurves == 0)
            fMesh->DeletePoint(point);
}

void Reader::LineTo(float x, float y)
{
    const QV_Vector2 p = fG.ctm.Apply(x, y);
    fLog.Line(fB.fCurrent, p);
    fB.LineTo(p.x, p.y);
}

void Reader::CloseSubpath()
{
    fLog.Close();
    const int32_t curve = fB.ClosePath();
    if (curve >= 0)
        fClosed.push_back(curve);
}

// x y width height re: a closed subpath of its own.
void Reader::Rectangle(const float* v)
{
    MoveTo(v[0], v[1]);
    LineTo(v[0] + v[2], v[1]);
    LineTo(v[0] + v[2], v[1] + v[3]);
    LineTo(v[0], v[1] + v[3]);
    CloseSubpath();
    std::copy(v, v + 4, fRect);
    fRectCurve = fClosed.empty() ? -1 : fClosed.back();
}

// A transform that would carry points off to infinity is not taken.
void Reader::Transform(const Affine& m)
{
    const Affine next = fG.ctm.After(m);
    if (m.Finite() && next.Finite())
        fG.ctm = next;
}

void Reader::NoteCorners(char op)
{
    if (op == 'f' || op == 'F' || op == 'p' || fG.join == 1)
        return;
    const float half = PenWidth() / 2;
    const std::vector<EPSSubpath>& path = fLog.Subpaths();
    for (size_t i = 0; i < path.size(); i++) {
        // Every paint but a plain stroke closes the last subpath.
        const bool closed = path[i].closed || (op != 'S' && op != 'P' && i + 1 == path.size());
        const EPSCornerReach reach = EPSCornersReach(path[i], closed, half, fG.join, fG.miterLimit);
        if (reach.bevels >= kVisibleCorner)
            fLeftOut.NoteBevels();
    }
}

// A pen whose widths across the page differ by this many points or more is stroked as an area.
constexpr float kUnevenPen = 0.25f;

bool Reader::UnevenPen(char& op)
{
    if (op != 'S' && op != 's' && op != 'P')
        return false;
    double longest = 0, shortest = 0;
    fG.ctm.Stretches(longest, shortest);
    Affine back;
    if (!(fG.lineWidth > 0) || !(double(fG.lineWidth) * (longest - shortest) >= kUnevenPen) || !fG.ctm.Inverse(back))
        return false;
    // The line is outlined in the space its width was set in, where the pen is round, and its
    // outline carried back onto the page with the path.
    const float half = fG.lineWidth / 2;
    std::vector<std::vector<QV_Vector2>> rings;
    const std::vector<EPSSubpath> path = fLog.Subpaths();
    for (size_t i = 0; i < path.size(); i++) {
        // closepath before the stroke closes the last subpath only.
        const bool closed = path[i].closed || (op == 's' && i + 1 == path.size());
        EPSSubpath user = path[i];
        for (QV_Vector2& p : user.points)
            p = back.Apply(p.x, p.y);
        for (std::vector<QV_Vector2>& ring : EPSStrokeOutline(user, closed, half))
            rings.push_back(std::move(ring));
        if (!closed)
            for (std::vector<QV_Vector2>& cap : EPSLineCaps(user, half, fG.cap))
                rings.push_back(std::move(cap));
    }
    DropPath();
    for (const std::vector<QV_Vector2>& ring : rings) {
        if (ring.size() < 3)
            continue;
        MoveTo(ring[0].x, ring[0].y);
        for (size_t k = 1; k < ring.size(); k++)
            LineTo(ring[k].x, ring[k].y);
        CloseSubpath();
    }
    // The line's area, in its colour, by the even-odd rule (a closed line's inner edge is a hole).
    op = 'f';
    fNonZero = false;
    fOutlined = true;
    return true;
}

// A drawing's dashed lines run to some thousands of dashes at most: more is a pattern too fine
// to see, or a file that would fill the mesh with them.
constexpr size_t kMaxDashes = 20000;

// The points the dashes may add, with the areas of their round or square ends, as a share of
// the mesh's limit: past it a dense pattern is drawn solid (and said), so that the rest of the
// drawing still comes in whole.
constexpr int32_t kDashPoints = kMaxPoints / 2;

bool Reader::Dash(char& op)
{
    const std::vector<EPSSubpath> path = fLog.Subpaths();
    std::vector<std::vector<QV_Vector2>> runs;
    size_t count = 0;
    for (size_t i = 0; i < path.size(); i++) {
        // closepath before the stroke closes the last subpath only.
        const bool closed = path[i].closed || (op == 's' && i + 1 == path.size());
        std::vector<std::vector<QV_Vector2>> more;
        if (path[i].points.size() < 2)
            continue;
        const size_t room = count < kMaxDashes ? kMaxDashes - count : 0;
        if (!EPSDashRuns(path[i], closed, fG.dash, fG.ctm.Size(), room, more))
            return false;
        count += more.size();
        runs.insert(runs.end(), more.begin(), more.end());
    }
    // Each round end is two half discs of 17 points, each square one two rectangles.
    const int32_t ends = fG.cap == 1 ? 34 : fG.cap == 2 ? 8 : 0;
    int64_t points = PaintedPoints();
    for (const std::vector<QV_Vector2>& run : runs)
        points += int64_t(run.size()) + ends;
    if (points > kDashPoints)
        return false;
    DropPath();
    for (const std::vector<QV_Vector2>& run : runs) {
        fLog.Move(run[0]);
        fB.MoveTo(run[0].x, run[0].y);
        for (size_t k = 1; k < run.size(); k++) {
            fLog.Line(run[k - 1], run[k]);
            fB.LineTo(run[k].x, run[k].y);
        }
        const int32_t curve = fB.EndPath();
        if (curve >= 0)
            fClosed.push_back(curve);
    }
    op = 'S';
    return true;
}

void Reader::Save()
{
    if (int32_t(fSaved.size()) >= kMaxSaves) {
        fUnkeptSaves++;
        return;
    }
    fG.path = Drawing() || !fClosed.empty() || fRestored ? fPath : 0;
    fSaved.push_back(fG);
}

void Reader::Restore()
{
    if (fUnkeptSaves > 0) {
        fUnkeptSaves--;
        return;
    }
    if (fSaved.empty())
        return;
    fG = fSaved.back();
    fSaved.pop_back();
    // The path painted inside the save is the one it saved: it is the path again.
    if (fG.path != 0 && fG.path == fLastPath && !Drawing() && fClosed.empty()) {
        fRestored = true;
        fPath = fLastPath;
    }
}

bool Reader::RepaintRestored(char op)
{
    if (!fRestored || Drawing() || !fClosed.empty() || !fLastShape || fMesh->GetShapeID(fLastShape) < 0)
        return false;
    fRestored = false;
    M_Shape* shape = fLastShape;
    if (op == 'f' || op == 'F' || op == 'b' || op == 'B') {
        shape->fHasFill = true;
        shape->fMyStyle.fFillCol.SetValue(fB.fFrame, Packed(fG.fill));
    }
    if (op != 'f' && op != 'F') {
        shape->fHasOutline = true;
        shape->fMyStyle.fLineCol.SetValue(fB.fFrame, Packed(fG.stroke));
        shape->fMyStyle.fLineWidth = PenWidth();
    }
    return true;
}

bool Reader::Unpainted() const
{
    return !fClosed.empty() || Drawing();
}

void Reader::Comment(const std::string& token, const std::string& lower)
{
    if (lower == "%%beginprolog" || lower == "%%beginsetup" || lower == "%%beginpagesetup") {
        fInBody = false;
        fDefinitions.Abandon();
    } else if (lower == "%%endprolog" || lower == "%%endsetup" || lower == "%%endpagesetup"
        || StartsWith(lower, "%%page:")) {
        // What follows the end of a prolog draws, with or without a page comment: a prolog
        // needs no setup section or page after it.
        fInBody = true;
        fDefinitions.Abandon();
    } else if (StartsWith(lower, "%%+ procset adobe_cmykcolor"))
        fProcessCMYK = true;
    else if (StartsWith(lower, "%%documentprocesscolors: cyan magenta yellow"))
        fProcessCMYK = true;
    else if (lower == "%%documentprocesscolors: black")
        fBlackOnly = true;
    else if (StartsWith(lower, "%%ai") || StartsWith(lower, "%%creator: adobe illustrator"))
        fIllustrator = true;
    else if (StartsWith(lower, "% fallback image"))
        // cairo's own picture of what PostScript cannot draw: a transparent area or gradient.
        fLeftOut.NotePictureArea();
    else if (StartsWith(lower, "%%boundingbox:") || StartsWith(lower, "%%hiresboundingbox:"))
        BoundingBox(token, lower[2] == 'b');
}

void Reader::BoundingBox(const std::string& line, bool whole)
{
    const std::string values = line.substr(line.find(':') + 1);
    const size_t start = values.find_first_not_of(" \t");
    // The box given at the end of the file, in its trailer.
    if (start == std::string::npos || values.compare(start, 7, "(atend)") == 0)
        return;
    double box[4] = {};
    const char* at = values.c_str();
    bool sound = true;
    for (double& v : box) {
        char* end = nullptr;
        v = std::strtod(at, &end);
        sound = sound && end != at && std::isfinite(v) && std::fabs(v) <= kMaxBoxPoints;
        at = end;
    }
    // A box of no area (0 0 0 0, as some writers leave it) holds no drawing: it is no box at all.
    sound = sound && box[0] < box[2] && box[1] < box[3];
    if (!sound) {
        if (fDamagedBox.empty())
            fDamagedBox = line;
        return;
    }
    // The whole points of %%BoundingBox are what a clip is measured against.
    if (!whole)
        return;
    fHaveBox = true;
    for (int32_t i = 0; i < 4; i++)
        fBox[i] = float(box[i]);
    // The box is the drawing's declared extent, which those who place it cut it to: what lies
    // outside is no part of the drawing.
    if (fSaved.empty()) {
        fG.clip = EPSClipBox { QV_Vector2 { fBox[0], fBox[1] }, QV_Vector2 { fBox[2], fBox[3] } };
        fG.clipped = true;
    }
}

RGB Reader::Process(float c, float m, float y, float k)
{
    float rgb[3] = {};
    EPSProcessColour(c, m, y, k, rgb);
    return RGB { rgb[0], rgb[1], rgb[2] };
}

// Illustrator's k and x: four inks in a file of process colours, else the values read as RGB; in
// one that prints black alone, that much black; in any other, cyan, magenta and yellow, the black
// ignored (as those files mean it). Whatever inks they name go through the one conversion.
bool Reader::CMYK(const float* v, int32_t n, RGB& colour)
{
    if (fProcessCMYK) {
        if (n >= 4)
            colour = Process(v[0], v[1], v[2], v[3]);
        else if (n >= 3)
            colour = RGB { v[0], v[1], v[2] };
        else
            return false;
    } else if (fBlackOnly) {
        if (n < 4)
            return false;
        colour = Process(0, 0, 0, v[3]);
    } else {
        if (n < 3)
            return false;
        colour = Process(v[0], v[1], v[2], 0);
    }
    return true;
}

void Reader::SetColour(bool stroke, const RGB& colour)
{
    if (stroke) {
        fG.stroke = colour;
        fG.patternStroke = false;
        fStrokeOwn = true;
        return;
    }
    fG.fill = colour;
    fG.patternFill = false;
    if (!fStrokeOwn)
        fG.stroke = colour;
}

void Reader::ColourSpace(const std::string& token, bool stroke)
{
    const size_t slash = token.rfind('/');
    const size_t end = token.find_first_of(" \t\r\n", slash);
    const std::string name = slash == std::string::npos ? std::string() : token.substr(slash, end - slash);
    const bool spot = name != "/DeviceRGB" && name != "/DeviceGray" && name != "/DeviceCMYK";
    (stroke ? fG.spotStroke : fG.spotFill) = spot;
    const EPSSpotColour* tint = nullptr;
    if (spot && fSpots && name.size() > 1) {
        const auto found = fSpots->find(name.substr(1));
        if (found != fSpots->end())
            tint = &found->second;
    }
    (stroke ? fG.strokeTint : fG.fillTint) = tint;
}

void Reader::SpaceColour(const std::string& token, bool stroke)
{
    // A colour in the colour space set before: its numbers tell grey, RGB or CMYK, or in a
    // spot colour space the amounts of its inks, drawn through its tint function, or where the
    // drawing gives none the amount of ink as that much black rather than read as a grey level
    // (which would paint full ink white).
    float v[4] = {};
    // A name among the operands is a pattern (PDF's scn takes no other): its cells are not drawn,
    // but the area is filled in the colour given with an uncoloured pattern, else the current one.
    const size_t name = token.rfind('/');
    if (name != std::string::npos) {
        const std::string colour = token.substr(0, name) + " scn";
        if (EPSOperands(colour, v, 4))
            SetColour(stroke, Process(v[0], v[1], v[2], v[3]));
        else if (EPSOperands(colour, v, 3))
            SetColour(stroke, RGB { v[0], v[1], v[2] });
        else if (EPSOperands(colour, v, 1))
            SetColour(stroke, RGB { v[0], v[0], v[0] });
        // A line stroked with a pattern is drawn in its colour; an area is filled with its cells.
        if (stroke) {
            fG.patternStroke = true;
            return;
        }
        const size_t end = token.find_first_of(" \t\r\n", name);
        fG.patternFill = true;
        fG.pattern = nullptr;
        if (fPatterns) {
            const auto found = fPatterns->find(token.substr(name + 1, end - name - 1));
            if (found != fPatterns->end())
                fG.pattern = &found->second;
        }
        return;
    }
    const EPSSpotColour* tint = stroke ? fG.strokeTint : fG.fillTint;
    if (tint) {
        // One tint for each of the space's inks.
        std::vector<float> tints(size_t(tint->Inks()));
        float rgb[3] = {};
        if (EPSOperands(token, tints.data(), tint->Inks())) {
            tint->At(tints.data(), tint->Inks(), rgb);
            SetColour(stroke, RGB { rgb[0], rgb[1], rgb[2] });
        }
    } else if (stroke ? fG.spotStroke : fG.spotFill) {
        fLeftOut.NoteSpotColours();
        if (EPSOperands(token, v, 1))
            SetColour(stroke, RGB { 1 - v[0], 1 - v[0], 1 - v[0] });
    } else if (EPSOperands(token, v, 4))
        SetColour(stroke, Process(v[0], v[1], v[2], v[3]));
    else if (EPSOperands(token, v, 3))
        SetColour(stroke, RGB { v[0], v[1], v[2] });
    else if (EPSOperands(token, v, 1))
        SetColour(stroke, RGB { v[0], v[0], v[0] });
}

void Reader::SetCurrentColour(const RGB& colour)
{
    fG.patternFill = false;
    fG.patternStroke = false;
    fG.fill = colour;
    fG.stroke = colour;
}

void Reader::Cubic(QV_Vector2 q[3])
{
    static const uint8_t tags[3] = { kPathTagCubic, kPathTagCubic, kPathTagOn };
    const int32_t steps = CurveSteps(fB.fCurrent, q);
    fLog.Cubic(fB.fCurrent, q);
    fB.CurveTo(q, 3, tags, steps);
}

void Reader::CubicFrom(const float* v)
{
    QV_Vector2 q[3] = { fG.ctm.Apply(v[0], v[1]), fG.ctm.Apply(v[2], v[3]), fG.ctm.Apply(v[4], v[5]) };
    Cubic(q);
}

M_Shape* Reader::PaintedShape(bool& isNew)
{
    isNew = false;
    // The group's shape may have gone with a clean-up of the mesh.
    if (fDepth > 0 && fGroupShape && (!fGroupAdded || fMesh->GetShapeID(fGroupShape) >= 0))
        return fGroupShape;
    if (fDepth > 0 && fGroupShape && !fGroupAdded)
        delete fGroupShape;
    fGroupShape = nullptr;
    fGroupAdded = false;
    isNew = true;
    return new M_Shape(fB.fFrame);
}

int32_t Reader::EndPaintedPath(char op, M_Shape* shape)
{
    switch (op) {
    case 'b':
    case 'B':
        shape->fHasFill = true;
        shape->fHasOutline = true;
        return fB.ClosePath();
    case 'f':
    case 'F':
    case 'p':
        shape->fHasFill = true;
        shape->fHasOutline = false;
        return fB.ClosePath();
    case 'P':
    case 'S':
        shape->fHasFill = false;
        shape->fHasOutline = true;
        return fB.EndPath();
    default: // 's'
        shape->fHasFill = false;
        shape->fHasOutline = true;
        return fB.ClosePath();
    }
}

// The curves of a path filled by the nonzero rule, made to fill alike by the shape's even-odd
// rule: crossing ones give way to the outline of what they fill, and of the rest those with
// filled area on both sides go.
void Reader::NonZeroCurves(std::vector<int32_t>& curves)
{
    std::vector<std::vector<QV_Vector2>> loops;
    if (!NonZeroOutline(*fMesh, curves, loops)) {
        KeepNonZeroEdges(*fMesh, curves);
        return;
    }
    std::sort(curves.begin(), curves.end());
    for (auto index = curves.rbegin(); index != curves.rend(); ++index)
        fMesh->DeleteCurve(*index);
    curves.clear();
    // The mesh's points back in the page's coordinates, for the builder to place again.
    for (const std::vector<QV_Vector2>& loop : loops) {
        const QV_Vector2 first = (loop[0] - fB.fOffset) / kPathInputScale;
        fB.MoveTo(first.x, first.y);
        for (size_t k = 1; k < loop.size(); k++) {
            const QV_Vector2 p = (loop[k] - fB.fOffset) / kPathInputScale;
            fB.LineTo(p.x, p.y);
        }
        const int32_t curve = fB.ClosePath();
        if (curve >= 0)
            curves.push_back(curve);
    }
}

bool Reader::AddPathEdges(M_Shape* shape, int32_t curve)
{
    std::vector<int32_t> curves;
    curves.swap(fClosed);
    if (shape->fHasFill)
        for (const int32_t ended : fEnded)
            fB.CloseEnded(ended);
    fEnded.clear();
    if (curve >= 0)
        curves.push_back(curve);
    if (fNonZero && shape->fHasFill && !shape->fHasOutline)
        NonZeroCurves(curves);
    fLastPath = fPath;
    fPainted = curves;
    bool edges = false;
    for (const int32_t index : curves) {
        M_Curve* c = fMesh->GetCurve(index);
        if (!c)
            continue;
        // The builder never shares points between curves: an open curve dangles along its length.
        const uint8_t flags = c->fClosed ? 0 : 1;
        for (int32_t s = 0; s < c->GetNumSegments(); s++)
            shape->AddEdge(index, s, flags);
        edges = true;
    }
    return edges;
}

void Reader::EndGroup()
{
    std::vector<int32_t> curves;
    curves.swap(fGroupCurves);
    if (!fGroupNonZero || curves.size() < 2 || !fGroupShape || !fGroupAdded || fMesh->GetShapeID(fGroupShape) < 0)
        return;
    for (const int32_t index : curves)
        if (index < 0 || index >= fMesh->GetNumCurves())
            return;
    const float width = fGroupShape->fMyStyle.fLineWidth;
    NonZeroCurves(curves);
    // A curve taken out of the mesh takes the shape of its edges with it: the shape is made again
    // of those that stay.
    if (fMesh->GetShapeID(fGroupShape) >= 0)
        return;
    fGroupShape = nullptr;
    fGroupAdded = false;
    M_Shape* shape = new M_Shape(fB.fFrame);
    shape->fMyStyle.fFillCol.SetValue(fB.fFrame, fGroupFill);
    shape->fMyStyle.fLineCol.SetValue(fB.fFrame, fGroupFill);
    shape->fMyStyle.fLineWidth = width;
    shape->fHasFill = true;
    shape->fHasOutline = false;
    bool edges = false;
    for (const int32_t index : curves)
        if (M_Curve* c = fMesh->GetCurve(index)) {
            for (int32_t s = 0; s < c->GetNumSegments(); s++)
                shape->AddEdge(index, s, c->fClosed ? 0 : 1);
            edges = true;
        }
    if (!edges) {
        delete shape;
        return;
    }
    fMesh->AddShape(shape);
    fLastShape = shape;
}

// The round or square ends of the stroke's open lines, which the layer ends flat, and its mitred
// corners, which the layer joins round, as areas filled in the stroke's colour (cut by the clip,
// as the line is).
void Reader::AddLineArea(const std::vector<QV_Vector2>& whole, std::vector<int32_t>& curves)
{
    for (const std::vector<QV_Vector2>& area :
        fG.clipped ? ClipArea(whole) : std::vector<std::vector<QV_Vector2>> { whole }) {
        if (area.size() < 3)
            continue;
        const int32_t curve = ClosedArea(area);
        if (curve >= 0)
            curves.push_back(curve);
    }
}

void Reader::FillLineAreas(const std::vector<int32_t>& curves)
{
    if (curves.empty())
        return;
    M_Shape* shape = new M_Shape(fB.fFrame);
    shape->fMyStyle.fFillCol.SetValue(fB.fFrame, Packed(fG.stroke));
    shape->fMyStyle.fLineCol.SetValue(fB.fFrame, Packed(fG.stroke));
    shape->fHasFill = true;
    shape->fHasOutline = false;
    for (const int32_t index : curves)
        if (M_Curve* c = fMesh->GetCurve(index))
            for (int32_t s = 0; s < c->GetNumSegments(); s++)
                shape->AddEdge(index, s, 0);
    fMesh->AddShape(shape);
}

void Reader::PaintLineAreas(const std::vector<EPSSubpath>& path, char op)
{
    const float half = PenWidth() / 2;
    if (op == 'f' || op == 'F' || op == 'p' || !(half > 0))
        return;
    const bool closesLast = op != 'S' && op != 'P';
    std::vector<int32_t> curves;
    for (size_t i = 0; i < path.size(); i++) {
        const bool closed = path[i].closed || (closesLast && i + 1 == path.size());
        // A corner's tip closer than this to the round join is not worth an area of its own.
        for (const std::vector<QV_Vector2>& wedge :
            EPSLineMitres(path[i], closed, half, fG.join, fG.miterLimit, kVisibleCorner / 4))
            AddLineArea(wedge, curves);
        if (closed || half < kWideLine / 2)
            continue;
        for (const std::vector<QV_Vector2>& area : EPSLineCaps(path[i], half, fG.cap))
            AddLineArea(area, curves);
    }
    FillLineAreas(curves);
}

void Reader::PaintCutLines()
{
    // Each its own shape: where two cross, one area filled by the even-odd rule would leave their
    // crossing empty.
    for (const std::vector<QV_Vector2>& line : fCutLines) {
        std::vector<int32_t> curves;
        AddLineArea(line, curves);
        FillLineAreas(curves);
    }
    fCutLines.clear();
}

namespace {

// The length along which two areas meet edge to edge: the sides of one that lie along sides of the
// other. Areas of many sides are curves (a glyph's), not the bands a gradient is painted in: 0.
float SharedEdge(const std::vector<EPSSubpath>& a, const std::vector<EPSSubpath>& b)
{
    constexpr float kHair = 0.02f;
    constexpr size_t kMostSides = 64;
    auto sides = [](const std::vector<EPSSubpath>& area) {
        std::vector<std::pair<QV_Vector2, QV_Vector2>> list;
        for (const EPSSubpath& subpath : area)
            for (size_t i = 0; i < subpath.points.size() && list.size() <= kMostSides; i++)
                list.emplace_back(subpath.points[i], subpath.points[(i + 1) % subpath.points.size()]);
        return list;
    };
    const auto one = sides(a), other = sides(b);
    if (one.size() > kMostSides || other.size() > kMostSides)
        return 0;
    float shared = 0;
    for (const auto& [p, q] : one) {
        const QV_Vector2 d = q - p;
        const float length = std::sqrt(d.Dot(d));
        if (!(length > kHair))
            continue;
        const QV_Vector2 along = d / length;
        for (const auto& [r, s] : other) {
            const QV_Vector2 pr = r - p, ps = s - p;
            if (std::fabs(along.x * pr.y - along.y * pr.x) > kHair || std::fabs(along.x * ps.y - along.y * ps.x) > kHair)
                continue;
            const float t0 = along.Dot(pr), t1 = along.Dot(ps);
            shared += std::max(0.0f, std::min(length, std::max(t0, t1)) - std::max(0.0f, std::min(t0, t1)));
        }
    }
    return shared;
}

float Perimeter(const std::vector<EPSSubpath>& area)
{
    float length = 0;
    for (const EPSSubpath& subpath : area)
        for (size_t i = 0; i < subpath.points.size(); i++) {
            const QV_Vector2 d = subpath.points[(i + 1) % subpath.points.size()] - subpath.points[i];
            length += std::sqrt(d.Dot(d));
        }
    return length;
}

// Bands meet along a good part of their edges; shapes that touch at a corner or along a short
// piece of edge (letters set tight) show no seam worth growing one of them for.
bool Abut(const std::vector<EPSSubpath>& a, const std::vector<EPSSubpath>& b)
{
    constexpr float kShare = 0.2f;
    const float shared = SharedEdge(a, b);
    return shared > 0 && shared >= kShare * std::min(Perimeter(a), Perimeter(b));
}

} // namespace

// Each area's edge is drawn part covered, and where two meet those parts let the page through
// between them, however the two are coloured: the one beneath is grown by an outline in its own
// colour (the thinnest line the document draws) under the one above, which covers it.
void Reader::CloseSeam(const std::vector<EPSSubpath>& area, char op)
{
    M_Shape* last = fLastFillShape;
    fLastFillShape = nullptr;
    const bool fills = op == 'f' || op == 'F' || op == 'p';
    if (fills && last && fMesh->GetShapeID(last) >= 0 && last->fHasFill && !last->fHasOutline && Abut(fLastFill, area)) {
        last->fHasOutline = true;
        last->fMyStyle.fLineCol.SetValue(fB.fFrame, fLastFillColour);
        last->fMyStyle.fLineWidth = 0;
    }
    if (fills)
        fLastFill = area;
}

// Tiles past this many are a pattern too fine to draw, or an area far larger than its cell.
constexpr int64_t kMaxTiles = 4096;

// The points pattern cells may add for one area, and for all of the drawing's: a budget of their
// own beside the drawing's, so that a fine hatch costs the drawing none of its other parts. An
// area whose cells would need more keeps the rest uncovered, and is said to.
constexpr int32_t kCellPointsOfAFill = kMaxPoints / 2;
constexpr int32_t kCellPointsOfAll = 4 * kMaxPoints;

bool Reader::RoomForCells() const
{
    const int32_t fill = fMesh->GetNumPoints() - fFillFirstCellPoint;
    return fill < kCellPointsOfAFill && fCellPoints + fill < kCellPointsOfAll;
}

bool Reader::PatternArea(EPSClipBox& box, std::vector<QV_Vector2>& convex) const
{
    if (fLog.Rectangle(box))
        return true;
    const std::vector<EPSSubpath>& path = fLog.Subpaths();
    if (path.size() != 1 || !EPSConvexOutline(path[0], convex))
        return false;
    box = EPSClipBox { convex[0], convex[0] };
    for (const QV_Vector2& p : convex) {
        box.low = QV_Vector2 { std::min(box.low.x, p.x), std::min(box.low.y, p.y) };
        box.high = QV_Vector2 { std::max(box.high.x, p.x), std::max(box.high.y, p.y) };
    }
    return true;
}

bool Reader::PatternTiles(const EPSPattern& pattern, const EPSClipBox& kept, Affine& space, EPSTileSpan& span) const
{
    space = Affine { pattern.matrix[0], pattern.matrix[1], pattern.matrix[2], pattern.matrix[3], pattern.matrix[4],
        pattern.matrix[5] };
    Affine back;
    if (!space.Finite() || !space.Inverse(back))
        return false;
    double low[2] = { 1e300, 1e300 }, high[2] = { -1e300, -1e300 };
    for (const QV_Vector2& corner : { kept.low, kept.high, QV_Vector2 { kept.low.x, kept.high.y },
             QV_Vector2 { kept.high.x, kept.low.y } }) {
        const double x = back.a * corner.x + back.c * corner.y + back.e, y = back.b * corner.x + back.d * corner.y + back.f;
        low[0] = std::min(low[0], x);
        low[1] = std::min(low[1], y);
        high[0] = std::max(high[0], x);
        high[1] = std::max(high[1], y);
    }
    span = EPSPatternTiles(pattern, low, high);
    return span.Count() <= double(kMaxTiles);
}

void Reader::ClipToCell(const EPSPattern& pattern)
{
    const double* b = pattern.box;
    const float cell[4] = { Narrow(b[0]), Narrow(b[1]), Narrow(b[2] - b[0]), Narrow(b[3] - b[1]) };
    if (!ClipToRectangle(cell) && !ClipToConvex(cell)) {
        // A box that is no area: the cell draws nothing.
        fG.clip = EPSClipBox { QV_Vector2 { 1, 1 }, QV_Vector2 { 0, 0 } };
        fG.clipped = true;
    }
}

bool Reader::DrawTiles(const EPSPattern& pattern, const Affine& space, const EPSTileSpan& span)
{
    const size_t depth = fSaved.size();
    fInCell = true;
    fCellArea = EPSCellArea { fG.clip, fG.shapes };
    bool whole = true;
    for (double y = span.firstY; y <= span.lastY && whole; y++)
        for (double x = span.firstX; x <= span.lastX && whole; x++) {
            whole = RoomForCells();
            if (!whole)
                break;
            Save();
            fG.ctm = space.After(Affine { 1, 0, 0, 1, x * pattern.xStep, y * pattern.yStep });
            ClipToCell(pattern);
            // A tile whose box meets none of the area, or only touches its edge, is drawn nothing:
            // its clip keeps nothing, or only the line along that edge, which strokes could still
            // be cut to.
            const EPSClipBox& clip = fG.clip;
            if (clip.low.x < clip.high.x && clip.low.y < clip.high.y)
                ReadAgain(pattern.cell, true);
            DropPath();
            while (fSaved.size() >= depth + 1 && fUnkeptSaves == 0)
                Restore();
        }
    fInCell = false;
    return whole;
}

bool Reader::PaintPattern()
{
    const EPSPattern* pattern = fG.pattern;
    if (!pattern || fInCell || fUnkeptSaves > 0 || int32_t(fSaved.size()) + 2 >= kMaxSaves)
        return false;
    // The area as a clip: a rectangle along the page's axes, or one convex shape.
    EPSClipBox box;
    std::vector<QV_Vector2> convex;
    if (!PatternArea(box, convex))
        return false;
    const EPSClipBox kept = fG.clipped ? fG.clip.Within(box) : box;
    if (!(kept.low.x <= kept.high.x && kept.low.y <= kept.high.y))
        return true;
    Affine space;
    EPSTileSpan span;
    if (!PatternTiles(*pattern, kept, space, span))
        return false;
    DropPath();
    Save();
    const size_t depth = fSaved.size();
    fG.clip = kept;
    fG.clipped = true;
    if (!convex.empty())
        fG.shapes.push_back(convex);
    fG.patternFill = false;
    fG.patternStroke = false;
    fG.dash = EPSDashPattern {};
    // An uncoloured cell draws in the colour given with the pattern, its own colours aside.
    if (pattern->uncoloured)
        fG.stroke = fG.fill;
    const bool whole = DrawTiles(*pattern, space, span);
    while (fSaved.size() >= depth && fUnkeptSaves == 0)
        Restore();
    return whole;
}

bool Reader::CutCellLines(char op)
{
    fCutLines.clear();
    if (!fInCell || !fG.clipped || (op != 'S' && op != 's' && op != 'P'))
        return false;
    const float half = PenWidth() / 2;
    const std::vector<EPSSubpath> path = fLog.Subpaths();
    // A line that keeps to the clip along its length and to the area across its width is drawn
    // as it is, its curves kept whole.
    if (PathInsideClip(0) && EPSPathInsideArea(path, half, fCellArea))
        return true;
    DropPath();
    for (size_t i = 0; i < path.size(); i++) {
        // closepath before the stroke closes the last subpath only.
        const bool closed = path[i].closed || (op == 's' && i + 1 == path.size());
        // Cut along its length to the clip, and past the area's edge to where its width still
        // reaches in: that part is cut across its width.
        std::vector<std::vector<QV_Vector2>> runs
            = EPSClipLines(path[i], closed, EPSGrownAtArea(fG.clip, fCellArea.box, half));
        // The area's shapes come first, the cell's own clips after them.
        for (size_t k = 0; k < fG.shapes.size(); k++)
            runs = EPSClipRunsToConvex(
                runs, k < fCellArea.shapes.size() ? EPSGrownConvex(fG.shapes[k], half) : fG.shapes[k]);
        for (const std::vector<QV_Vector2>& run : runs) {
            if (!EPSRunHasLength(run))
                continue;
            if (EPSRunInsideArea(run, half, fCellArea)) {
                AddRun(run);
                continue;
            }
            for (std::vector<QV_Vector2>& ring : EPSStrokeOutline(EPSSubpath { run, false }, false, half))
                fCutLines.push_back(std::move(ring));
        }
    }
    return true;
}

int32_t Reader::ClosedArea(const std::vector<QV_Vector2>& area)
{
    fB.MoveTo(area[0].x, area[0].y);
    for (size_t k = 1; k < area.size(); k++)
        fB.LineTo(area[k].x, area[k].y);
    return fB.ClosePath();
}

void Reader::AddRun(const std::vector<QV_Vector2>& run)
{
    fB.MoveTo(run[0].x, run[0].y);
    for (size_t k = 1; k < run.size(); k++)
        fB.LineTo(run[k].x, run[k].y);
    const int32_t curve = fB.EndPath();
    if (curve >= 0)
        fClosed.push_back(curve);
}

void Reader::SetPath(const std::vector<EPSSubpath>& path)
{
    for (const EPSSubpath& subpath : path) {
        if (subpath.points.empty())
            continue;
        StartSubpath();
        fLog.Move(subpath.points[0]);
        fB.MoveTo(subpath.points[0].x, subpath.points[0].y);
        for (size_t k = 1; k < subpath.points.size(); k++) {
            fLog.Line(subpath.points[k - 1], subpath.points[k]);
            fB.LineTo(subpath.points[k].x, subpath.points[k].y);
        }
        if (subpath.closed)
            CloseSubpath();
    }
}

// The pattern is drawn under the stroke that may come with it; where no cell is drawn, the area
// keeps what lies under it, for no colour of the file's fills it.
bool Reader::FillWithPattern(char& op)
{
    const std::vector<EPSSubpath> path = fLog.Subpaths();
    // (A pattern inside a cell is not drawn: the area being filled is the cell's.)
    const bool outer = !fInCell;
    if (outer)
        fFillFirstCellPoint = fMesh->GetNumPoints();
    const bool drawn = PaintPattern();
    if (outer)
        fCellPoints += std::max(0, fMesh->GetNumPoints() - fFillFirstCellPoint);
    if (!drawn)
        fLeftOut.NoteUndrawnPatterns();
    DropPath();
    if (op != 'b' && op != 'B')
        return false;
    SetPath(path);
    op = op == 'b' ? 's' : 'S';
    return true;
}

M_Shape* Reader::ShapeOfPaint(char op, bool& isNew)
{
    M_Shape* shape = PaintedShape(isNew);
    shape->fMyStyle.fFillCol.SetValue(fB.fFrame, Packed(fOutlined ? fG.stroke : fG.fill));
    shape->fMyStyle.fLineCol.SetValue(fB.fFrame, Packed(fG.stroke));
    const int32_t curve = EndPaintedPath(op, shape);
    fLog.Clear();
    // In the file's default coordinates until the whole drawing is read (FitLineWidths).
    shape->fMyStyle.fLineWidth = PenWidth();
    if (AddPathEdges(shape, curve))
        return shape;
    if (isNew)
        delete shape;
    else if (!fGroupAdded) {
        delete fGroupShape;
        fGroupShape = nullptr;
    }
    return nullptr;
}

void Reader::KeepPaintedShape(M_Shape* shape, bool isNew, const std::vector<EPSSubpath>& area, char op)
{
    if (shape != fLastFillShape)
        CloseSeam(area, op);
    if (op == 'f' || op == 'F' || op == 'p') {
        fLastFillShape = shape;
        fLastFillColour = Packed(fOutlined ? fG.stroke : fG.fill);
    }
    fLastShape = shape;
    if (isNew || !fGroupAdded) {
        fMesh->AddShape(shape);
        if (fDepth > 0) {
            fGroupShape = shape;
            fGroupAdded = true;
        }
    }
    if (fDepth > 0 && shape == fGroupShape) {
        fGroupCurves.insert(fGroupCurves.end(), fPainted.begin(), fPainted.end());
        fGroupNonZero = fGroupNonZero && fNonZero && shape->fHasFill && !shape->fHasOutline;
        fGroupFill = Packed(fG.fill);
    }
}

void Reader::Paint(char op)
{
    const bool filled = op == 'f' || op == 'F' || op == 'p' || op == 'b' || op == 'B';
    if (fG.patternFill && filled && !FillWithPattern(op))
        return;
    const bool dashed = !fG.dash.lengths.empty() && (op == 'S' || op == 's' || op == 'P');
    if (fMesh->GetNumPoints() < 2)
        return;
    if (fG.patternStroke && op != 'f' && op != 'F' && op != 'p')
        fLeftOut.NotePatterns();
    // A dashed stroke of a path already filled (fill, grestore, stroke) is one shape's outline.
    if (RepaintRestored(op)) {
        if (dashed)
            fLeftOut.Note(EPSName::Dash, fG.dashWord);
        if (!fG.unfollowedClip.empty())
            fLeftOut.Note(EPSName::Clip, fG.unfollowedClip);
        return;
    }
    fRestored = false;
    fOutlined = false;
    if (dashed && !Dash(op))
        fLeftOut.Note(EPSName::Dash, fG.dashWord);
    UnevenPen(op);
    NoteCorners(op);
    const std::vector<EPSSubpath> stroked
        = fG.cap != 0 || fG.join == 0 ? fLog.Subpaths() : std::vector<EPSSubpath>();
    const char painted = op;
    const std::vector<EPSSubpath> area = fLog.Subpaths();
    if (!CutCellLines(op))
        CutToClip(op);
    bool isNew = false;
    M_Shape* shape = ShapeOfPaint(op, isNew);
    if (!shape) {
        // A cell's stroke whose every run reaches the area's edge is its lines' areas alone.
        if (!fCutLines.empty()) {
            PaintLineAreas(stroked, painted);
            PaintCutLines();
        }
        return;
    }
    if (!fG.unfollowedClip.empty())
        fLeftOut.Note(EPSName::Clip, fG.unfollowedClip);
    KeepPaintedShape(shape, isNew, area, op);
    PaintLineAreas(stroked, painted);
    PaintCutLines();
}

void Reader::Token(const std::string& token)
{
    if (token.empty())
        return;
    if (fInFileData) {
        FileData(token);
        return;
    }
    // A filter on currentfile made in the drawing: a picture's data may follow in the file.
    const bool afterCurrentFile = fAfterCurrentFile;
    fAfterCurrentFile = token == "currentfile";
    if (afterCurrentFile && fInBody && token == "/ASCII85Decode")
        fAscii85Ahead = true;
    // An inline image's dictionary and data are no definitions, and its data may hold a %.
    if (fInline != 0 || (fInBody && !fInlineOff && !fDefinitions.Collecting() && token == "BI")) {
        InlineImage(token, EPSOperatorWord(token));
        return;
    }
    if (token[0] == '%') {
        std::string lower = token;
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        Comment(token, lower);
        return;
    }
    // A gradient may be defined anywhere, and painted by a pattern as well as by shfill.
    if (token.find("/ShadingType") != std::string::npos)
        fLeftOut.NoteShading();
    // Definitions are read wherever they are, prolog included, and never obeyed as they pass.
    if (fDefinitions.Token(token))
        return;
    if (!fInBody)
        return;
    Obey(fDefinitions.Expand(token));
}

void Reader::Obey(const std::string& token)
{
    std::string lower = token;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const std::string word = EPSOperatorWord(token);
    // A file's name for one operator means that operator (its rg may be setrgbcolor, its M
    // moveto). A longer procedure leaves the name to the reader's rules: under one of
    // Illustrator's own names it is that operator as the file's prolog implements it (its F
    // fills through a clip of its own, its f closes the path and calls F).
    if (RoundedWidth(token, word))
        return;
    const EPSName defined = fDefinitions.Meaning(word);
    if (defined != EPSName::Unknown && fDefinitions.Alias(word)) {
        Named(defined, token, word);
        return;
    }
    if (Native(token, lower))
        return;
    EPSName meaning = LookUpEPSName(word);
    if (meaning == EPSName::Unknown)
        meaning = LookUpShortName(word);
    if (meaning == EPSName::Unknown)
        meaning = defined;
    Named(meaning, token, word);
}

// Data longer than this is no rule's: a picture, or an image whose end the token scanner missed.
constexpr size_t kMaxInlineData = 65536;
// A picture's data longer than this has surely lost its end: what was taken for it is drawing.
constexpr size_t kMaxPictureData = size_t(64) << 20;

// Where the EI that ends an inline image's data stands, or npos before it has come. The data
// may hold the letters EI: ASCII data ends with its filter's > first, and EI is a word of its own.
size_t EndOfImage(const std::string& data)
{
    const size_t close = data.find('>');
    for (size_t at = data.find("EI", close == std::string::npos ? 0 : close); at != std::string::npos;
         at = data.find("EI", at + 1)) {
        const bool before = at == 0 || IsSpace(data[at - 1]) || data[at - 1] == '>';
        const bool after = at + 2 == data.size() || IsSpace(data[at + 2]);
        if (before && after)
            return at;
    }
    return std::string::npos;
}

void Reader::InlineImage(const std::string& token, const std::string& word)
{
    if (fInline == 0) {
        fInline = 1;
        fImageDict.clear();
        fImageData.clear();
        return;
    }
    if (fInline == 1) {
        fImageDict += " " + token;
        if (word == "ID")
            fInline = 2;
        else if (fImageDict.size() > kMaxInlineData) {
            fInline = 0;
            fLeftOut.Note(EPSName::Image, "BI");
        }
        return;
    }
    // Data longer than any rule's is a picture's (Ghostscript writes gradients so): its end is
    // looked for in each new token alone, and only data that never ends is read as drawing.
    // Its samples tell a gradient from a picture once its end has come.
    if (fInline == 3) {
        const size_t from = fImageData.size() > 3 ? fImageData.size() - 3 : 0;
        fImageData += token + "\n";
        const size_t end = EndOfImage(fImageData.substr(from));
        if (end != std::string::npos) {
            fInline = 0;
            PaintImage(EPSReadInlineImage(
                fImageDict.substr(0, fImageDict.size() - 2), fImageData.substr(0, from + end), &fGradient));
            ReadAgain(fImageData.substr(from + end + 2), false);
        } else if (fImageData.size() > kMaxPictureData) {
            fInline = 0;
            PaintImage(EPSInlineImage::kPicture);
            std::string rest;
            rest.swap(fImageData);
            ReadAgain(rest, true);
        }
        return;
    }
    fImageData += token + "\n";
    const size_t end = EndOfImage(fImageData);
    if (end == std::string::npos && fImageData.size() < kMaxInlineData)
        return;
    if (end == std::string::npos && !fInlineOff) {
        fInline = 3;
        return;
    }
    fInline = 0;
    // The data's own characters may have kept the scanner from ending a token at EI: what
    // follows it in the same token is the drawing's again.
    std::string rest;
    if (end != std::string::npos)
        rest = fImageData.substr(end + 2);
    else
        rest.swap(fImageData);
    const EPSInlineImage image = end != std::string::npos
        ? EPSReadInlineImage(fImageDict.substr(0, fImageDict.size() - 2), fImageData.substr(0, end), &fGradient)
        : EPSInlineImage::kPicture;
    PaintImage(image);
    ReadAgain(rest, end == std::string::npos);
}

namespace {

bool Ascii85Text(const std::string& s)
{
    for (const char c : s)
        if (!((c >= '!' && c <= 'u') || c == 'z' || IsSpace(c)))
            return false;
    return true;
}

} // namespace

// The data's ( and % are no string or comment: read as the drawing's, they would run on into
// the drawing after the picture and swallow its words. A token that cannot be ASCII85 is the
// drawing's again (the picture read its data otherwise).
void Reader::FileData(const std::string& token)
{
    const size_t end = token.find("~>");
    fFileDataBytes += token.size();
    if (end == std::string::npos && Ascii85Text(token) && fFileDataBytes <= kMaxPictureData)
        return;
    fInFileData = false;
    if (end != std::string::npos)
        ReadAgain(token.substr(end + 2), false);
    else
        Token(token);
}

void Reader::ReadAgain(const std::string& rest, bool noImages)
{
    if (rest.find_first_not_of(" \t\r\n") == std::string::npos)
        return;
    QV_MemStream again;
    if (again.Open(int32_t(rest.size()) + 1) != 0)
        return;
    again.WriteBytes(rest.data(), int32_t(rest.size()));
    again.Rewind();
    ByteReader in(&again);
    // Data that never came to its EI is read again as drawing, but none of it starts another
    // image: each pass over it would otherwise take as long again.
    const bool wasOff = fInlineOff;
    fInlineOff = fInlineOff || noImages;
    for (std::string next; NextToken(in, next, InImageData());)
        Token(next);
    fInlineOff = wasOff;
}

// A gradient drawn as more bands than this is finer than the drawing needs, and would crowd out
// the paths after it.
constexpr size_t kMostBands = 800;

bool Reader::PaintGradient(const EPSGradient& gradient)
{
    const int32_t room = (kMaxPoints / 2 - PaintedPoints()) / 4;
    if (room <= 0 || gradient.width <= 0 || gradient.height <= 0)
        return false;
    const std::vector<EPSBand> bands = EPSGradientBands(gradient, std::min(size_t(room), kMostBands));
    if (bands.empty())
        return false;
    const RGB fill = fG.fill;
    const bool pattern = fG.patternFill;
    fG.patternFill = false;
    DropPath();
    // The picture fills the unit square of its transform, its first row at the top. Each band
    // reaches on under the bands drawn after it, right and down (a sample, or a hundredth of the
    // picture: a sample may be less than a pixel), so that no edge of two lets the page through
    // between them.
    const float w = float(gradient.width), h = float(gradient.height);
    const int32_t underX = std::max(1, gradient.width / 100), underY = std::max(1, gradient.height / 100);
    for (const EPSBand& band : bands) {
        fG.fill = RGB { float(band.r) / 255, float(band.g) / 255, float(band.b) / 255 };
        const float left = float(band.x0) / w, right = float(std::min(band.x1 + underX, gradient.width)) / w;
        const float top = 1 - float(band.y0) / h, bottom = 1 - float(std::min(band.y1 + underY, gradient.height)) / h;
        MoveTo(left, bottom);
        LineTo(right, bottom);
        LineTo(right, top);
        LineTo(left, top);
        CloseSubpath();
        Paint('f');
    }
    fG.fill = fill;
    fG.patternFill = pattern;
    return true;
}

bool Reader::PaintSeenGradient()
{
    if (fGradient.width <= 0 || !fG.clipped || !fG.unfollowedClip.empty())
        return false;
    // A picture inside a clip of a rectangle alone (as a photograph inside the bounding box) is
    // seen whole, without looking at each of its samples.
    bool whole = fG.shapes.empty() && fG.regions.empty();
    for (const QV_Vector2& corner :
        { QV_Vector2 { 0, 0 }, QV_Vector2 { 1, 0 }, QV_Vector2 { 0, 1 }, QV_Vector2 { 1, 1 } })
        whole = whole && fG.clip.Holds(fG.ctm.Apply(corner.x, corner.y));
    if (whole)
        return false;
    if (!EPSSeenGradient(fGradient, SeenSamples(fGradient.width, fGradient.height)))
        return false;
    if (!PaintGradient(fGradient))
        fLeftOut.NoteGradientPicture();
    return true;
}

void Reader::PaintImage(EPSInlineImage image)
{
    if (image == EPSInlineImage::kGradient) {
        if (!PaintGradient(fGradient))
            fLeftOut.NoteGradientPicture();
        fGradient = EPSGradient {};
        return;
    }
    const bool seenGradient = image == EPSInlineImage::kPicture && PaintSeenGradient();
    fGradient = EPSGradient {};
    if (seenGradient)
        return;
    if (image != EPSInlineImage::kSolidMask) {
        fLeftOut.Note(EPSName::Image, image == EPSInlineImage::kMask ? "imagemask" : "BI");
        return;
    }
    // The image fills the unit square of its transform, in the fill colour; the path is the
    // image's alone.
    DropPath();
    MoveTo(0, 0);
    LineTo(1, 0);
    LineTo(1, 1);
    LineTo(0, 1);
    CloseSubpath();
    Paint('f');
}

} // namespace eps_reading

EPSReading::Record::Record()
    : fValue(std::make_unique<EPSLeftOut>())
{
}

EPSReading::Record::Record(const Record& other)
    : fValue(std::make_unique<EPSLeftOut>(*other.fValue))
{
}

EPSReading::Record& EPSReading::Record::operator=(const Record& other)
{
    *fValue = *other.fValue;
    return *this;
}

EPSReading::Record::~Record() = default;

namespace {

using namespace eps_reading;

// The document fits the larger side of the points' extent to its height (the bounding box
// may be larger: a margin, or lines that stand out of the path), so line widths, read in the
// file's default coordinates, become fractions of that extent. PostScript strokes a width of
// 0 as the thinnest line it can draw: one pixel of the document, not no line at all.
void FitLineWidths(M_Mesh& mesh, int32_t firstShape, int32_t docHeight)
{
    QV_Vector2 low { 1e30f, 1e30f }, high { -1e30f, -1e30f };
    for (int32_t i = 0; i < mesh.fNumPoints; i++) {
        const QV_Vector2& p = mesh.fPoints[i]->fPos;
        low = QV_Vector2 { std::min(low.x, p.x), std::min(low.y, p.y) };
        high = QV_Vector2 { std::max(high.x, p.x), std::max(high.y, p.y) };
    }
    const float extent = std::max(high.x - low.x, high.y - low.y) / kPathInputScale;
    const float thinnest = 1.0f / float(docHeight > 0 ? docHeight : 1);
    for (int32_t i = std::max(firstShape, 0); i < mesh.fNumShapes; i++) {
        M_Style& style = mesh.fShapes[i]->fMyStyle;
        const float width = extent > 0 && std::isfinite(extent) ? style.fLineWidth / extent : 0.0f;
        style.fLineWidth = mesh.fShapes[i]->fHasOutline ? std::max(width, thinnest) : width;
    }
}

EPSReading ReadStream(PathBuilder& builder, QV_IoStream* stream, int32_t docHeight, ImportProgress progress,
    bool cutShort, const std::map<std::string, EPSSpotColour>* spots = nullptr,
    const std::map<std::string, EPSPattern>* patterns = nullptr)
{
    EPSReading reading;
    M_Mesh* mesh = builder.fMesh;
    builder.fSimplifyAngle = 0.034906585f;
    mesh->fCleanup = false;
    const int32_t length = stream->Size();
    const int32_t pointsBefore = mesh->GetNumPoints();
    const int32_t shapesBefore = mesh->fNumShapes;
    ByteReader in(stream);
    {
        Reader reader(builder);
        reader.SetSpotColours(spots);
        reader.SetPatterns(patterns);
        std::string token;
        bool operators = false;
        while (NextToken(in, token, reader.InImageData())) {
            if (EPSReadingStopped()) {
                reading.stopped = true;
                break;
            }
            std::string head = token.substr(0, 4);
            for (char& c : head)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            if (head == "%pdf") {
                reading.ending = EPSReading::kTooNew;
                break;
            }
            if (reader.PaintedPoints() > kMaxPoints || mesh->GetNumPoints() > kMaxPathPoints) {
                reading.ending = EPSReading::kTooBig;
                break;
            }
            operators = operators || token[0] != '%';
            reader.Token(token);
            if (progress && length > 0)
                progress(0, float(double(in.Read()) / double(length)));
        }
        if (cutShort && reading.ending == EPSReading::kNone && !reading.stopped) {
            reading.cut = !operators ? EPSReading::kInHeader
                : reader.Unpainted() ? EPSReading::kInPath
                                     : EPSReading::kBeforeEnd;
            reader.DropUnfinishedPath();
        }
        reader.EndOfFile();
        reading.unpainted = reader.Unpainted();
        reading.LeftOut() = reader.LeftOut();
        reading.damagedBox = reader.DamagedBox();
    }
    mesh->fCleanup = true;
    mesh->RemoveDegenerates();
    FitLineWidths(*mesh, shapesBefore, docHeight);
    reading.gotPoints = mesh->GetNumPoints() > pointsBefore;
    reading.gotShapes = mesh->fNumShapes > shapesBefore;
    return reading;
}

// Ghostscript gets this long to flatten a drawing before the import goes on without it.
constexpr int32_t kFlattenSeconds = 60;

// The stream's bytes as a file Ghostscript can read, byte for byte: a file stream writes its
// line ends as CR LF, which breaks the strings and binary data of the drawing. False with why.
bool CopyToFile(QV_IoStream* stream, const std::string& path, std::string& failure)
{
    PlatAtomicFile out;
    if (!out.Open(path.c_str()))
        return out.TellFailure(&failure);
    stream->Rewind();
    char buffer[65536];
    int32_t got = 0;
    bool written = true;
    while ((got = stream->ReadBytes(buffer, int32_t(sizeof buffer))) > 0)
        written = written && out.Write(buffer, size_t(got));
    const bool committed = out.Commit();
    stream->Rewind();
    return (written && committed) || out.TellFailure(&failure);
}

EPSHow Why(EPSFlattening result)
{
    switch (result) {
    case EPSFlattening::kMissing:
        return EPSHow::kNoGhostscript;
    case EPSFlattening::kTimedOut:
        return EPSHow::kGhostscriptSlow;
    case EPSFlattening::kStopped:
        return EPSHow::kGhostscriptStopped;
    default:
        return EPSHow::kGhostscriptFailed;
    }
}

// The drawing as Ghostscript flattens it, or what the reader reads itself with the reason it
// could not be flattened. text: whether the file had text, which comes in as outlines.
EPSReading ReadFlattened(QV_IoStream* stream, PathBuilder& builder, int32_t docHeight, ImportProgress progress,
    bool text, bool cutShort)
{
    const std::string folder = PlatMakePrivateFolder(PlatTempFolder());
    EPSFlattening result = EPSFlattening::kFailed;
    EPSReading reading;
    // Ghostscript is never blamed for a copy it was not given.
    std::string unwritten;
    if (folder.empty())
        unwritten = "a folder of its own could not be made in " + PlatTempFolder();
    else if (CopyToFile(stream, folder + "/drawing.eps", unwritten))
        result = gEPSFlatten(folder + "/drawing.eps", folder + "/flat.eps", kFlattenSeconds, progress);
    else if (unwritten.empty())
        unwritten = "the data could not be written";
    QV_FileStream flat;
    if (result == EPSFlattening::kDone && flat.Open((folder + "/flat.eps").c_str(), true) == 0) {
        std::ifstream written(folder + "/flat.eps", std::ios::binary);
        const std::string drawing { std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>() };
        const std::map<std::string, EPSSpotColour> spots = ReadSpotColours(drawing);
        const std::map<std::string, EPSPattern> patterns = ReadEPSPatterns(drawing);
        reading = ReadStream(builder, &flat, docHeight, progress, false, &spots, &patterns);
        flat.Close();
        // Nothing at all in Ghostscript's drawing, not even a picture it left for the reader to
        // pass over: the program ended before it painted.
        const bool empty = !reading.gotPoints && !reading.LeftOut().Any();
        // A file's text operators may stand unused in its prolog (dvips writes them into every
        // file): the outlines are said only of characters its drawing shows.
        const bool shown = text && !empty
            && (!gEPSShowsText || gEPSShowsText(folder + "/drawing.eps", folder + "/text.txt", kFlattenSeconds));
        reading.LeftOut().SetHow(empty ? EPSHow::kGhostscriptEmpty
                : shown ? EPSHow::kFlattenedText
                        : EPSHow::kFlattened);
    } else {
        if (result == EPSFlattening::kDone)
            result = EPSFlattening::kFailed;
        stream->Rewind();
        reading = ReadStream(builder, stream, docHeight, progress, cutShort);
        reading.LeftOut().SetHow(unwritten.empty() ? Why(result) : EPSHow::kNotHandedOver);
        reading.handOverFailure = unwritten;
        if (result == EPSFlattening::kFailed && unwritten.empty())
            reading.interpreterError = EPSInterpreterError(folder + "/flat.eps.said");
    }
    if (!folder.empty())
        PlatRemoveFolderTree(folder);
    return reading;
}

bool Empty(const M_Mesh& mesh) { return mesh.fNumPoints == 0 && mesh.fNumCurves == 0 && mesh.fNumShapes == 0; }

} // namespace

EPSFlattening (*gEPSFlatten)(const std::string& source, const std::string& out, int32_t limitSeconds,
    ImportProgress progress)
    = FlattenEPS;

bool (*gEPSShowsText)(const std::string& source, const std::string& out, int32_t limitSeconds) = EPSShowsText;

namespace {

// The reader goes first: a drawing it follows whole is read once. One it cannot follow (or of
// which it reads nothing at all: its drawing may be compressed, as Ghostscript writes one) is read
// again from Ghostscript's flattening of it, the reader's own reading let go (read aside when
// the mesh held something of its own already). A path a cut ended unpainted is no reason to
// flatten: it is the cut's, and said as such.
EPSReading ReadSection(QV_IoStream* stream, M_Mesh* mesh, int32_t docHeight, ImportProgress progress, bool cutShort)
{
    const bool fresh = Empty(*mesh);
    M_Mesh aside;
    PathBuilder first;
    first.Init(0, fresh ? mesh : &aside);
    const EPSReading survey = ReadStream(first, stream, docHeight, progress, cutShort);
    const bool flatten = !survey.stopped && survey.ending == EPSReading::kNone
        && (survey.LeftOut().NeedsInterpreter(survey.unpainted) || !survey.gotPoints) && gEPSFlatten;
    if (!flatten && fresh)
        return survey;
    if (fresh)
        mesh->Empty();
    PathBuilder builder;
    builder.Init(0, mesh);
    stream->Rewind();
    if (!flatten)
        return ReadStream(builder, stream, docHeight, progress, cutShort);
    // A drawing the reader read nothing of may show text it could not see.
    EPSReading reading
        = ReadFlattened(stream, builder, docHeight, progress, survey.LeftOut().HasText() || !survey.gotPoints, cutShort);
    // Ghostscript's pictures are the file's gradients and transparent areas when the file itself
    // holds no other picture.
    reading.LeftOut().TakePictureAreas(survey.LeftOut());
    // What the file's own text showed wrong stands for Ghostscript's copy of it.
    if (reading.cut == EPSReading::kWhole)
        reading.cut = survey.cut;
    if (reading.damagedBox.empty())
        reading.damagedBox = survey.damagedBox;
    return reading;
}

// What a person learns of a file cut short, by where it ends and whether anything of it came in.
std::string CutShortWords(const EPSReading& reading)
{
    std::string words = "the file is cut short: it ends ";
    if (reading.cut == EPSReading::kInHeader)
        return words + "inside its header comments";
    if (!reading.gotPoints)
        return words + "before anything in it is painted";
    if (reading.cut == EPSReading::kInPath)
        return words + "inside a path; the paths before it were imported";
    return words + "before the end of its drawing; what it draws up to there was imported";
}

} // namespace

void TellEPSReading(const EPSReading& reading)
{
    if (reading.stopped)
        return;
    const std::string name = EPSFileName(reading.path);
    // A stream that is no file (a script's, a test's) has no path to give.
    const std::string path = reading.path.empty() ? std::string("being imported") : reading.path;
    // Each import is asked for anew: one of the same file is told again.
    ForgetReportsOf(path);
    if (!reading.refused.empty()) {
        ReportUnreadableFile("drawing", path, reading.refused);
        return;
    }
    if (reading.cut != EPSReading::kWhole) {
        if (reading.gotPoints)
            ReportPartlyReadFile("drawing", path, CutShortWords(reading));
        else
            ReportUnreadableFile("drawing", path, CutShortWords(reading));
        return;
    }
    // Said beside what else the reading came to: the drawing is placed by its paths all the same.
    if (!reading.damagedBox.empty())
        ReportPartlyReadFile("drawing", path,
            "its bounding box line \"" + reading.damagedBox + "\" is damaged and was passed over");
    if (reading.ending == EPSReading::kTooNew) {
        if (gEPSAlert)
            gEPSAlert(EPSNameTheFile(Localize("/File/ImportIllustrator/TooNew1=This file can't be imported."), name).c_str(),
                Localize("/File/ImportIllustrator/TooNew2=(It is in a format that Celvane does not support.)"),
                Localize("/File/ImportIllustrator/TooNew3=Please save the file in Illustrator 8 (or earlier) format."));
        return;
    }
    if (reading.ending == EPSReading::kTooBig) {
        // A path too long to hold, before anything was painted, leaves nothing: no part came in.
        if (gEPSAlert)
            gEPSAlert(EPSNameTheFile(Localize("/File/ImportIllustrator/TooBig1=There are too many curves and points in this file."), name).c_str(),
                reading.gotShapes ? Localize("/File/ImportIllustrator/TooBig2=Only part of the file has been imported.")
                                  : Localize("/File/ImportIllustrator/TooBigNothing=Nothing of it could be imported."),
                Localize("/File/ImportIllustrator/TooBig3=Consider converting this file to a PNG image and import that instead."));
        return;
    }
    // The alert says what came of it; Ghostscript's own words, for whoever wants to mend the file,
    // stand on the console.
    if (!reading.interpreterError.empty() || !reading.handOverFailure.empty()) {
        const std::string stopped = !reading.handOverFailure.empty()
            ? "it could not be handed to Ghostscript: " + reading.handOverFailure
            : "Ghostscript stopped at an error in its PostScript (\"" + reading.interpreterError + "\")";
        if (reading.gotPoints)
            ReportPartlyReadFile("drawing", path, stopped + "; what Celvane reads itself was imported");
        else
            ReportUnreadableFile("drawing", path, stopped);
    }
    reading.LeftOut().Tell(reading.gotPoints, reading.gotShapes, reading.unpainted, name);
}

void ParseEPSFile(PathBuilder& builder, QV_IoStream* stream, int32_t docHeight, ImportProgress progress)
{
    if (!builder.fMesh || !stream)
        return;
    TellEPSReading(ReadStream(builder, stream, docHeight, progress, false));
}

EPSReading ReadEPS(QV_IoStream* stream, M_Mesh* mesh, int32_t docHeight, ImportProgress progress)
{
    if (!mesh || !stream)
        return EPSReading {};
    const std::string path = stream->IsFile() ? static_cast<QV_FileStream*>(stream)->Path().CString() : "";
    const EPSFileCheck check = CheckEPSFile(stream);
    if (!check.refused.empty()) {
        EPSReading refused;
        refused.path = path;
        refused.refused = check.refused;
        return refused;
    }
    // The PostScript behind a preview header is read alone: the header and the pictures are
    // no PostScript, and Ghostscript is handed only the drawing.
    QV_MemStream section;
    if (check.at != 0 || check.length != stream->Size()) {
        std::vector<char> bytes(size_t(check.length));
        stream->Seek(check.at);
        const int32_t got = stream->ReadBytes(bytes.data(), check.length);
        if (got != check.length || section.Open(check.length + 1) != 0) {
            EPSReading refused;
            refused.path = path;
            refused.refused = "the file could not be read to its end";
            return refused;
        }
        section.WriteBytes(bytes.data(), check.length);
        section.Rewind();
        stream = &section;
    }
    EPSReading reading = ReadSection(stream, mesh, docHeight, progress, check.cutShort);
    reading.path = path;
    return reading;
}

void ReadEPSIntoMesh(QV_IoStream* stream, M_Mesh* mesh, int32_t docHeight, ImportProgress progress)
{
    TellEPSReading(ReadEPS(stream, mesh, docHeight, progress));
}
