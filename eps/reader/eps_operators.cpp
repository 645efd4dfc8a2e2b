// The operators the reader obeys, by the short names of Illustrator and of page content, by
// PostScript's own names and by the names a file gives them: each builds the path, paints it or
// sets the colour, the width, the joins or the transform it is drawn with.

#include "eps_reader.h"

#include <cstdio>

namespace {

// The operands read from the token's start, up to six; an operator short of them is ignored.
int32_t ScanOperands(const std::string& t, float* v)
{
    const int32_t got = std::sscanf(t.c_str(), "%f %f %f %f %f %f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    return got < 0 ? 0 : got;
}

} // namespace

namespace eps_reading {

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
        fNonZero = FillsNonZero(EPSOperatorWord(t));
        Paint('f');
        fNonZero = false;
        return true;
    }
    case EPSName::Stroke:
        // A wide line cut by the clip is filled by the nonzero rule: the next paint sets its own.
        Paint('S');
        fNonZero = false;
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
        if (!JoinState(t, word))
            FillRuleFlag(t, word);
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
        const bool evenOdd = word == "eoclip" || word == "W*";
        if (!whole && !ClipToRectangle(rectangle ? v : nullptr) && !ClipToConvex(rectangle ? v : nullptr)
            && (rectangle || (!ClipToRows() && !ClipHoldsTheClip(evenOdd) && !ClipToRegion(evenOdd))))
            fG.unfollowedClip = word;
        DropPath();
        return true;
    }
    case EPSName::Image:
        fLeftOut.Note(meaning, word);
        // Its data follows it when its source is the filter on the file made for it.
        if (fAscii85Ahead && word != "Do") {
            fAscii85Ahead = false;
            fInFileData = true;
            fFileDataBytes = 0;
        }
        return true;
    case EPSName::Text:
    case EPSName::Unread:
        fLeftOut.Note(meaning, word);
        return true;
    default:
        return false;
    }
}

bool Reader::FillsNonZero(const std::string& word) const
{
    return !fEvenOddPaths && (word == "fill" || word == "f" || word == "F");
}

void Reader::FillRuleFlag(const std::string& t, const std::string& word)
{
    float v[1] = {};
    if (fIllustrator && word == "D" && EPSOperands(t, v, 1))
        fEvenOddPaths = v[0] != 0;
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
    if (lower == "b" || lower == "f" || lower == "p" || lower == "s" || lower == "f*" || lower == "b*") {
        fNonZero = FillsNonZero(token);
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
    if (NativeGroup(token))
        return true;
    if (EndsWith(lower, "ln"))
        return true;
    if (NativeColour(token, lower))
        return true;
    return Operator(token, lower);
}

bool Reader::NativeGroup(const std::string& token)
{
    if (token == "*u") {
        if (fDepth++ == 0) {
            fGroupCurves.clear();
            fGroupNonZero = true;
        }
        return true;
    }
    if (token != "*U")
        return false;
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

bool Reader::NativeColour(const std::string& token, const std::string& lower)
{
    if (EndsWith(lower, " sc") || EndsWith(lower, " scn") || lower == "sc" || lower == "scn") {
        SpaceColour(token, token.back() == 'C' || token.back() == 'N');
        return true;
    }
    if (EndsWith(lower, " cs") || lower == "cs") {
        ColourSpace(token, token.back() == 'S');
        return true;
    }
    if (!EndsWith(lower, " cmyk"))
        return false;
    float v[4] = {};
    const int32_t got = std::sscanf(token.c_str(), "%f %f %f %f", &v[0], &v[1], &v[2], &v[3]);
    if (got >= 4)
        SetColour(false, Process(v[0], v[1], v[2], v[3]));
    else if (got >= 3)
        SetColour(false, RGB { v[0], v[1], v[2] });
    return true;
}

} // namespace eps_reading
