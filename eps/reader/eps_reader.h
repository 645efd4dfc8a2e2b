#pragma once

// The reader of EPS drawings, for the files its parts are written in: the reading itself
// (eps_import.cpp), the clip it keeps (eps_reader_clip.cpp) and the operators it obeys
// (eps_operators.cpp). Nothing here is for callers: they use eps_reading.h and eps_import.h.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <memory>

#include "eps_cell_lines.h"
#include "eps_clip.h"
#include "eps_clip_region.h"
#include "eps_dashes.h"
#include "eps_inline_image.h"
#include "eps_left_out.h"
#include "eps_names.h"
#include "eps_parser.h"
#include "eps_patterns.h"
#include "eps_spot_colours.h"
#include "m_mesh.h"
#include "m_shape.h"
#include "path_builder.h"
#include "qv_iostream.h"

namespace eps_reading {

constexpr int32_t kMaxToken = 255;
constexpr int32_t kMaxPoints = 10000;
// A path being built may hold this many points before it is painted or clips (LibreOffice clips to
// a circle by some thousands of rows): beyond, the file is too big all the same.
constexpr int32_t kMaxPathPoints = 10 * kMaxPoints;

struct RGB {
    float r = 0, g = 0, b = 0;
};

// The bytes of the stream, read in blocks.
class ByteReader {
public:
    explicit ByteReader(QV_IoStream* stream)
        : fStream(stream)
    {
    }
    bool Next(char& c)
    {
        if (fAt == fHave) {
            fHave = fStream->ReadBytes(fBuffer, int32_t(sizeof fBuffer));
            fAt = 0;
            if (fHave <= 0) {
                fHave = 0;
                return false;
            }
        }
        c = fBuffer[fAt++];
        fRead++;
        return true;
    }
    int64_t Read() const { return fRead; }

private:
    QV_IoStream* fStream;
    char fBuffer[4096];
    int32_t fHave = 0;
    int32_t fAt = 0;
    int64_t fRead = 0;
};

inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

inline bool IsAlpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// The next token, trimmed; false at the end of the file with nothing read. In an inline image's
// data (data), ( and % are bytes of the picture like any other, not the start of a string or a
// comment: a string left open there would run its token past the image's end into the drawing
// after it, and cut that drawing's words apart where the token reached its greatest length.
inline bool NextToken(ByteReader& in, std::string& token, bool data = false)
{
    token.clear();
    bool inString = false;
    bool any = false;
    char c;
    while (int32_t(token.size()) < kMaxToken && in.Next(c)) {
        any = true;
        if (c == '%' && !inString && !data) {
            token += c;
            while (int32_t(token.size()) < kMaxToken && in.Next(c)) {
                if (c == '\r' || c == '\n')
                    break;
                token += c;
            }
            break;
        }
        if (c == '(' && !data)
            inString = true;
        else if (c == ')')
            inString = false;
        // The even-odd painting operators (f*, b*, B*, W*) end their token as the letters do.
        if (!inString && IsSpace(c) && !token.empty()
            && (IsAlpha(token.back())
                || (token.size() >= 2 && token.back() == '*' && IsAlpha(token[token.size() - 2]))))
            break;
        token += c;
    }
    size_t start = 0;
    while (start < token.size() && IsSpace(token[start]))
        start++;
    size_t end = token.size();
    while (end > start && IsSpace(token[end - 1]))
        end--;
    token = token.substr(start, end - start);
    return any;
}

inline bool StartsWith(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

inline bool EndsWith(const std::string& s, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// An operand too large for a float makes a colour channel infinite, and CMYK's products of it
// not a number: those count as 0.
inline uint8_t Byte(float v)
{
    const float scaled = v * 255.0f;
    if (!(scaled > 0.0f))
        return 0;
    return uint8_t(std::min(scaled, 255.0f));
}

inline rgb_color Packed(const RGB& c) { return rgb_color { Byte(c.r), Byte(c.g), Byte(c.b), 255 }; }

inline float Unit(const QV_Vector2& a, const QV_Vector2& b, const QV_Vector2& c, const QV_Vector2& d)
{
    return (b - a).Norm().Dot((d - c).Norm());
}

// More points for sharper turns between a cubic's entry and exit, for control points far from
// the chord, and for an S whose control points lie on either side of it: the mesh's curve passes
// through the points, so a bulge or a bend that no point lies on would be lost.
inline int32_t CurveSteps(const QV_Vector2& from, const QV_Vector2* q)
{
    const float turn = Unit(from, q[0], q[1], q[2]);
    int32_t steps = turn < 0.5f ? 4 : turn < 0.866f ? 2 : 1;
    const QV_Vector2 chord = q[2] - from;
    const float length = std::sqrt(chord.Dot(chord));
    if (!(length > 0))
        return steps;
    auto side = [&](const QV_Vector2& p) { return (chord.x * (p.y - from.y) - chord.y * (p.x - from.x)) / length; };
    const float a = side(q[0]), b = side(q[1]);
    const float far = std::max(std::fabs(a), std::fabs(b)) / length;
    if (far > 0.3f)
        steps = std::max(steps, 4);
    else if (far > 0.1f)
        steps = std::max(steps, 2);
    if (a * b < 0 && far > 0.05f)
        steps = std::max(steps, 5);
    return steps;
}

// A coordinate as a float, held at an edge some 3.5 km off the page, as Ghostscript holds
// points past its device's reach: a line towards a point further out still runs the way it
// does in Ghostscript's drawing, where floats at the scale of the far point's would lose the
// part that crosses the page to rounding. One that is not a number stays at the origin.
inline float Narrow(double v)
{
    constexpr double kEdge = 1e7;
    return float(v > kEdge ? kEdge : v < -kEdge ? -kEdge : v == v ? v : 0.0);
}

// A point a step beyond another (rmoveto, rlineto, rcurveto), held at the same edge: steps past
// it would otherwise add up beyond a float's range.
inline QV_Vector2 Beyond(const QV_Vector2& at, const QV_Vector2& step)
{
    return { Narrow(double(at.x) + double(step.x)), Narrow(double(at.y) + double(step.y)) };
}

// The page's transform, from the user space a file draws in to its default coordinates:
// x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    QV_Vector2 Apply(float x, float y) const { return { Narrow(a * x + c * y + e), Narrow(b * x + d * y + f) }; }
    QV_Vector2 Linear(float x, float y) const { return { Narrow(a * x + c * y), Narrow(b * x + d * y) }; }
    // The lengths a line width of 1 covers: the square root of the area a unit square becomes.
    float Size() const { return Narrow(std::sqrt(std::fabs(a * d - b * c))); }
    // m applied to the points first, then this transform, as concat does.
    Affine After(const Affine& m) const
    {
        return Affine { m.a * a + m.b * c, m.a * b + m.b * d, m.c * a + m.d * c, m.c * b + m.d * d,
            m.e * a + m.f * c + e, m.e * b + m.f * d + f };
    }
    bool Finite() const
    {
        return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) && std::isfinite(e)
            && std::isfinite(f);
    }
    // The transform back; false for one that flattens the plane to a line or a point.
    bool Inverse(Affine& back) const
    {
        const double det = a * d - b * c;
        if (!(std::fabs(det) > 1e-12) || !std::isfinite(det))
            return false;
        back = Affine { d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det };
        return back.Finite();
    }
    // The longest and shortest lengths a unit length becomes, over all its directions.
    void Stretches(double& longest, double& shortest) const
    {
        const double p = (a * a + b * b + c * c + d * d) / 2;
        const double q = std::sqrt(std::max(0.0, p * p - (a * d - b * c) * (a * d - b * c)));
        longest = std::sqrt(p + q);
        shortest = std::sqrt(std::max(0.0, p - q));
    }
};

// What gsave keeps and grestore brings back.
struct Graphics {
    Affine ctm;
    RGB fill;
    RGB stroke;
    // As the file set it, in the user space of its time; PostScript's own is 1 until a file sets
    // one. The stroke carries it by the transform in force when it strokes (PenWidth).
    float lineWidth = 1;
    // PostScript's join (0 mitre, 1 round, 2 bevel) and mitre limit: the layer joins round.
    int32_t join = 0;
    float miterLimit = 10;
    // PostScript's line ends (0 butt, 1 round, 2 square): the layer ends lines flat.
    int32_t cap = 0;
    // The path is PostScript's too: the generation of the one built when gsave came (0 for
    // none), so that the grestore after a paint brings it back for another.
    int64_t path = 0;
    // Whether the fill and stroke colour spaces are spot colours (or any space named by the
    // file rather than a device's), whose tints the reader cannot turn into colours.
    bool spotFill = false;
    bool spotStroke = false;
    // The spot colours' tints, where the drawing names them.
    const EPSSpotColour* fillTint = nullptr;
    const EPSSpotColour* strokeTint = nullptr;
    // The dash pattern strokes are drawn with (none: solid), and the word that set it.
    EPSDashPattern dash;
    std::string dashWord;
    // The rectangle the clip keeps, when a file clipped to one.
    bool clipped = false;
    EPSClipBox clip;
    // The convex shapes it clipped to besides, inside that rectangle.
    std::vector<std::vector<QV_Vector2>> shapes;
    // The clips to other shapes, inside all of those (shared: a save copies them often).
    std::vector<std::shared_ptr<const EPSClipRegion>> regions;
    // The fill is a pattern: its cell where the drawing holds it (nullptr: it does not), drawn in
    // place of the fill; an area no cell is drawn in keeps what lies under it.
    bool patternFill = false;
    const EPSPattern* pattern = nullptr;
    // The stroke is a pattern's, drawn in the colour given with it.
    bool patternStroke = false;
    // The word of a clip the reader could not follow (empty: none): what is painted under it is
    // drawn whole, and said to be. A clip nothing is painted under (as around a picture left out)
    // changes nothing.
    std::string unfollowedClip;
};

// A corner that stands this far (in points) from the round one the layer draws is said.
constexpr float kVisibleCorner = 1.0f;

// Lines at least this wide (in points) are cut across their width by a clip.
constexpr float kWideLine = 1.0f;

// Saves past this depth are counted, not kept, so a file of nothing but gsave cannot grow the
// stack with its length; their restores then take nothing back.
constexpr int32_t kMaxSaves = 4096;

// A bounding box reaching further than this many points (some 350 metres) from the origin is
// no page's: a damaged number.
constexpr double kMaxBoxPoints = 1e6;

class Reader {
public:
    explicit Reader(PathBuilder& builder)
        : fB(builder)
        , fMesh(builder.fMesh)
    {
    }
    ~Reader()
    {
        if (fGroupShape && !fGroupAdded)
            delete fGroupShape;
    }
    void Token(const std::string& token);
    // The file was cut short: the path it was building when it ended is no part of the drawing.
    void DropUnfinishedPath() { DropPath(); }
    // The file ended: an inline image it was inside is one left out, and what was taken for its
    // data is read as drawing.
    void EndOfFile()
    {
        if (fInline == 0)
            return;
        PaintImage(EPSInlineImage::kPicture);
        fInline = 0;
        std::string rest;
        rest.swap(fImageData);
        ReadAgain(rest, true);
    }
    // Whether the next token is an inline image's data (NextToken's data).
    bool InImageData() const { return fInline >= 2 || fInFileData; }
    // Whether the file ends with paths drawn but left without a paint Celvane reads.
    bool Unpainted() const;
    // The mesh's points less those of the path being built, which a clip gives back, and those
    // of pattern cells, which have a budget of their own: what the drawing holds so far.
    int32_t PaintedPoints() const;
    const EPSLeftOut& LeftOut() const { return fLeftOut; }
    // The first bounding box line passed over as damaged, as written; empty when none was.
    const std::string& DamagedBox() const { return fDamagedBox; }
    // The spot colour spaces the drawing names, which must outlive the reader.
    void SetSpotColours(const std::map<std::string, EPSSpotColour>* spots) { fSpots = spots; }
    // The tiling patterns the drawing names, which must outlive the reader.
    void SetPatterns(const std::map<std::string, EPSPattern>* patterns) { fPatterns = patterns; }

private:
    // The comment as written and in lower case.
    void Comment(const std::string& token, const std::string& lower);
    // A %%BoundingBox (whole) or %%HiResBoundingBox line: one that is not four numbers of a
    // page's size, lower left below and left of upper right, is passed over and noted as damaged.
    void BoundingBox(const std::string& line, bool whole);
    // Illustrator's short operators and the painting letters; false for other tokens.
    bool Native(const std::string& token, const std::string& lower);
    // Illustrator's group (*u) and its end (*U); false for other tokens.
    bool NativeGroup(const std::string& token);
    // The colour operators of page content (sc, scn, cs and their stroke forms) and of Illustrator
    // (its process colour written "c m y k cmyk"); false for other tokens.
    bool NativeColour(const std::string& token, const std::string& lower);
    bool Operator(const std::string& token, const std::string& lower);
    // Illustrator's two-letter operators (cm, mo, re, rg, li, cv, xa, xx), op in lower case.
    bool TwoLetterOperator(const std::string& token, const std::string& op);
    // The one-letter operators (m, l, c, v, y, k, x, g, w), op in lower case and as written.
    bool OneLetterOperator(const std::string& token, char op, char written);
    // A name PostScript defines (or the file defined in its terms); false for one that means
    // nothing to the reader.
    bool Named(EPSName meaning, const std::string& token, const std::string& word);
    // The join and mitre limit the word sets (j, M, setlinejoin, setmiterlimit); false for any
    // other word.
    bool JoinState(const std::string& token, const std::string& word);
    // Notes corners the stroke about to be painted draws mitred or bevelled, where they stand
    // visibly apart from the round ones the layer draws.
    void NoteCorners(char op);
    // Whether the fill the word names fills by the nonzero rule: fill and the names of it that
    // cairo, PDF and Illustrator give it do, unless an Illustrator file flagged its paths
    // even-odd. (Shapes fill even-odd whichever rule the file asks for: a nonzero fill is made
    // one by NonZeroCurves.)
    bool FillsNonZero(const std::string& word) const;
    // Illustrator's flag D, in an Illustrator file: 1 fills the paths after it (compound ones
    // included) by the even-odd rule, 0 by the nonzero one again.
    void FillRuleFlag(const std::string& token, const std::string& word);
    // The names that build and paint the path, and those that set colours, widths and the
    // transform; false for the others.
    bool NamedPath(EPSName meaning, const std::string& token);
    bool NamedState(EPSName meaning, const std::string& token);
    // A token of the drawing, with the file's values put in for their names.
    void Obey(const std::string& token);
    // The words of a line width rounded to the device's pixels, as TeX's tools set widths
    // ("0 w dtransform truncate idtransform setlinewidth pop", or with w first, exch around
    // truncate and pop before setlinewidth); false for any other word.
    bool RoundedWidth(const std::string& token, const std::string& word);
    // The words of an inline image (BI, its dictionary, ID, its data, EI): a mask that paints
    // all of itself is filled as the rectangle it is, anything else is an image left out.
    void InlineImage(const std::string& token, const std::string& word);
    // A token of a picture's data in the file itself (fInFileData), passed over to its end.
    void FileData(const std::string& token);
    // The image read: a solid mask filled, a gradient drawn (fGradient), anything else said to
    // be left out.
    void PaintImage(EPSInlineImage image);
    // The gradient as bands of flat colour in the unit square of the transform, cut to the clip;
    // false when they would be too many.
    bool PaintGradient(const EPSGradient& gradient);
    // A picture that is a gradient where the clip keeps it (as Ghostscript writes a shading carried
    // on past neither end) drawn as that gradient's bands, cut to the clip; false when it is not,
    // or the clip is one the reader does not follow.
    bool PaintSeenGradient();
    // Which of the samples of a picture width by height, drawn in the unit square of the transform
    // (rows from the top), the clip keeps the middles of: a byte a sample.
    std::vector<uint8_t> SeenSamples(int32_t width, int32_t height) const;
    // Tokens the image took that are the drawing's, read as such (noImages: none of them starts
    // another image).
    void ReadAgain(const std::string& rest, bool noImages);
    void Paint(char op);
    // A fill with a pattern: its cells drawn (or the area said to keep what lies under it); true
    // when a stroke comes with it, which op is then made.
    bool FillWithPattern(char& op);
    // The path ended as op paints it and given to the shape it paints (a new one, isNew, or the
    // open group's); nullptr when it gave no edges.
    M_Shape* ShapeOfPaint(char op, bool& isNew);
    // The painted shape made the mesh's (and the open group's), the last painted, and the last
    // fill that the next may meet edge to edge (area: its path on the page).
    void KeepPaintedShape(M_Shape* shape, bool isNew, const std::vector<EPSSubpath>& area, char op);
    // The pattern's cell tiled over the area of the path and cut to it; false when there is no
    // cell, or the area is no rectangle or convex shape that a clip can follow (or the tiles would
    // be too many), and nothing was drawn.
    bool PaintPattern();
    // The area a pattern fills as a clip: a rectangle along the page's axes (box), or one convex
    // shape (convex, box its bounds); false for any other.
    bool PatternArea(EPSClipBox& box, std::vector<QV_Vector2>& convex) const;
    // The pattern's space on the page (its matrix: the transform at makepattern already in it)
    // and the tiles whose cells reach into kept; false when the space is flat, or the tiles too
    // many.
    bool PatternTiles(const EPSPattern& pattern, const EPSClipBox& kept, Affine& space, EPSTileSpan& span) const;
    // A cell drawn under the tile's transform is cut to the pattern's box, whatever its own
    // drawing clips.
    void ClipToCell(const EPSPattern& pattern);
    // The cells of the tiles drawn, each under its own transform; false when the cells' budget
    // ran out before the last.
    bool DrawTiles(const EPSPattern& pattern, const Affine& space, const EPSTileSpan& span);
    // Whether the cells of the area being filled may add more points (kCellPointsOfAFill).
    bool RoomForCells() const;
    // A stroke inside a pattern's cell under the clip, cut to it along its length: the runs whose
    // lines lie inside the area being filled stay the path, the others become their lines' areas
    // (fCutLines) cut across their width where the clip cuts them; false for any other paint,
    // which the clip cuts as it does outside cells (CutToClip).
    bool CutCellLines(char op);
    // A run of a line added to the path as an open subpath of its own.
    void AddRun(const std::vector<QV_Vector2>& run);
    // An area of at least three points made a closed curve of the mesh: its index, or -1.
    int32_t ClosedArea(const std::vector<QV_Vector2>& area);
    // Paths already on the page made the path again, each as its points.
    void SetPath(const std::vector<EPSSubpath>& path);
    // The shape painted last grown a little under the edge of the area about to be filled, where
    // the two meet edge to edge, so that the page does not show through between them.
    void CloseSeam(const std::vector<EPSSubpath>& area, char op);
    void NonZeroCurves(std::vector<int32_t>& curves);
    void PaintLineAreas(const std::vector<EPSSubpath>& path, char op);
    // The area cut by the clip made closed curves of the mesh, their indices added to curves.
    void AddLineArea(const std::vector<QV_Vector2>& whole, std::vector<int32_t>& curves);
    // The curves made one shape filled in the stroke's colour (none for no curves).
    void FillLineAreas(const std::vector<int32_t>& curves);
    // The areas of a cell's lines cut across their width (fCutLines), each filled in the
    // stroke's colour.
    void PaintCutLines();
    // The shape a paint gives its edges to: the open group's while it is still the mesh's, else
    // a new one (isNew).
    M_Shape* PaintedShape(bool& isNew);
    // Ends the path as the operator paints it, fill, outline or both; the last curve or -1.
    int32_t EndPaintedPath(char op, M_Shape* shape);
    // Every closed subpath and the last curve as edges of the shape; false when none had one.
    bool AddPathEdges(M_Shape* shape, int32_t curve);
    // The end of a group (*U): the parts of a compound path filled by the nonzero rule made one
    // outline, as PostScript fills them together.
    void EndGroup();
    // A cubic through points already in the file's default coordinates.
    void Cubic(QV_Vector2 q[3]);
    // A cubic through the points x1 y1 x2 y2 x3 y3 of the file's user space.
    void CubicFrom(const float* v);
    void MoveTo(float x, float y);
    // Ends the subpath drawn so far, keeping it in the path, or begins a new path.
    void StartSubpath();
    // A path of no subpaths: what was painted or ended goes.
    void ClearPath();
    // The same, with the curves of the subpaths no paint took out of the mesh: PostScript's
    // newpath and clip leave nothing drawn of them.
    void DropPath();
    // Adds the paint to the shape of the path a grestore gave back; false when there is none.
    bool RepaintRestored(char op);
    void LineTo(float x, float y);
    void CloseSubpath();
    void Rectangle(const float* v);
    void Transform(const Affine& m);
    // Whether the rectangle x y width height holds the whole bounding box.
    bool ClipsNothing(const float* v) const;
    // Clips to the rectangle x y width height, or without operands to the path; false when
    // that is no rectangle along the page's axes.
    bool ClipToRectangle(const float* v);
    bool ClipToConvex(const float* v);
    // The path as rows that outline a convex shape (LibreOffice's clips to curved shapes).
    bool ClipToRows();
    // Whether a path of several parts holds all of the clip already in force, as far as points
    // across that clip can tell (Ghostscript cuts a shading to its own reach so): it clips nothing.
    bool ClipHoldsTheClip(bool evenOdd) const;
    // The convex shape kept beside the clip's rectangle, which its bounds narrow.
    void KeepConvexClip(std::vector<QV_Vector2> convex);
    // The path as a clip of any shape (its subpaths closed, filled by the rule evenOdd names);
    // false when it has too many edges to cut what is painted by.
    bool ClipToRegion(bool evenOdd);
    // The closed polygon cut by the clip: the loops left of it (filled with the others of its path
    // by the rule of the paint), or nothing.
    std::vector<std::vector<QV_Vector2>> ClipArea(const std::vector<QV_Vector2>& polygon) const;
    // The path about to be painted, cut to the clip where it crosses its edge; a wide line
    // that does becomes the fill of its area (op then 'f').
    void CutToClip(char& op);
    // Whether the path being painted lies inside the clip, its line's half width (0: along its
    // length alone) within.
    bool PathInsideClip(float half) const;
    // The polygon cut by the clip made a closed subpath of the path; nothing of what is left of an
    // area of no width.
    void AddClippedArea(const std::vector<QV_Vector2>& polygon);
    // The runs of a thin line inside the clip, each an open subpath of its own: the clip's edge
    // is not stroked.
    void AddClippedRuns(const EPSSubpath& subpath, bool closed);
    // A stroke under a transform that stretches its pen more one way than another, made the area
    // its line covers (op then 'f'): the layer's lines are one width all along. False for a pen
    // drawn near enough alike in every direction.
    bool UnevenPen(char& op);
    // The stroke about to be painted made its dashes, each an open subpath of the path (op then
    // 'S'); false when it has more than can be drawn, and is left solid.
    bool Dash(char& op);
    void Save();
    void Restore();
    // The width of the line a stroke draws now, in the file's default coordinates.
    float PenWidth() const { return fG.lineWidth * fG.ctm.Size(); }
    bool Drawing() const { return fB.fFirstPoint >= 0 && fMesh->GetNumPoints() > fB.fFirstPoint; }
    bool CMYK(const float* v, int32_t n, RGB& colour);
    // A process colour as the screen shows it (eps_process_colour.h).
    static RGB Process(float c, float m, float y, float k);
    // A colour space set by cs or CS; a colour set by sc or scn in it.
    void ColourSpace(const std::string& token, bool stroke);
    void SpaceColour(const std::string& token, bool stroke);
    // A colour for the fill or, written as the stroke operator, for the stroke alone.
    void SetColour(bool stroke, const RGB& colour);
    // PostScript's one current colour, which both fills and strokes.
    void SetCurrentColour(const RGB& colour);

