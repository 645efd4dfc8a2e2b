// EPS and older Illustrator drawings as mesh curves and shapes. The files are PostScript, but
// the drawings that programs write use a small set of path, colour and transform operators, so
// those are picked out by name (or by the file's own one-operator names for them); what else
// would have drawn (text, pictures, clipping, procedures the reader cannot follow) is said to
// have been left out, and the rest (stack and dictionary work, line styles) passes by.

#include "eps_import.h"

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
#include "eps_spot_colours.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "media_report.h"
#include "path_builder.h"
#include "plat_atomic_file.h"
#include "plat_temp_folder.h"
#include "qv_alert.h"
#include "qv_app.h"
#include "qv_filestream.h"
#include "qv_iostream.h"
#include "qv_memstream.h"

namespace {

void DefaultAlert(const char* line1, const char* line2, const char* line3)
{
    Alert(nullptr, ALERT_WARNING, line1, line2, line3, Localize("/Strings/OK=OK"), nullptr, nullptr);
}

constexpr int32_t kMaxToken = 255;
constexpr int32_t kMaxPoints = 10000;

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

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

bool IsAlpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// The next token, trimmed; false at the end of the file with nothing read.
bool NextToken(ByteReader& in, std::string& token)
{
    token.clear();
    bool inString = false;
    bool any = false;
    char c;
    while (int32_t(token.size()) < kMaxToken && in.Next(c)) {
        any = true;
        if (c == '%' && !inString) {
            token += c;
            while (int32_t(token.size()) < kMaxToken && in.Next(c)) {
                if (c == '\r' || c == '\n')
                    break;
                token += c;
            }
            break;
        }
        if (c == '(')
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

bool StartsWith(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

bool EndsWith(const std::string& s, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

RGB FromCMYK(float c, float m, float y, float k)
{
    return RGB { (1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k) };
}

// An operand too large for a float makes a colour channel infinite, and CMYK's products of it
// not a number: those count as 0.
uint8_t Byte(float v)
{
    const float scaled = v * 255.0f;
    if (!(scaled > 0.0f))
        return 0;
    return uint8_t(std::min(scaled, 255.0f));
}

rgb_color Packed(const RGB& c) { return rgb_color { Byte(c.r), Byte(c.g), Byte(c.b), 255 }; }

float Unit(const QV_Vector2& a, const QV_Vector2& b, const QV_Vector2& c, const QV_Vector2& d)
{
    return (b - a).Norm().Dot((d - c).Norm());
}

// More points for sharper turns between a cubic's entry and exit, for control points far from
// the chord, and for an S whose control points lie on either side of it: the mesh's curve passes
// through the points, so a bulge or a bend that no point lies on would be lost.
int32_t CurveSteps(const QV_Vector2& from, const QV_Vector2* q)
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
float Narrow(double v)
{
    constexpr double kEdge = 1e7;
    return float(v > kEdge ? kEdge : v < -kEdge ? -kEdge : v == v ? v : 0.0);
}

// A point a step beyond another (rmoveto, rlineto, rcurveto), held at the same edge: steps past
// it would otherwise add up beyond a float's range.
QV_Vector2 Beyond(const QV_Vector2& at, const QV_Vector2& step)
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
    float lineWidth = 0; // as the file set it, in user space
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
    // The fill is a pattern: its cell where the drawing holds it (nullptr: it does not), drawn in
    // place of the fill; an area no cell is drawn in keeps what lies under it.
    bool patternFill = false;
    const EPSPattern* pattern = nullptr;
    // The stroke is a pattern's, drawn in the colour given with it.
    bool patternStroke = false;
    // The word of a clip the reader could not follow (empty: none): what is painted under it is
    // drawn whole, and said to have lost its clipping. A clip nothing is painted under (as
    // around a picture left out) loses nothing.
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
    // Whether the file ends with paths drawn but left without a paint Celvane reads.
    bool Unpainted() const;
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
    // page's size, lower left before upper right, is passed over and noted as damaged.
    void BoundingBox(const std::string& line, bool whole);
    // Illustrator's short operators and the painting letters; false for other tokens.
    bool Native(const std::string& token, const std::string& lower);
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
    // The image read: a solid mask filled, anything else said to be left out.
    void PaintImage(EPSInlineImage image);
    // Tokens the image took that are the drawing's, read as such (noImages: none of them starts
    // another image).
    void ReadAgain(const std::string& rest, bool noImages);
    void Paint(char op);
    // The pattern's cell tiled over the area of the path and cut to it; false when there is no
    // cell, or the area is no rectangle or convex shape that a clip can follow (or the tiles would
    // be too many), and nothing was drawn.
    bool PaintPattern();
    // Paths already on the page made the path again, each as its points.
    void SetPath(const std::vector<EPSSubpath>& path);
    // The shape painted last grown a little under the edge of the area about to be filled, where
    // the two meet edge to edge, so that the page does not show through between them.
    void CloseSeam(const std::vector<EPSSubpath>& area, char op);
    void NonZeroCurves(std::vector<int32_t>& curves);
    void PaintLineAreas(const std::vector<EPSSubpath>& path, char op);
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
    // The closed polygon cut by the clip, or nothing.
    std::vector<QV_Vector2> ClipArea(const std::vector<QV_Vector2>& polygon) const;
    // The path about to be painted, cut to the clip where it crosses its edge; a wide line
    // that does becomes the fill of its area (op then 'f').
    void CutToClip(char& op);
    // A stroke under a transform that stretches its pen more one way than another, made the area
    // its line covers (op then 'f'): the layer's lines are one width all along. False for a pen
    // drawn near enough alike in every direction.
    bool UnevenPen(char& op);
    // The stroke about to be painted made its dashes, each an open subpath of the path (op then
    // 'S'); false when it has more than can be drawn, and is left solid.
    bool Dash(char& op);
    void Save();
    void Restore();
    bool Drawing() const { return fB.fFirstPoint >= 0 && fMesh->GetNumPoints() > fB.fFirstPoint; }
    bool CMYK(const float* v, int32_t n, RGB& colour);
    // A process colour: its plain conversion, noted so that Ghostscript may convert it as it
    // shows it.
    RGB Process(float c, float m, float y, float k);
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
    std::string fImageDict;
    std::string fImageData;
    EPSDefinitions fDefinitions;
    EPSLeftOut fLeftOut;
    const std::map<std::string, EPSSpotColour>* fSpots = nullptr;
    const std::map<std::string, EPSPattern>* fPatterns = nullptr;
    // A pattern's cell is being drawn: a pattern inside it is not drawn again.
    bool fInCell = false;
};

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
    } else if (fClosed.empty() && !fRestored)
        fPath++;
    fRestored = false;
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

bool Reader::ClipsNothing(const float* v) const
{
    // Without operands, the path: a rectangle drawn alone by re.
    if (!v) {
        if (fClosed.size() != 1 || fClosed[0] != fRectCurve || Drawing())
            return false;
        v = fRect;
    }
    if (!fHaveBox)
        return false;
    float low[2] = { 1e30f, 1e30f }, high[2] = { -1e30f, -1e30f };
    const float xs[2] = { v[0], v[0] + v[2] }, ys[2] = { v[1], v[1] + v[3] };
    for (const float x : xs)
        for (const float y : ys) {
            const QV_Vector2 p = fG.ctm.Apply(x, y);
            low[0] = std::min(low[0], p.x);
            low[1] = std::min(low[1], p.y);
            high[0] = std::max(high[0], p.x);
            high[1] = std::max(high[1], p.y);
        }
    // The box is whole points: a clip on the fractions inside it still clips nothing drawn.
    return low[0] <= fBox[0] + 1 && low[1] <= fBox[1] + 1 && high[0] >= fBox[2] - 1 && high[1] >= fBox[3] - 1;
}

bool Reader::ClipToRectangle(const float* v)
{
    EPSClipBox box;
    if (v) {
        // A rectangle stays one along the page's axes only under a transform that keeps them.
        const Affine& m = fG.ctm;
        if (!((m.b == 0 && m.c == 0) || (m.a == 0 && m.d == 0)))
            return false;
        const QV_Vector2 a = m.Apply(v[0], v[1]), b = m.Apply(v[0] + v[2], v[1] + v[3]);
        box = EPSClipBox { QV_Vector2 { std::min(a.x, b.x), std::min(a.y, b.y) },
            QV_Vector2 { std::max(a.x, b.x), std::max(a.y, b.y) } };
    } else if (!fLog.Rectangle(box)) {
        return false;
    }
    fG.clip = fG.clipped ? fG.clip.Within(box) : box;
    fG.clipped = true;
    return true;
}

// A clip to a convex shape (a triangle, a circle, a rectangle turned on the page) is kept beside
// the rectangle the clips keep, which its bounds narrow: what is painted is cut to all of them.
bool Reader::ClipToConvex(const float* v)
{
    EPSSubpath outline;
    if (v) {
        const Affine& m = fG.ctm;
        outline.points = { m.Apply(v[0], v[1]), m.Apply(v[0] + v[2], v[1]), m.Apply(v[0] + v[2], v[1] + v[3]),
            m.Apply(v[0], v[1] + v[3]) };
    } else {
        for (const EPSSubpath& subpath : fLog.Subpaths()) {
            if (subpath.points.size() < 2)
                continue;
            if (!outline.points.empty())
                return false;
            outline = subpath;
        }
    }
    std::vector<QV_Vector2> convex;
    if (!EPSConvexOutline(outline, convex))
        return false;
    EPSClipBox bounds { convex[0], convex[0] };
    for (const QV_Vector2& p : convex) {
        bounds.low = QV_Vector2 { std::min(bounds.low.x, p.x), std::min(bounds.low.y, p.y) };
        bounds.high = QV_Vector2 { std::max(bounds.high.x, p.x), std::max(bounds.high.y, p.y) };
    }
    fG.clip = fG.clipped ? fG.clip.Within(bounds) : bounds;
    fG.clipped = true;
    fG.shapes.push_back(std::move(convex));
    return true;
}

std::vector<QV_Vector2> Reader::ClipArea(const std::vector<QV_Vector2>& polygon) const
{
    std::vector<QV_Vector2> kept = EPSClipPolygon(polygon, fG.clip);
    for (const std::vector<QV_Vector2>& shape : fG.shapes)
        if (!kept.empty())
            kept = EPSClipToConvex(kept, shape);
    return kept;
}

void Reader::NoteCorners(char op)
{
    if (op == 'f' || op == 'F' || op == 'p' || fG.join == 1)
        return;
    const float half = fG.lineWidth * fG.ctm.Size() / 2;
    const std::vector<EPSSubpath>& path = fLog.Subpaths();
    for (size_t i = 0; i < path.size(); i++) {
        // Every paint but a plain stroke closes the last subpath.
        const bool closed = path[i].closed || (op != 'S' && op != 'P' && i + 1 == path.size());
        const EPSCornerReach reach = EPSCornersReach(path[i], closed, half, fG.join, fG.miterLimit);
        if (reach.bevels >= kVisibleCorner)
            fLeftOut.NoteBevels();
    }
}

void Reader::CutToClip(char& op)
{
    if (!fG.clipped)
        return;
    const bool fills = op != 'S' && op != 's' && op != 'P';
    // A line is cut across its width where the clip's edge crosses it, as its area; one thinner
    // than a point is cut along its length alone, which differs from that by less than half a
    // point.
    const float half = fills ? 0.0f : fG.lineWidth * fG.ctm.Size() / 2;
    const bool wide = half >= kWideLine / 2;
    bool inside = fLog.Inside(wide ? fG.clip.Inset(half) : fG.clip);
    for (const std::vector<QV_Vector2>& shape : fG.shapes)
        inside = inside && EPSInsideConvex(fLog.Subpaths(), shape, wide ? half : 0.0f);
    if (inside)
        return;
    const std::vector<EPSSubpath> path = fLog.Subpaths();
    DropPath();
    auto add = [this](int32_t curve) {
        if (curve >= 0)
            fClosed.push_back(curve);
    };
    auto fill = [this, &add](const std::vector<QV_Vector2>& polygon) {
        const std::vector<QV_Vector2> kept = ClipArea(polygon);
        // What is left of an area of no width (a line filled, as pattern cells do) is a sliver
        // at the clip's edge that would show as a speck.
        double twice = 0;
        for (size_t k = 0; k < kept.size(); k++) {
            const QV_Vector2& a = kept[k];
            const QV_Vector2& b = kept[(k + 1) % kept.size()];
            twice += double(a.x) * b.y - double(b.x) * a.y;
        }
        if (kept.size() < 3 || !(std::fabs(twice) > 1e-6))
            return;
        fB.MoveTo(kept[0].x, kept[0].y);
        for (size_t k = 1; k < kept.size(); k++)
            fB.LineTo(kept[k].x, kept[k].y);
        add(fB.ClosePath());
    };
    for (size_t i = 0; i < path.size(); i++) {
        const EPSSubpath& subpath = path[i];
        if (fills) {
            fill(subpath.points);
            continue;
        }
        // closepath before the stroke closes the last subpath only.
        const bool closed = subpath.closed || (op == 's' && i + 1 == path.size());
        if (wide) {
            for (const std::vector<QV_Vector2>& ring : EPSStrokeOutline(subpath, closed, half))
                fill(ring);
            continue;
        }
        // Each run inside is a line of its own, left open: the clip's edge is not stroked.
        std::vector<std::vector<QV_Vector2>> runs = EPSClipLines(subpath, closed, fG.clip);
        for (const std::vector<QV_Vector2>& shape : fG.shapes)
            runs = EPSClipRunsToConvex(runs, shape);
        for (const std::vector<QV_Vector2>& run : runs) {
            fB.MoveTo(run[0].x, run[0].y);
            for (size_t k = 1; k < run.size(); k++)
                fB.LineTo(run[k].x, run[k].y);
            add(fB.EndPath());
        }
    }
    if (wide) {
        // The line's area, filled in its colour by the even-odd rule (a closed line's inner edge
        // is a hole).
        op = 'f';
        fNonZero = false;
        fOutlined = true;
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
    int64_t points = fMesh->GetNumPoints();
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
        shape->fMyStyle.fLineWidth = fG.lineWidth * fG.ctm.Size();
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
    sound = sound && box[0] <= box[2] && box[1] <= box[3];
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
    fLeftOut.NoteProcessColours();
    return FromCMYK(c, m, y, k);
}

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
        colour = RGB { 1 - v[3], 1 - v[3], 1 - v[3] };
    } else {
        if (n < 3)
            return false;
        colour = RGB { 1 - v[0], 1 - v[1], 1 - v[2] };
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
void Reader::PaintLineAreas(const std::vector<EPSSubpath>& path, char op)
{
    const float half = fG.lineWidth * fG.ctm.Size() / 2;
    if (op == 'f' || op == 'F' || op == 'p' || !(half > 0))
        return;
    const bool closesLast = op != 'S' && op != 'P';
    std::vector<int32_t> curves;
    auto add = [this, &curves](std::vector<QV_Vector2> area) {
        if (fG.clipped)
            area = ClipArea(area);
        if (area.size() < 3)
            return;
        fB.MoveTo(area[0].x, area[0].y);
        for (size_t k = 1; k < area.size(); k++)
            fB.LineTo(area[k].x, area[k].y);
        const int32_t curve = fB.ClosePath();
        if (curve >= 0)
            curves.push_back(curve);
    };
    for (size_t i = 0; i < path.size(); i++) {
        const bool closed = path[i].closed || (closesLast && i + 1 == path.size());
        // A corner's tip closer than this to the round join is not worth an area of its own.
        for (const std::vector<QV_Vector2>& wedge :
            EPSLineMitres(path[i], closed, half, fG.join, fG.miterLimit, kVisibleCorner / 4))
            add(wedge);
        if (closed || half < kWideLine / 2)
            continue;
        for (const std::vector<QV_Vector2>& area : EPSLineCaps(path[i], half, fG.cap))
            add(area);
    }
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

namespace {

// Whether two areas meet along an edge: a side of one lies along a side of the other for longer
// than a hair. Areas of many sides are curves, not the bands a gradient is painted in.
bool Abut(const std::vector<EPSSubpath>& a, const std::vector<EPSSubpath>& b)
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
        return false;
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
            if (std::min(length, std::max(t0, t1)) - std::max(0.0f, std::min(t0, t1)) > kHair)
                return true;
        }
    }
    return false;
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

bool Reader::PaintPattern()
{
    const EPSPattern* pattern = fG.pattern;
    if (!pattern || fInCell || fUnkeptSaves > 0 || int32_t(fSaved.size()) + 2 >= kMaxSaves)
        return false;
    // The area as a clip: a rectangle along the page's axes, or one convex shape.
    EPSClipBox box;
    std::vector<QV_Vector2> convex;
    if (!fLog.Rectangle(box)) {
        const std::vector<EPSSubpath>& path = fLog.Subpaths();
        if (path.size() != 1 || !EPSConvexOutline(path[0], convex))
            return false;
        box = EPSClipBox { convex[0], convex[0] };
        for (const QV_Vector2& p : convex) {
            box.low = QV_Vector2 { std::min(box.low.x, p.x), std::min(box.low.y, p.y) };
            box.high = QV_Vector2 { std::max(box.high.x, p.x), std::max(box.high.y, p.y) };
        }
    }
    const EPSClipBox kept = fG.clipped ? fG.clip.Within(box) : box;
    const Affine cell { pattern->matrix[0], pattern->matrix[1], pattern->matrix[2], pattern->matrix[3],
        pattern->matrix[4], pattern->matrix[5] };
    Affine back;
    if (!cell.Finite() || !cell.Inverse(back))
        return false;
    // The tiles whose cells reach into the area: its corners in the pattern's space.
    double low[2] = { 1e300, 1e300 }, high[2] = { -1e300, -1e300 };
    for (const QV_Vector2& corner : { kept.low, kept.high, QV_Vector2 { kept.low.x, kept.high.y }, QV_Vector2 { kept.high.x, kept.low.y } }) {
        const double x = back.a * corner.x + back.c * corner.y + back.e, y = back.b * corner.x + back.d * corner.y + back.f;
        low[0] = std::min(low[0], x);
        low[1] = std::min(low[1], y);
        high[0] = std::max(high[0], x);
        high[1] = std::max(high[1], y);
    }
    const double stepX = std::fabs(pattern->xStep), stepY = std::fabs(pattern->yStep);
    const double firstX = std::floor((low[0] - pattern->box[2]) / stepX), lastX = std::ceil((high[0] - pattern->box[0]) / stepX);
    const double firstY = std::floor((low[1] - pattern->box[3]) / stepY), lastY = std::ceil((high[1] - pattern->box[1]) / stepY);
    if (!(kept.low.x <= kept.high.x && kept.low.y <= kept.high.y))
        return true;
    if (!((lastX - firstX + 1) * (lastY - firstY + 1) <= double(kMaxTiles)))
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
    fInCell = true;
    bool whole = true;
    for (double y = firstY; y <= lastY && whole; y++)
        for (double x = firstX; x <= lastX && whole; x++) {
            whole = fMesh->GetNumPoints() < kMaxPoints / 2;
            if (!whole)
                break;
            Save();
            fG.ctm = cell.After(Affine { 1, 0, 0, 1, x * stepX, y * stepY });
            ReadAgain(pattern->cell, true);
            DropPath();
            while (fSaved.size() >= depth + 1 && fUnkeptSaves == 0)
                Restore();
        }
    fInCell = false;
    while (fSaved.size() >= depth && fUnkeptSaves == 0)
        Restore();
    return whole;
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

void Reader::Paint(char op)
{
    const bool filled = op == 'f' || op == 'F' || op == 'p' || op == 'b' || op == 'B';
    if (fG.patternFill && filled) {
        // The pattern is drawn under the stroke that may come with it; where no cell is drawn, the
        // area keeps what lies under it, for no colour of the file's fills it.
        const std::vector<EPSSubpath> path = fLog.Subpaths();
        if (!PaintPattern())
            fLeftOut.NoteUndrawnPatterns();
        DropPath();
        if (op != 'b' && op != 'B')
            return;
        SetPath(path);
        op = op == 'b' ? 's' : 'S';
    }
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
    CutToClip(op);
    bool isNew = false;
    M_Shape* shape = PaintedShape(isNew);
    shape->fMyStyle.fFillCol.SetValue(fB.fFrame, Packed(fOutlined ? fG.stroke : fG.fill));
    shape->fMyStyle.fLineCol.SetValue(fB.fFrame, Packed(fG.stroke));
    const int32_t curve = EndPaintedPath(op, shape);
    fLog.Clear();
    // In the file's default coordinates until the whole drawing is read (FitLineWidths).
    shape->fMyStyle.fLineWidth = fG.lineWidth * fG.ctm.Size();
    if (!AddPathEdges(shape, curve)) {
        if (isNew)
            delete shape;
        else if (!fGroupAdded) {
            delete fGroupShape;
            fGroupShape = nullptr;
        }
        return;
    }
    if (!fG.unfollowedClip.empty())
        fLeftOut.Note(EPSName::Clip, fG.unfollowedClip);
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
    PaintLineAreas(stroked, painted);
}

// The operands read from the token's start, up to six; an operator short of them is ignored.
int32_t ScanOperands(const std::string& t, float* v)
{
    const int32_t got = std::sscanf(t.c_str(), "%f %f %f %f %f %f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    return got < 0 ? 0 : got;
}

bool Reader::TwoLetterOperator(const std::string& t, const std::string& op)
{
    const size_t n = t.size();
    float v[6] = {};
    if (op == "cm") {
        if (EPSOperands(t, v, 6))
            Transform(Affine { v[0], v[1], v[2], v[3], v[4], v[5] });
    } else if (op == "mo") {
        if (ScanOperands(t, v) >= 2)
            MoveTo(v[0], v[1]);
    } else if (op == "re") {
        if (ScanOperands(t, v) >= 4)
            Rectangle(v);
    } else if (op == "rg") {
        if (ScanOperands(t, v) >= 3)
            SetColour(t.compare(n - 2, 2, "RG") == 0, RGB { v[0], v[1], v[2] });
    } else if (op == "li") {
        if (ScanOperands(t, v) >= 2)
            LineTo(v[0], v[1]);
    } else if (op == "cv") {
        if (ScanOperands(t, v) >= 6)
            CubicFrom(v);
    } else if (op == "xa") {
        const bool stroke = t.compare(n - 2, 2, "XA") == 0;
        const int32_t got = ScanOperands(t, v);
        if (got >= 3)
            SetColour(stroke, fProcessCMYK && got >= 4 ? Process(v[0], v[1], v[2], v[3]) : RGB { v[0], v[1], v[2] });
    } else if (op == "xx") {
        if (ScanOperands(t, v) >= 3)
            SetColour(t.compare(n - 2, 2, "XX") == 0, RGB { v[0], v[1], v[2] });
    } else {
        return false;
    }
    return true;
}

bool Reader::OneLetterOperator(const std::string& t, char op, char written)
{
    float v[6] = {};
    switch (op) {
    case 'm':
        if (ScanOperands(t, v) >= 2)
            MoveTo(v[0], v[1]);
        return true;
    case 'l':
        if (ScanOperands(t, v) >= 2)
            LineTo(v[0], v[1]);
        return true;
    case 'c':
        if (ScanOperands(t, v) >= 6)
            CubicFrom(v);
        return true;
    case 'v':
    case 'y':
        if (ScanOperands(t, v) >= 4) {
            // Cubics with one control point on an end: the start for v, the end for y.
            const QV_Vector2 a = fG.ctm.Apply(v[0], v[1]), b = fG.ctm.Apply(v[2], v[3]);
            QV_Vector2 q[3] = { op == 'v' ? fB.fCurrent : a, op == 'v' ? a : b, b };
            Cubic(q);
        }
        return true;
    case 'k':
    case 'x': {
        const int32_t got = std::max(0, std::sscanf(t.c_str(), "%f %f %f %f", &v[0], &v[1], &v[2], &v[3]));
        RGB colour;
        if (CMYK(v, got, colour))
            SetColour(written == 'K' || written == 'X', colour);
        return true;
    }
    case 'g':
        if (ScanOperands(t, v) >= 1)
            SetColour(written == 'G', RGB { v[0], v[0], v[0] });
        return true;
    case 'w':
        if (ScanOperands(t, v) >= 1)
            fG.lineWidth = v[0];
        return true;
    default:
        return false;
    }
}

bool Reader::JoinState(const std::string& t, const std::string& word)
{
    float v[6] = {};
    if (word == "j" || word == "setlinejoin") {
        if (ScanOperands(t, v) >= 1)
            fG.join = int32_t(v[0]);
        return true;
    }
    if (word == "J" || word == "setlinecap") {
        if (ScanOperands(t, v) >= 1)
            fG.cap = int32_t(v[0]);
        return true;
    }
    if (word == "M" || word == "setmiterlimit") {
        // Two numbers before M are a point: a file's own M for moveto, never a mitre limit.
        const int32_t got = ScanOperands(t, v);
        if (word == "M" && got >= 2)
            return false;
        if (got >= 1 && v[0] >= 1)
            fG.miterLimit = v[0];
        return true;
    }
    return false;
}

bool Reader::Operator(const std::string& t, const std::string& lower)
{
    const size_t n = t.size();
    if (n >= 2 && IsSpace(t[n - 2]) && JoinState(t, t.substr(n - 1)))
        return true;
    if (n >= 3 && IsSpace(t[n - 3]) && TwoLetterOperator(t, lower.substr(n - 2)))
        return true;
    return n >= 2 && IsSpace(t[n - 2]) && OneLetterOperator(t, lower[n - 1], t[n - 1]);
}

bool Reader::NamedPath(EPSName meaning, const std::string& t)
{
    float v[6] = {};
    switch (meaning) {
    case EPSName::MoveTo:
        if (EPSOperands(t, v, 2))
            MoveTo(v[0], v[1]);
        return true;
    case EPSName::RMoveTo:
        if (EPSOperands(t, v, 2)) {
            const QV_Vector2 to = Beyond(fB.fCurrent, fG.ctm.Linear(v[0], v[1]));
            StartSubpath();
            fLog.Move(to);
            fB.MoveTo(to.x, to.y);
        }
        return true;
    case EPSName::LineTo:
        if (EPSOperands(t, v, 2))
            LineTo(v[0], v[1]);
        return true;
    case EPSName::RLineTo:
        if (EPSOperands(t, v, 2)) {
            const QV_Vector2 to = Beyond(fB.fCurrent, fG.ctm.Linear(v[0], v[1]));
            fLog.Line(fB.fCurrent, to);
            fB.LineTo(to.x, to.y);
        }
        return true;
    case EPSName::CurveTo:
        if (EPSOperands(t, v, 6))
            CubicFrom(v);
        return true;
    case EPSName::RCurveTo:
        if (EPSOperands(t, v, 6)) {
            const QV_Vector2 at = fB.fCurrent;
            QV_Vector2 q[3] = { Beyond(at, fG.ctm.Linear(v[0], v[1])), Beyond(at, fG.ctm.Linear(v[2], v[3])),
                Beyond(at, fG.ctm.Linear(v[4], v[5])) };
            Cubic(q);
        }
        return true;
    case EPSName::ClosePath:
        CloseSubpath();
        return true;
    case EPSName::NewPath:
        DropPath();
        return true;
    case EPSName::Fill: {
        // fill and the names of it that cairo and PDF give it fill by the nonzero rule.
        const std::string word = EPSOperatorWord(t);
        fNonZero = word == "fill" || word == "f" || word == "F";
        Paint('f');
        fNonZero = false;
        return true;
    }
    case EPSName::Stroke:
        Paint('S');
        return true;
    default:
        return false;
    }
}

bool Reader::NamedState(EPSName meaning, const std::string& t)
{
    float v[6] = {};
    switch (meaning) {
    case EPSName::SetRGBColor:
        if (EPSOperands(t, v, 3))
            SetCurrentColour(RGB { v[0], v[1], v[2] });
        return true;
    case EPSName::SetGray:
        if (EPSOperands(t, v, 1))
            SetCurrentColour(RGB { v[0], v[0], v[0] });
        return true;
    case EPSName::SetCMYKColor:
        if (EPSOperands(t, v, 4))
            SetCurrentColour(Process(v[0], v[1], v[2], v[3]));
        return true;
    case EPSName::SetLineWidth:
        if (EPSOperands(t, v, 1))
            fG.lineWidth = v[0];
        return true;
    case EPSName::GSave:
        Save();
        return true;
    case EPSName::GRestore:
        Restore();
        return true;
    case EPSName::Concat:
        if (EPSOperands(t, v, 6))
            Transform(Affine { v[0], v[1], v[2], v[3], v[4], v[5] });
        return true;
    case EPSName::Translate:
        if (EPSOperands(t, v, 2))
            Transform(Affine { 1, 0, 0, 1, v[0], v[1] });
        return true;
    case EPSName::Scale:
        if (EPSOperands(t, v, 2))
            Transform(Affine { v[0], 0, 0, v[1], 0, 0 });
        return true;
    case EPSName::Rotate:
        if (EPSOperands(t, v, 1)) {
            const double turn = double(v[0]) * 3.14159265358979323846 / 180.0;
            Transform(Affine { std::cos(turn), std::sin(turn), -std::sin(turn), std::cos(turn), 0, 0 });
        }
        return true;
    default:
        return false;
    }
}

bool Reader::Named(EPSName meaning, const std::string& t, const std::string& word)
{
    if (NamedPath(meaning, t) || NamedState(meaning, t))
        return true;
    float v[6] = {};
    switch (meaning) {
    case EPSName::Harmless:
        JoinState(t, word);
        return true;
    case EPSName::Dash: {
        // [] 0 setdash is the solid line; any number in the array makes dashes, drawn as such
        // when the array and phase are numbers the file wrote out.
        fG.dash = EPSDashPattern {};
        fG.dashWord = word;
        const size_t open = t.find('[');
        const size_t close = open == std::string::npos ? open : t.find(']', open);
        if (close != std::string::npos && t.find_first_not_of(" \t\r\n", open + 1) < close
            && !EPSReadDashPattern(t, fG.dash))
            fLeftOut.Note(meaning, word);
        return true;
    }
    case EPSName::Clip: {
        // A rectangle around the whole bounding box (as cairo and pdftops clip every page)
        // clips nothing. A clip path is never painted: writers end it with newpath at once, or
        // in the procedure they clip with.
        const bool rectangle = EPSOperands(t, v, 4);
        const bool whole = rectangle ? ClipsNothing(v) : ClipsNothing(nullptr);
        if (!whole && !ClipToRectangle(rectangle ? v : nullptr) && !ClipToConvex(rectangle ? v : nullptr))
            fG.unfollowedClip = word;
        DropPath();
        return true;
    }
    case EPSName::Image:
    case EPSName::Text:
    case EPSName::Unread:
        fLeftOut.Note(meaning, word);
        return true;
    default:
        return false;
    }
}

void Reader::Token(const std::string& token)
{
    if (token.empty())
        return;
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
            PaintImage(EPSReadInlineImage(fImageDict.substr(0, fImageDict.size() - 2), fImageData.substr(0, from + end)));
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
        ? EPSReadInlineImage(fImageDict.substr(0, fImageDict.size() - 2), fImageData.substr(0, end))
        : EPSInlineImage::kPicture;
    PaintImage(image);
    ReadAgain(rest, end == std::string::npos);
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
    for (std::string next; NextToken(in, next);)
        Token(next);
    fInlineOff = wasOff;
}

void Reader::PaintImage(EPSInlineImage image)
{
    if (image == EPSInlineImage::kGradient) {
        fLeftOut.NoteGradientPicture();
        return;
    }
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

bool Reader::RoundedWidth(const std::string& token, const std::string& word)
{
    float v[2] = {};
    if (word == "dtransform" && EPSOperands(token, v, 2)) {
        fRounded[0] = v[0];
        fRounded[1] = v[1];
        fRounding = 1;
        return true;
    }
    if (fRounding == 0 || token != word)
        return fRounding = 0, false;
    // Rounding to whole pixels changes the width by less than a pixel: the width is taken as set.
    if (word == "truncate" || word == "round" || word == "ceiling" || word == "floor" || word == "exch")
        return true;
    if (word == "idtransform" && fRounding == 1)
        return fRounding = 2, true;
    if (word == "pop" && fRounding == 2)
        return fRounding = 3, true;
    if (word == "setlinewidth" && fRounding >= 2) {
        fG.lineWidth = std::fabs(fRounded[fRounding == 3 ? 0 : 1]);
        fRounding = 0;
        return true;
    }
    fRounding = 0;
    return false;
}

// The short operators of Illustrator (and of the page content of writers that borrow them),
// read by the letters a token ends with.
bool Reader::Native(const std::string& token, const std::string& lower)
{
    // Shapes fill even-odd whichever rule the file asks for.
    if (lower == "b" || lower == "f" || lower == "p" || lower == "s" || lower == "f*" || lower == "b*") {
        fNonZero = token == "f" || token == "F";
        Paint(token[0]);
        fNonZero = false;
        return true;
    }
    if (lower == "n") {
        if (token == "N")
            fB.EndPath();
        ClearPath();
        return true;
    }
    if (token == "h") {
        CloseSubpath();
        return true;
    }
    if (token == "q" || token == "Q") {
        if (token == "q")
            Save();
        else
            Restore();
        return true;
    }
    if (token == "*u") {
        if (fDepth++ == 0) {
            fGroupCurves.clear();
            fGroupNonZero = true;
        }
        return true;
    }
    if (token == "*U") {
        fDepth--;
        if (fDepth <= 0) {
            fDepth = 0;
            EndGroup();
            if (fGroupShape && !fGroupAdded)
                delete fGroupShape;
            fGroupShape = nullptr;
            fGroupAdded = false;
        }
        return true;
    }
    if (EndsWith(lower, "ln"))
        return true;
    if (EndsWith(lower, " sc") || EndsWith(lower, " scn") || lower == "sc" || lower == "scn") {
        SpaceColour(token, token.back() == 'C' || token.back() == 'N');
        return true;
    }
    if (EndsWith(lower, " cs") || lower == "cs") {
        ColourSpace(token, token.back() == 'S');
        return true;
    }
    if (EndsWith(lower, " cmyk")) {
        float v[4] = {};
        const int32_t got = std::sscanf(token.c_str(), "%f %f %f %f", &v[0], &v[1], &v[2], &v[3]);
        if (got >= 4)
            SetColour(false, Process(v[0], v[1], v[2], v[3]));
        else if (got >= 3)
            SetColour(false, RGB { v[0], v[1], v[2] });
        return true;
    }
    return Operator(token, lower);
}

} // namespace

void (*gEPSAlert)(const char* line1, const char* line2, const char* line3) = DefaultAlert;

namespace {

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
        while (NextToken(in, token)) {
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
            if (mesh->GetNumPoints() > kMaxPoints) {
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
        reading.leftOut = reader.LeftOut();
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
        const bool empty = !reading.gotPoints && !reading.leftOut.Any();
        // A file's text operators may stand unused in its prolog (dvips writes them into every
        // file): the outlines are said only of characters its drawing shows.
        const bool shown = text && !empty
            && (!gEPSShowsText || gEPSShowsText(folder + "/drawing.eps", folder + "/text.txt", kFlattenSeconds));
        reading.leftOut.SetHow(empty ? EPSHow::kGhostscriptEmpty
                : shown ? EPSHow::kFlattenedText
                        : EPSHow::kFlattened);
    } else {
        if (result == EPSFlattening::kDone)
            result = EPSFlattening::kFailed;
        stream->Rewind();
        reading = ReadStream(builder, stream, docHeight, progress, cutShort);
        reading.leftOut.SetHow(unwritten.empty() ? Why(result) : EPSHow::kNotHandedOver);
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
        && (survey.leftOut.NeedsInterpreter(survey.unpainted) || !survey.gotPoints) && gEPSFlatten;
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
        = ReadFlattened(stream, builder, docHeight, progress, survey.leftOut.HasText() || !survey.gotPoints, cutShort);
    // Ghostscript's pictures are the file's gradients and transparent areas when the file itself
    // holds no other picture.
    reading.leftOut.TakePictureAreas(survey.leftOut);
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
        if (gEPSAlert)
            gEPSAlert(EPSNameTheFile(Localize("/File/ImportIllustrator/TooBig1=There are too many curves and points in this file."), name).c_str(),
                Localize("/File/ImportIllustrator/TooBig2=Only part of the file has been imported."),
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
    reading.leftOut.Tell(reading.gotPoints, reading.gotShapes, reading.unpainted, name);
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