    PathBuilder& fB;
    M_Mesh* fMesh;
    bool fInBody = true;
    bool fProcessCMYK = false;
    bool fBlackOnly = false;
    // The file is an Illustrator file (its header says so), whose own operators mean what they
    // mean there; and the paths it paints are flagged to fill by the even-odd rule (D).
    bool fIllustrator = false;
    bool fEvenOddPaths = false;
    bool fHaveBox = false;
    float fBox[4] = {}; // the bounding box: llx, lly, urx, ury
    std::string fDamagedBox;
    Graphics fG;
    std::vector<Graphics> fSaved;
    int32_t fUnkeptSaves = 0;
    // Until a file sets a stroke colour of its own, its one colour strokes as well as fills.
    bool fStrokeOwn = false;
    int32_t fDepth = 0;
    M_Shape* fGroupShape = nullptr;
    bool fGroupAdded = false;
    // The curves the group's paints gave its shape, and whether each of them filled by the
    // nonzero rule alone: a compound path is one path, its parts filled together.
    std::vector<int32_t> fGroupCurves;
    bool fGroupNonZero = true;
    rgb_color fGroupFill {};
    // The curves the last paint gave its shape.
    std::vector<int32_t> fPainted;
    // Subpaths closed ("h"), drawn whole ("re") or ended by a move and not yet painted: the next
    // paint takes them all, as the one path the file builds up.
    std::vector<int32_t> fClosed;
    // Those of them a move ended without closing them: a fill closes them, a stroke leaves them
    // open.
    std::vector<int32_t> fEnded;
    // The last rectangle re drew (x y width height) and its curve, for a clip of it to be seen
    // clipping nothing.
    float fRect[4] = {};
    int32_t fRectCurve = -1;
    // The path being built (a new generation once a subpath starts on an empty one), and the
    // last one painted and its shape, which a grestore gives back as the path for
    // the next paint to add its paint to (fill, grestore, then stroke the same path).
    int64_t fPath = 0;
    // The mesh's count of points when the path being built started.
    int32_t fPathFirstPoint = 0;
    int64_t fLastPath = 0;
    M_Shape* fLastShape = nullptr;
    bool fRestored = false;
    // The paint under way fills by PostScript's nonzero rule (fill, f), not the even-odd one
    // (eofill, f*) that shapes fill by.
    bool fNonZero = false;
    // The path as the page sees it, for a clip to cut.
    EPSPathLog fLog;
    // The paint under way fills a line's area cut by the clip, in the stroke's colour.
    bool fOutlined = false;
    // The last area filled and its shape, while it is the last thing painted: a fill after it that
    // meets it edge to edge (a gradient's bands) grows it under its own edge.
    std::vector<EPSSubpath> fLastFill;
    M_Shape* fLastFillShape = nullptr;
    rgb_color fLastFillColour {};
    // A width on its way through dtransform and idtransform, as its two numbers, and how far
    // it has come (1: transformed, 2: back in user space, 3: its y taken off the stack).
    float fRounded[2] = {};
    int32_t fRounding = 0;
    // An inline image under way (1: its dictionary, 2: its data, 3: the data past the length of
    // any rule's, a picture's, whose end is still looked for), and what it has so far.
    int32_t fInline = 0;
    bool fInlineOff = false;
    // A picture's data in the file itself, read through an ASCII85 filter on currentfile (as cairo
    // writes its pictures): made ready by the filter, begun by the operator that draws the
    // picture, ended by ~>.
    bool fAfterCurrentFile = false;
    bool fAscii85Ahead = false;
    bool fInFileData = false;
    size_t fFileDataBytes = 0;
    std::string fImageDict;
    std::string fImageData;
    EPSGradient fGradient;
    EPSDefinitions fDefinitions;
    EPSLeftOut fLeftOut;
    const std::map<std::string, EPSSpotColour>* fSpots = nullptr;
    const std::map<std::string, EPSPattern>* fPatterns = nullptr;
    // A pattern's cell is being drawn: a pattern inside it is not drawn again.
    bool fInCell = false;
    // The points pattern cells drew, which count against a budget of their own rather than the
    // drawing's (PaintedPoints); and the mesh's count of points where the area being filled began.
    int32_t fCellPoints = 0;
    int32_t fFillFirstCellPoint = 0;
    // The area the cells being drawn fill, which nothing of them reaches past, and the areas of
    // the lines of the paint under way that reach its edge, which PaintCutLines cuts and fills.
    EPSCellArea fCellArea;
    std::vector<std::vector<QV_Vector2>> fCutLines;
};

} // namespace eps_reading

// Reads the paths and flat colours of an EPS or older Illustrator drawing into the builder's
// mesh: a token scanner over the file, not a PostScript interpreter.
void ParseEPSFile(PathBuilder& builder, QV_IoStream* stream, int32_t docHeight, ImportProgress progress);
