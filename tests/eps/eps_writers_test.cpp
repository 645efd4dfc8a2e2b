// EPS files as the programs that write them write them (Ghostscript, cairo, gnuplot in two terminals,
// ImageMagick, matplotlib, pdftops, fig2dev, graphviz, groff, plotutils) and as people write them by hand with PostScript's
// long operator names, arcs, procedures and arithmetic, or with Illustrator's own procedure set, imported as a vector
// layer, drawn by render_frames and set beside Ghostscript's drawing of the same file: the shapes
// where Ghostscript puts them, the right way up, filled and stroked in its colours, and whatever
// the import left out said in its alert.
#include "eps_writers_fixture.h"

namespace {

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
        // Process colours as Ghostscript's colour management shows them (1 1 0 0 is a dull
        // blue there, not the pure one of the plain conversion), and spot colours, which have
        // no RGB of their own: a Separation space painting most of the box (not all: both
        // drawings are trimmed by their corner's colour) and one of Illustrator's custom
        // colours (x, through findcmykcustomcolor and setcustomcolor).
        { "process and spot colours",
            std::string(kHeader)
                + "/x { 6 1 roll findcmykcustomcolor exch setcustomcolor } def\n"
                  "[/Separation /Brand /DeviceCMYK { dup 0.45 mul exch 0 3 1 roll 0 }] setcolorspace 1 setcolor\n"
                  "4 4 192 150 rectfill\n1 1 0 0 setcmykcolor\n"
                  "10 10 moveto 190 10 lineto 150 70 lineto 50 70 lineto fill\n0 0.79 0.91 0 (Red) 1 x\n"
                  "140 140 moveto 190 140 lineto 190 190 lineto 140 190 lineto fill\nshowpage\n",
            "", {}, { "Ghostscript flattened" }, 0.15, 0.8 },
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
        // What PostScript computes rather than names: arcs, rectangles painted at once, a
        // procedure of several operators, a colour in a colour space, arithmetic.
        { "arc arcn",
            std::string(kHeader)
                + "1 0 0 setrgbcolor\n100 40 moveto 100 40 60 180 0 arcn closepath fill\n"
                  "0 0 0.8 setrgbcolor\n165 165 25 0 360 arc fill\n"
                  "0 0.6 0 setrgbcolor 6 setlinewidth\n20 100 moveto 100 100 lineto stroke\nshowpage\n",
            "", layout, { "Ghostscript flattened" }, 0.15, 0.8 },
        { "rectfill rectstroke",
            std::string(kHeader)
                + "1 0 0 setrgbcolor\n10 10 180 60 rectfill\n0 0 0.8 setrgbcolor\n140 140 50 50 rectfill\n"
                  "0 0.6 0 setrgbcolor 6 setlinewidth\n20 100 80 20 rectstroke\nshowpage\n",
            "", layout, { "Ghostscript flattened" }, 0.15, 0.8 },
        { "procedure of several operators",
            std::string(kHeader)
                + "/quad { moveto lineto lineto lineto closepath } bind def\n"
                  "1 0 0 setrgbcolor\n50 70 150 70 190 10 10 10 quad fill\n"
                  "0 0 0.8 setrgbcolor\n140 190 190 190 190 140 140 140 quad fill\n"
                  "0 0.6 0 setrgbcolor 6 setlinewidth\n20 100 moveto 100 100 lineto stroke\nshowpage\n",
            "", layout, { "Ghostscript flattened" }, 0.15, 0.8 },
        { "setcolor and arithmetic",
            std::string(kHeader)
                + "/DeviceRGB setcolorspace 1 0 0 setcolor\n10 10 moveto 190 10 lineto 150 70 lineto 50 70 lineto fill\n"
                  "0 0 1.6 2 div setrgbcolor\n140 140 moveto 50 0 rlineto 0 50 rlineto -50 0 rlineto closepath fill\n"
                  "0 0.6 0 setrgbcolor 3 2 mul setlinewidth\n20 100 moveto 100 100 lineto stroke\nshowpage\n",
            "", layout, { "Ghostscript flattened" }, 0.15, 0.8 },
        // A filled shape with an edge as most writers draw one: the path outlives the grestore.
        // (Square corners: the imported layer joins lines round, and a mitred spike would move
        // the box.)
        { "fill then stroke",
            std::string(kHeader)
                + "10 10 moveto 190 10 lineto 190 70 lineto 10 70 lineto closepath\n"
                  "gsave 1 0 0 setrgbcolor fill grestore 0 0 0.8 setrgbcolor 8 setlinewidth stroke\n"
                  "140 140 moveto 190 140 lineto 190 190 lineto 140 190 lineto closepath\n"
                  "gsave 0 0 0.8 setrgbcolor fill grestore\nnewpath\nshowpage\n",
            "", { { 0.30f, 0.80f, kRed }, { 0.50f, 0.98f, kBlue }, { 0.85f, 0.12f, kBlue }, { 0.10f, 0.10f, kWhite } },
            {}, 0.15, 0.8 },
        // What drawings do besides plain paths: dashes, transforms inside the drawing, saves
        // within saves, holes by either fill rule, and a picture beside the shapes.
        { "setdash",
            std::string(kHeader)
                + "1 0 0 setrgbcolor\n10 10 moveto 190 10 lineto 150 70 lineto 50 70 lineto fill\n"
                  "0 0 0.8 setrgbcolor\n140 140 50 50 rectfill\n"
                  "0 0.6 0 setrgbcolor 6 setlinewidth [12 6] 0 setdash\n20 100 moveto 100 100 lineto stroke\nshowpage\n",
            "", layout, { "Ghostscript flattened" }, 0.15, 0.8, { "dashed" } },
        { "scale and rotate in the drawing",
            std::string(kHeader)
                + "gsave 100 40 translate 1.5 1 scale 1 0 0 setrgbcolor\n-60 -30 moveto 60 -30 lineto 40 30 lineto "
                  "-40 30 lineto fill grestore\ngsave 165 165 translate 45 rotate 0 0 0.8 setrgbcolor\n"
                  "-17 -17 34 34 rectfill grestore\nshowpage\n",
            "", { { 0.30f, 0.85f, kRed }, { 0.85f, 0.12f, kBlue }, { 0.10f, 0.10f, kWhite } }, { "Ghostscript flattened" },
            0.15, 0.8 },
        { "nested gsave",
            std::string(kHeader)
                + "1 0 0 setrgbcolor gsave 0 0 0.8 setrgbcolor gsave 0 0.6 0 setrgbcolor 6 setlinewidth\n"
                  "20 100 moveto 100 100 lineto stroke grestore\n"
                  "140 140 moveto 190 140 lineto 190 190 lineto 140 190 lineto fill grestore\n"
                  "10 10 moveto 190 10 lineto 150 70 lineto 50 70 lineto fill\nshowpage\n",
            "", layout, {}, 0.15, 0.8 },
        // (The red shape's inner square turns the way the outer one does: no hole by the
        // nonzero rule of fill, though its own square does turn the other way and is one.)
        { "holes by eofill and fill",
            std::string(kHeader)
                + "1 0 0 setrgbcolor\n10 10 moveto 190 10 lineto 190 90 lineto 10 90 lineto closepath\n"
                  "40 30 moveto 40 70 lineto 160 70 lineto 160 30 lineto closepath fill\n"
                  "1 0 0 setrgbcolor\n80 40 moveto 120 40 lineto 120 60 lineto 80 60 lineto closepath\n"
                  "90 45 moveto 110 45 lineto 110 55 lineto 90 55 lineto closepath fill\n"
                  "0 0 0.8 setrgbcolor\n10 110 moveto 190 110 lineto 190 190 lineto 10 190 lineto closepath\n"
                  "40 130 moveto 160 130 lineto 160 170 lineto 40 170 lineto closepath eofill\nshowpage\n",
            "", { { 0.35f, 0.75f, kWhite }, { 0.50f, 0.78f, kRed }, { 0.50f, 0.25f, kWhite }, { 0.05f, 0.75f, kRed },
                { 0.05f, 0.25f, kBlue } },
            {}, 0.15, 0.8 },
        // The picture cannot come in and the alert says so; it is a tenth of the drawing, which
        // the whole drawing's difference shows, and the shapes are judged by the samples.
        { "a picture beside the shapes",
            std::string(kHeader)
                + "1 0 0 setrgbcolor\n10 10 moveto 190 10 lineto 150 70 lineto 50 70 lineto fill\n"
                  "0 0 0.8 setrgbcolor\n140 140 50 50 rectfill\n"
                  "gsave 20 120 translate 60 60 scale 2 2 8 [2 0 0 -2 0 2] {<ffff00ffff00ffff00ffff00>} false 3 "
                  "colorimage grestore\nshowpage\n",
            "", { { 0.30f, 0.85f, kRed }, { 0.85f, 0.12f, kBlue } }, { "images" }, 0.3, 0 },
        // Illustrator's own procedure set: its F fills through a clip of its own and its f
        // closes the path and calls F; the drawing uses the short operators they implement.
        { "Illustrator prolog",
            "%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: Adobe Illustrator(TM) 5.5\n%%BoundingBox: 0 0 200 200\n"
            "%%DocumentProcessColors: Cyan Magenta Yellow Black\n%%EndComments\n%%BeginProlog\n"
            "/_doClip 0 def\n"
            "/F { gsave fill grestore _doClip 1 eq { clip /_doClip 0 def } if newpath } def\n"
            "/f { closepath F } def\n/S { gsave stroke grestore _doClip 1 eq { clip /_doClip 0 def } if newpath } def\n"
            "/s { closepath S } def\n/m { moveto } def\n/l { lineto } def\n/L { lineto } def\n/c { curveto } def\n"
            "/k { setcmykcolor } def\n/K { setcmykcolor } def\n/w { setlinewidth } def\n/u { } def\n/U { } def\n"
            "%%EndProlog\n%%BeginSetup\n%%EndSetup\n"
            "u\n0 1 1 0 k\n10 10 m\n190 10 L\n150 70 L\n50 70 L\nf\n"
            "0 0 0 1 k\n140 140 m\n190 140 L\n190 190 L\n140 190 L\nf\nU\n"
            "0 0 0 0.5 K\n6 w\n20 100 m\n100 100 L\nS\nshowpage\n%%Trailer\n",
            "", { { 0.30f, 0.85f, kRed }, { 0.10f, 0.10f, kWhite } }, {}, 0.15, 0.8 },
    };
}

// Drawings that reach past the page Ghostscript draws on when nothing sets its size: left of or
// below the origin, or beyond a letter page. Each draws three squares by a procedure, so that
// Ghostscript flattens it: red at the bottom left, blue at the top right, green at the bottom right.
std::vector<Case> OffThePage()
{
    const std::vector<Sample> squares = { { 0.25f, 0.75f, kRed }, { 0.75f, 0.25f, kBlue },
        { 0.75f, 0.75f, kGreen }, { 0.25f, 0.25f, kWhite } };
    const std::string square = "/square { newpath moveto 0 s rlineto s 0 rlineto 0 s neg rlineto closepath fill } def\n";
    return {
        { "squares around the origin",
            "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: -100 -100 100 100\n%%EndComments\n/s 80 def\n" + square
                + "1 0 0 setrgbcolor -90 -90 square\n0 0 0.8 setrgbcolor 10 10 square\n"
                  "0 0.6 0 setrgbcolor 10 -90 square\nshowpage\n",
            "", squares, { "Ghostscript flattened" }, 0.15, 0.8 },
        { "squares past a letter page",
            "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 1500 1500\n%%EndComments\n/s 600 def\n" + square
                + "1 0 0 setrgbcolor 50 50 square\n0 0 0.8 setrgbcolor 850 850 square\n"
                  "0 0.6 0 setrgbcolor 850 50 square\nshowpage\n",
            "", squares, { "Ghostscript flattened" }, 0.15, 0.8 },
        // Points past a float's reach and steps that add up past it, as damaged files hold them:
        // Ghostscript draws the lines towards them as far as the box, which they cross.
        { "points far past any page",
            std::string(kHeader)
                + "1 0 0 setrgbcolor 20 20 moveto 180 20 lineto 1e38 1e38 lineto closepath fill\n"
                  "0 0 0.8 setrgbcolor 16 setlinewidth 1 setlinecap 20 60 moveto 1e38 -1e37 lineto stroke\n"
                  "0 0.6 0 setrgbcolor 20 120 moveto 1e30 0 rlineto 1e30 0 rlineto 0 1e30 rlineto\n"
                  "closepath fill\nshowpage\n",
            "", {}, {}, 0.15, 0.8 },
    };
}

// Line widths as writers set them. TeX's tools round a width to the device's pixels by
// dtransform and idtransform, in two orders; a hairline in their place loses the strokes' colour.
std::vector<Case> RoundedWidths()
{
    // Closed outlines: their joins are round in both drawings, where the ends of open lines
    // would be capped round by Ghostscript alone.
    const char* header = "%!PS\n%%BoundingBox: -10 -10 260 110\n%%BeginProlog\n%%EndProlog\n%%Page: 1 1\n";
    const std::string shapes = "newpath 0 0 moveto\n100 0 lineto\n100 100 lineto\n0 100 lineto\n closepath stroke\n";
    const std::string triangle = "newpath 150 0 moveto\n250 0 lineto\n200 100 lineto\n closepath stroke\nshowpage\n";
    const std::vector<Sample> samples = { { 0.037f, 0.5f, kRed }, { 0.78f, 0.917f, kBlue }, { 0.22f, 0.5f, kWhite } };
    return {
        { "width rounded with its height",
            std::string(header)
                + " 0.9 0.1 0.1 setrgbcolor 0 20 dtransform truncate idtransform setlinewidth pop\n"
                  " [] 0 setdash 1 setlinecap 1 setlinejoin 10 setmiterlimit\n"
                + shapes + " 0 0 0.8 setrgbcolor 0 12 dtransform truncate idtransform setlinewidth pop\n" + triangle,
            "", samples, {}, 0.15, 0.8 },
        { "width rounded with its breadth",
            std::string(header)
                + " 0.9 0.1 0.1 setrgbcolor 20 0 dtransform exch truncate exch idtransform pop setlinewidth\n"
                  " 1 setlinejoin\n"
                + shapes + " 0 0 0.8 setrgbcolor 12 0 dtransform exch truncate exch idtransform pop setlinewidth\n"
                + triangle,
            "", samples, {}, 0.15, 0.8 },
    };
}

// Clips to a rectangle, as plots clip to their frame and patterns to their box: diagonal
// hatching inside a red frame, which the clip keeps inside it, and a blue square half outside
// the clip. Masks of the fill colour: solid ones (rules) come in as rectangles, one with holes
// is said.
std::vector<Case> ClipsAndMasks()
{
    const std::string hatching = "0 0.6 0 setrgbcolor 3 setlinewidth\n"
                                 "-200 1 200 { newpath dup 20 moveto 160 add 180 lineto stroke } for\n";
    const std::string rest = "grestore\n0.9 0.1 0.1 setrgbcolor 4 setlinewidth 20 20 160 160 rectstroke\nshowpage\n";
    const std::vector<Sample> inside = { { 0.5f, 0.02f, kRed }, { 0.02f, 0.5f, kRed } };
    return {
        { "hatching clipped by rectclip",
            std::string(kHeader) + "gsave 20 20 160 160 rectclip\n0 0 0.8 setrgbcolor 120 120 100 100 rectfill\n"
                + hatching + rest,
            "", inside, { "Ghostscript flattened" }, 0.15, 0.8 },
        { "hatching clipped by a path",
            std::string(kHeader) + "gsave newpath 20 20 moveto 180 20 lineto 180 180 lineto 20 180 lineto closepath clip "
                + "newpath\n0 0 0.8 setrgbcolor 120 120 moveto 220 120 lineto 220 220 lineto 120 220 lineto fill\n"
                + hatching + rest,
            "", inside, { "Ghostscript flattened" }, 0.15, 0.8 },
        // Rules as dvips draws them: a one-sample mask scaled to the rule.
        { "rules drawn as masks",
            std::string(kHeader)
                + "/rule { gsave translate scale 1 1 false [1 0 0 1 0 0] {<00>} imagemask grestore } def\n"
                  "0 0 0.8 setrgbcolor 180 8 10 10 rule 8 180 10 10 rule\n1 0 0 setrgbcolor 100 60 90 130 rule\n"
                  "showpage\n",
            "", { { 0.5f, 0.97f, kBlue }, { 0.03f, 0.5f, kBlue }, { 0.8f, 0.2f, kRed }, { 0.5f, 0.5f, kWhite } },
            { "Ghostscript flattened" }, 0.15, 0.8 },
        { "a mask with holes",
            std::string(kHeader)
                + "0 0 0.8 setrgbcolor 6 setlinewidth 10 10 180 180 rectstroke\n"
                  "gsave 60 60 translate 80 80 scale 0 0 0 setrgbcolor 8 8 false [8 0 0 8 0 0] "
                  "{<55aa55aa55aa55aa>} imagemask grestore\nshowpage\n",
            "", { { 0.5f, 0.99f, kBlue } }, { "bitmap masks" }, 0.4, 0 },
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

// matplotlib's drawings, by kind: a figure of 3 by 2 inches without axes.
const char* kMatplotlibScript = R"(import sys
import matplotlib
matplotlib.use('ps')
import matplotlib.pyplot as plt
from matplotlib.patches import Polygon, PathPatch
from matplotlib.path import Path
kind = sys.argv[2]
fig, ax = plt.subplots(figsize=(3, 2))
ax.set_axis_off()
if kind == 'lines':
    ax.plot([0, 1, 2, 3], [0, 2, 1, 3], color='#dd0000', lw=4)
    ax.plot([0, 3], [3, 0], color='#0000cc', lw=4)
elif kind == 'polygon':
    ax.add_patch(Polygon([[0.1, 0.1], [0.9, 0.2], [0.5, 0.9]], facecolor='#e61919', edgecolor='#0000cc', lw=4))
elif kind == 'bezier':
    p = Path([(0.1, 0.1), (0.3, 0.9), (0.7, -0.5), (0.9, 0.8)], [Path.MOVETO, Path.CURVE4, Path.CURVE4, Path.CURVE4])
    ax.add_patch(PathPatch(p, facecolor='none', edgecolor='#009900', lw=5))
elif kind == 'scatter':
    ax.scatter([1, 2, 3, 4], [1, 3, 2, 4], s=300, c='#0000cc', marker='o')
    ax.scatter([1, 2, 3, 4], [4, 2, 3, 1], s=300, c='#e61919', marker='s')
elif kind == 'bar':
    ax.bar([1, 2, 3], [3, 1, 2], color=['#e61919', '#009900', '#0000cc'])
fig.savefig(sys.argv[1], format='eps')
)";

// The same three shapes for pdftops to write from a PDF, painted with rectfill and arc.
const char* kPageSource = "%!PS\n<< /PageSize [200 160] >> setpagedevice\n0.9 0.1 0.1 setrgbcolor 10 100 80 50 rectfill\n"
                          "0 0.6 0 setrgbcolor 6 setlinewidth 120 140 moveto 190 140 lineto 155 70 lineto closepath "
                          "stroke\n0 0 0.8 setrgbcolor 80 40 moveto 50 40 30 0 360 arc fill\nshowpage\n";

// A red box and a blue-edged triangle filled green, in the drawing format of fig2dev (the
// triangle's corners joined round).
const char* kFigSource = "#FIG 3.2\nLandscape\nCenter\nInches\nLetter\n100.00\nSingle\n-2\n1200 2\n"
                         "2 2 0 1 0 4 50 -1 20 0.000 0 0 -1 0 0 5\n\t 1200 1200 3000 1200 3000 2400 1200 2400 1200 1200\n"
                         "2 3 0 8 1 2 50 -1 20 0.000 1 1 -1 0 0 4\n\t 3600 1200 4800 1200 4200 2400 3600 1200\n";

// A red box, a green triangle's outline and a blue circle's, as the drawing programs get them.
// (The triangle's corners are round; a row below mitres them.)
const char* kDrawingSVG = R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="120" viewBox="0 0 200 120">
<rect x="10" y="10" width="80" height="50" fill="#e61919"/>
<path d="M120 20 L190 20 L155 90 Z" fill="none" stroke="#009900" stroke-width="6" stroke-linejoin="round"/>
<circle cx="50" cy="90" r="25" fill="none" stroke="#0000cc" stroke-width="5"/>
</svg>
)";

// A MetaPost figure: a thick red triangle, a blue circle, a green square.
const char* kMetaPostSource = "outputtemplate := \"%j.eps\";\nbeginfig(1);\npickup pencircle scaled 12;\n"
                              "draw (0,0)--(100,0)--(100,60)--cycle withcolor (0.9,0.1,0.1);\npickup pencircle scaled 5;\n"
                              "draw fullcircle scaled 50 shifted (150,30) withcolor (0,0,0.8);\n"
                              "fill unitsquare scaled 40 shifted (200,0) withcolor (0,0.6,0);\nendfig;\nend\n";

// A plot with its labels and title left of and below the origin.
const char* kJgraphSource = "newgraph\nxaxis min 0 max 10 label fontsize 16 : Time\n"
                            "yaxis min 0 max 10 label fontsize 16 : Distance\ntitle fontsize 18 : Distance by time\n"
                            "newcurve marktype none linetype solid linethickness 4 color 1 0 0 pts 0 0 5 8 10 10\n";

// Boxes filled with gnuplot's hatching, each clipped to its box.
const char* kGnuplotPatterns = "set terminal postscript eps monochrome size 3,2\nset output ARG1\nunset key\n"
                               "set style fill pattern 2 border\nset boxwidth 0.6\nplot [0:4][0:4] '-' with boxes\n"
                               "1 3\n2 1\n3 2\ne\n";

// A frame and a filled box drawn by TeX's rules, which dvips paints as masks.
const char* kTeXRules = "\\nopagenumbers\\hrule width 2in height 4pt\\vskip 1in"
                        "\\hbox{\\vrule width 4pt height 1in\\hskip 1in\\vrule width 1in height 1in}\\bye\n";

// Lines as Inkscape joins them unless told otherwise: mitred.
const char* kMitredSVG = R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="120" viewBox="0 0 200 120">
<rect x="10" y="10" width="70" height="45" fill="#e61919" stroke="#0000cc" stroke-width="6"/>
<path d="M150 8 L162 44 L198 44 L168 66 L180 102 L150 80 L120 102 L132 66 L102 44 L138 44 Z" fill="none"
 stroke="#009900" stroke-width="4"/>
<polyline points="10,110 35,75 60,110 85,75" fill="none" stroke="#0000cc" stroke-width="5"/>
</svg>
)";

// Writers that Debian packages with a tool of their own; the large drawing programs among them
// (Inkscape, LibreOffice Draw) may be left uninstalled, and are then passed over with a word.
std::vector<Case> MoreWriters(void (*missing)(const char*))
{
    std::vector<Case> cases;
    const std::string svg = std::string("cat > drawing.svg <<'END'\n") + kDrawingSVG + "END\n";
    if (Have("inkscape")) {
        const std::string inkscape = "HOME=\"$PWD/home\" inkscape drawing.svg --export-type=eps --export-filename=\"$EPS\" "
                                     "2>/dev/null";
        cases.push_back({ "Inkscape", "", svg + inkscape, {}, {}, 0.15, 0.8 });
        // The triangle's corners mitred, their tips past the layer's round corners drawn as areas.
        cases.push_back({ "Inkscape with mitred corners", "",
            svg + "sed -i 's/stroke-linejoin=\"round\"/stroke-linejoin=\"miter\"/' drawing.svg && "
                + inkscape,
            {}, {}, 0.15, 0.8 });
        // Inkscape's own joins (mitres, to its limit of 4): a framed box, a star's sharp points
        // and a zigzag's open corners.
        cases.push_back({ "Inkscape star and zigzag", "",
            std::string("cat > drawing.svg <<'END'\n") + kMitredSVG + "END\n" + inkscape, {}, {}, 0.15,
            0.8 });
    } else {
        missing("inkscape");
    }
    if (Have("soffice"))
        cases.push_back({ "LibreOffice Draw", "",
            svg + "HOME=\"$PWD/home\" soffice --headless --convert-to eps drawing.svg >/dev/null 2>&1 && "
                  "mv drawing.eps \"$EPS\"",
            // LibreOffice's box is its shapes' paths, a little short of them: the box cuts the
            // outer half of the circle's line along its lower edge.
            {}, { "Ghostscript flattened" }, 0.15, 0.8 });
    else
        missing("libreoffice-draw-nogui");
    if (Have("mpost"))
        cases.push_back({ "MetaPost", "",
            std::string("cat > figure.mp <<'END'\n") + kMetaPostSource
                + "END\nmpost -interaction=batchmode figure.mp >/dev/null && mv figure.eps \"$EPS\"",
            {}, {}, 0.15, 0.8 });
    else
        missing("texlive-metapost");
    if (Have("jgraph"))
        cases.push_back({ "jgraph", "", std::string("cat > plot.jgr <<'END'\n") + kJgraphSource + "END\njgraph plot.jgr > \"$EPS\"",
            {}, { "Ghostscript flattened" }, 0.15, 0.8 });
    else
        missing("jgraph");
    if (Have("gnuplot"))
        cases.push_back({ "gnuplot monochrome patterns", "",
            std::string("cat > patterns.gp <<'END'\n") + kGnuplotPatterns + "END\ngnuplot -c patterns.gp \"$EPS\"", {},
            { "Ghostscript flattened" }, 0.15, 0.8 });
    if (Have("tex") && Have("dvips"))
        cases.push_back({ "dvips rules", "",
            std::string("cat > rules.tex <<'END'\n") + kTeXRules
                + "END\ntex -interaction=batchmode rules.tex >/dev/null && dvips -q -E rules.dvi -o \"$EPS\"",
            // Its prolog defines text procedures the drawing never calls.
            {}, { "Ghostscript flattened" }, 0.15, 0.8, { "text" } });
    else
        missing("texlive-base (tex, dvips)");
    // Ghostscript's own way to an EPS file: its fonts come along, and their characters are shown.
    if (Have("groff") && Have("ps2epsi"))
        cases.push_back({ "groff through ps2epsi", "",
            "printf '.ps 20\\nHello, world\\n' > text.tr && groff -Tps text.tr > text.ps && ps2epsi text.ps \"$EPS\"",
            {}, { "Ghostscript flattened", "(text as outlines)" }, 0.15, 0.8 });
    else
        missing("groff or ghostscript (ps2epsi)");
    // A pic diagram: a box with a word in it, an arrow to a circle.
    if (Have("pic2plot"))
        cases.push_back({ "plotutils pic2plot", "",
            "printf '.PS\\nbox \"A\" wid 1 ht 0.5\\narrow right 1\\ncircle \"B\" rad 0.4\\n.PE\\n' > d.pic && "
            "pic2plot -T ps d.pic > \"$EPS\"",
            {}, { "Ghostscript flattened" }, 0.15, 0.8 });
    else
        missing("plotutils (pic2plot)");
    return cases;
}

// The programs people draw charts, figures, graphs and text with. A writer whose tool is not
// installed is passed over with a word.
std::vector<Case> CommonWriters()
{
    std::vector<Case> cases;
    auto missing = [](const char* what) {
        std::printf("skipped: %s is not installed (tools/install-deps.sh test brings it)\n", what);
    };
    if (RunCommand("/usr/bin/python3 -c 'import matplotlib'").status == 0) {
        const std::string write = std::string("cat > mpl_write.py <<'END'\n") + kMatplotlibScript + "END\n"
            + "MPLCONFIGDIR=\"$PWD/mpl\" /usr/bin/python3 mpl_write.py \"$EPS\" ";
        const std::pair<const char*, const char*> kinds[] = { { "lines", "matplotlib lines" },
            { "polygon", "matplotlib polygon with edge" }, { "bezier", "matplotlib bezier" },
            { "scatter", "matplotlib scatter" }, { "bar", "matplotlib bar chart" } };
        for (const auto& [kind, name] : kinds)
            cases.push_back({ name, "", write + kind, {}, { "Ghostscript flattened" }, 0.15, 0.8 });
    } else {
        missing("python3-matplotlib");
    }
    if (Have("pdftops")) {
        cases.push_back({ "pdftops", "",
            std::string("cat > page.ps <<'END'\n") + kPageSource
                + "END\ngs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sOutputFile=page.pdf page.ps && "
                  "pdftops -eps page.pdf \"$EPS\"",
            kThreeShapes, { "Ghostscript flattened" }, 0.15, 0.8 });
    } else {
        missing("poppler-utils (pdftops)");
    }
    if (Have("fig2dev"))
        cases.push_back({ "fig2dev", "",
            std::string("cat > drawing.fig <<'END'\n") + kFigSource + "END\nfig2dev -L eps drawing.fig \"$EPS\"", {},
            { "Ghostscript flattened" }, 0.15, 0.8 });
    else
        missing("fig2dev");
    if (Have("graph"))
        cases.push_back({ "plotutils graph", "",
            "printf '0 0\\n1 2\\n2 1\\n3 3\\n' | graph -T ps -C -m 1 -W 0.02 -x 0 3 -y 0 3 > \"$EPS\"", {},
            { "Ghostscript flattened" }, 0.15, 0.8 });
    else
        missing("plotutils");
    if (Have("gnuplot"))
        cases.push_back({ "gnuplot epscairo", "",
            "printf \"set terminal epscairo size 3,2\\nset output ARG1\\nunset key\\nunset border\\nunset tics\\n"
            "plot [0:10] x with filledcurves y1=0 lc rgb '#dd0000', 10-x with lines lw 4 lc rgb '#0000cc'\\n\" "
            "> cairo.gp && gnuplot -c cairo.gp \"$EPS\"",
            {}, {}, 0.15, 0.8 });
    if (Have("dot"))
        cases.push_back({ "graphviz", "",
            "echo 'digraph { a [style=filled fillcolor=red]; a -> b [color=blue penwidth=3]; }' | dot -Teps > \"$EPS\"",
            {}, { "Ghostscript flattened" }, 0.15, 0.8 });
    else
        missing("graphviz");
    // Text alone. groff sets the first line at the page's top edge: with its spacing left at
    // 12 points, 20-point capitals stand above the page, which ps2eps's box and Ghostscript's
    // drawing at it cut off while the import keeps them whole.
    if (Have("groff") && Have("ps2eps"))
        cases.push_back({ "groff through ps2eps", "",
            "printf '.vs 24\\n.ps 20\\nHello, world\\n' > text.tr && groff -Tps text.tr > text.ps && ps2eps -q -f text.ps && "
            "mv text.eps \"$EPS\"",
            {}, { "Ghostscript flattened", "(text as outlines)" }, 0.15, 0.8 });
    else
        missing("groff or ps2eps");
    for (const Case& c : MoreWriters(missing))
        cases.push_back(c);
    return cases;
}

std::vector<Case> Writers()
{
    std::vector<Case> cases;
    if (RunCommand("/usr/bin/python3 -c 'import cairo'").status == 0) {
        const std::string write = std::string("cat > cairo_write.py <<'END'\n") + kCairoScript + "END\n"
            + "/usr/bin/python3 cairo_write.py \"$EPS\"";
        // cairo mitres the triangle's corners: their tips come in as areas.
        cases.push_back({ "cairo", "", write, kThreeShapes, {} });
        cases.push_back({ "cairo with text and a picture", "", write + " more", kThreeShapes,
            { "left out", "images", "text" }, 0.15, 0, { "mitred" } });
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
            { "Ghostscript flattened" } });
    } else {
        ADD_FAILURE() << "gnuplot is not installed (tools/install-deps.sh test brings it)";
    }
    for (const Case& c : CommonWriters())
        cases.push_back(c);
    return cases;
}

// The little-endian bytes of a number, as a preview header holds its offsets.
std::string Le32(uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; i++)
        s[size_t(i)] = char((v >> (8 * i)) & 0xff);
    return s;
}

// A five-pointed star drawn in one stroke of the pen: its middle is wound twice, which the
// nonzero rule of fill fills and the even-odd rule leaves a hole.
const char* kStar = "1 0 0 setrgbcolor\n100 190 moveto 153 27 lineto 14 128 lineto 186 128 lineto 47 27 lineto "
                    "closepath fill\nshowpage\n";

// Boxes filled with patterns: gnuplot's cairo terminal paints them through a pattern of its own.
const char* kCairoPatterns = "set terminal epscairo size 3,2\nset output ARG1\nunset key\nunset border\nunset tics\n"
                             "set style fill pattern 4 border\nset boxwidth 0.6\nplot [0:4][0:4] '-' with boxes "
                             "lc rgb '#0000cc'\n1 3\n2 1\n3 2\ne\n";

// Its cell: a red block in one corner and a blue one in the other, white between them, and a
// green line that runs out of the cell's box on both sides.
const char* kTurnedPattern = "gsave 30 40 translate 1.5 1.5 scale\n"
                             "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 12] /XStep -20 /YStep 12\n"
                             "/PaintProc { pop 1 0 0 setrgbcolor 0 0 11 7 rectfill 0 0 0.8 setrgbcolor 11 7 9 5 "
                             "rectfill 0 0.6 0 setrgbcolor 1.5 setlinewidth -10 9.5 moveto 30 9.5 lineto stroke } "
                             ">>\n[1 0.5 -0.5 1 7 3] makepattern grestore /P exch def\n"
                             "/Pattern setcolorspace P setcolor 10 10 100 180 rectfill\n"
                             "gsave 0.5 0.5 scale 260 20 moveto 380 20 lineto 320 380 lineto closepath fill grestore\n"
                             "showpage\n";

// Its cell: a wide blue cross in one path, its lines ended flat and running past the cell's box,
// and a short red line with round ends inside it; filled into a rectangle and a triangle whose
// edges cross the cells.
const char* kLinePattern = "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20\n"
                           "/PaintProc { pop 0 0 0.8 setrgbcolor 4 setlinewidth 0 setlinecap -5 6 moveto 25 6 lineto "
                           "13 -5 moveto 13 25 lineto stroke 1 0 0 setrgbcolor 3 setlinewidth 1 setlinecap 3 11 moveto "
                           "8 17 lineto stroke } >>\nmatrix makepattern /P exch def\n"
                           "/Pattern setcolorspace P setcolor 23 17 131 74 rectfill\n"
                           "27 106 moveto 183 112 lineto 96 193 lineto closepath fill\nshowpage\n";

// Three boxes in xfig's pattern fills (crossed, bricks, fish scales).
const char* kFigPatterns = "#FIG 3.2\nLandscape\nCenter\nInches\nLetter\n100.00\nSingle\n-2\n1200 2\n"
                           "2 2 0 1 0 4 50 -1 43 0.000 0 0 -1 0 0 5\n\t 1200 1200 2400 1200 2400 2400 1200 2400 1200 1200\n"
                           "2 2 0 1 0 1 50 -1 50 0.000 0 0 -1 0 0 5\n\t 2700 1200 3900 1200 3900 2400 2700 2400 2700 1200\n"
                           "2 2 0 1 0 2 50 -1 56 0.000 0 0 -1 0 0 5\n\t 4200 1200 5400 1200 5400 2400 4200 2400 4200 1200\n";

const char* kHatchScript = R"(import sys
import matplotlib
matplotlib.use('ps')
import matplotlib.pyplot as plt
fig, ax = plt.subplots(figsize=(3, 2))
ax.set_axis_off()
ax.bar([1, 2, 3], [3, 1, 2], color='white', edgecolor='#0000cc', hatch='//')
fig.savefig(sys.argv[1], format='eps')
)";

// cairo's transparent fills, which its PostScript holds as pictures, and its gradients, held as
// shadings (the drawing keeps its box's corners white: both drawings are trimmed by their colour).
const char* kGradientScript = R"(import sys
import cairo
s = cairo.PSSurface(sys.argv[1], 200, 160)
s.set_eps(True)
c = cairo.Context(s)
c.set_source_rgb(0, 0, 0.8)
c.rectangle(10, 40, 60, 80)
c.fill()
g = cairo.LinearGradient(80, 0, 190, 0)
g.add_color_stop_rgb(0, 0.9, 0.1, 0.1)
g.add_color_stop_rgb(1, 1, 1, 0.2)
c.set_source(g)
c.arc(135, 80, 55, 0, 6.2832)
c.fill()
s.finish()
)";

// Two transparent areas, overlapping, inside the plot's border: no text.
const char* kTransparentCurves = "set terminal epscairo size 3,2\nset output ARG1\nunset key\nunset tics\n"
                                 "set style fill transparent solid 0.5\nplot [0:10] x with filledcurves y1=0 "
                                 "lc rgb '#dd0000', 10-x with filledcurves y1=0 lc rgb '#0000cc'\n";

// What drawings do that paths and flat colours alone do not: operators under names of the
// file's own, the nonzero rule, line ends, clips within clips, pattern fills, colours of
// separations and of DeviceN spaces, and what cairo holds as pictures.
std::vector<Case> RulesCapsClipsPatternsColours()
{
    const std::string star = std::string(kHeader) + kStar;
    std::string preview = std::string("II*\0", 4) + std::string(60, '\x11');
    const uint32_t n = uint32_t(star.size());
    const std::string dos = std::string("\xC5\xD0\xD3\xC6", 4) + Le32(30) + Le32(n) + Le32(0) + Le32(0) + Le32(30 + n)
        + Le32(uint32_t(preview.size())) + std::string("\xFF\xFF", 2) + star + preview;
    std::vector<Case> cases = {
        { "operators named through load",
            std::string(kHeader)
                + "/M /moveto load def /L /lineto load def /F /fill load def\n1 0 0 setrgbcolor\n"
                  "20 20 M 180 20 L 100 180 L closepath F\nshowpage\n",
            "", { { 0.5f, 0.05f, kRed }, { 0.03f, 0.97f, kRed }, { 0.97f, 0.97f, kRed }, { 0.1f, 0.1f, kWhite },
                { 0.9f, 0.1f, kWhite } },
            {}, 0.15, 0.8 },
        { "star filled by fill", star, "", { { 0.5f, 0.55f, kRed } }, {}, 0.15, 0.8 },
        { "star behind a TIFF preview", dos, "", { { 0.5f, 0.55f, kRed } }, {}, 0.15, 0.8 },
        { "round and square line ends",
            std::string(kHeader)
                + "20 setlinewidth\n0 0 0.8 setrgbcolor 1 setlinecap 30 160 moveto 170 160 lineto stroke\n"
                  "1 0 0 setrgbcolor 2 setlinecap 30 100 moveto 170 100 lineto stroke\n"
                  "0 0.6 0 setrgbcolor 0 setlinecap 30 40 moveto 170 40 lineto stroke\nshowpage\n",
            // The round end leaves the box's corner empty, the square one fills it, the flat one
            // ends short of both.
            "", { { 0.1f, 0.07f, kBlue }, { 0.01f, 0.01f, kWhite }, { 0.01f, 0.44f, kRed }, { 0.02f, 0.5f, kRed },
                    { 0.03f, 0.93f, kWhite } },
            {}, 0.15, 0.8 },
        { "a clip inside a clip",
            std::string(kHeader)
                + "gsave newpath 20 20 moveto 180 20 lineto 100 180 lineto closepath clip newpath\n"
                  "save newpath 100 70 60 0 360 arc closepath clip newpath\n"
                  "1 0 0 setrgbcolor 0 0 200 200 rectfill\nrestore grestore\n"
                  "0 0 0.8 setrgbcolor 4 setlinewidth 4 4 192 192 rectstroke\nshowpage\n",
            "", { { 0.5f, 0.6f, kRed }, { 0.2f, 0.2f, kWhite }, { 0.5f, 0.15f, kWhite } }, { "Ghostscript flattened" },
            0.15, 0.8, { "clipping" } },
        { "Separation All and DeviceN cyan",
            std::string(kHeader)
                + "[/Separation /All /DeviceCMYK { dup dup dup }] setcolorspace 0.5 setcolor 10 110 180 80 rectfill\n"
                  "[/DeviceN [/Cyan] /DeviceCMYK { 0 0 0 }] setcolorspace 1 setcolor 10 10 180 80 rectfill\nshowpage\n",
            "", { { 0.5f, 0.25f, Colour { 128, 128, 128 } }, { 0.5f, 0.75f, Colour { 0, 160, 227 } } },
            { "Ghostscript flattened" }, 0.15, 0.8 },
        // A pattern made under a transform of its own, turned and stretched by its matrix, stepping
        // leftwards, its cell reaching past its box: the tiles keep to the pattern's space (their
        // corners line up across both shapes, whatever transform each is filled under).
        { "a turned pattern", std::string(kHeader) + kTurnedPattern, "", {}, { "Ghostscript flattened" }, 0.15, 0.8 },
        // A cell's lines end where the area ends, across their width, whatever their ends.
        { "pattern lines cut at the area edge", std::string(kHeader) + kLinePattern, "", {},
            { "Ghostscript flattened" }, 0.15, 0.8 },
    };
    // Pattern fills are drawn as their cells tiled over the area. The rows after them differ from
    // Ghostscript's drawing where their alert says (pictures left out): the alert is judged, the
    // drawing only loosely.
    if (Have("gnuplot")) {
        cases.push_back({ "gnuplot epscairo patterns", "",
            std::string("cat > patterns.gp <<'END'\n") + kCairoPatterns + "END\ngnuplot -c patterns.gp \"$EPS\"", {},
            { "Ghostscript flattened" }, 0.15, 0.8, { "text", "keep the colour", "with a pattern" } });
        cases.push_back({ "gnuplot epscairo transparent curves", "",
            std::string("cat > clear.gp <<'END'\n") + kTransparentCurves + "END\ngnuplot -c clear.gp \"$EPS\"", {},
            { "transparent areas and gradients, which the file holds as pictures, were left out" }, 0.5, 0,
            { "text", "images" } });
    }
    if (Have("fig2dev"))
        cases.push_back({ "fig2dev pattern fills", "",
            std::string("cat > patterns.fig <<'END'\n") + kFigPatterns + "END\nfig2dev -L eps patterns.fig \"$EPS\"", {},
            // Its hatching is finer than the pixels the layer draws lines with at this size.
            { "Ghostscript flattened" }, 0.25, 0, { "spot colours", "keep the colour", "with a pattern" } });
    if (RunCommand("/usr/bin/python3 -c 'import matplotlib'").status == 0)
        cases.push_back({ "matplotlib hatches", "",
            std::string("cat > hatch.py <<'END'\n") + kHatchScript + "END\n"
                + "MPLCONFIGDIR=\"$PWD/mpl\" /usr/bin/python3 hatch.py \"$EPS\"",
            // Its hatching is drawn in lines a little lighter than Ghostscript's at this size.
            {}, { "Ghostscript flattened" }, 0.2, 0, { "spot colours", "keep the colour", "with a pattern" } });
    if (RunCommand("/usr/bin/python3 -c 'import cairo'").status == 0)
        cases.push_back({ "pycairo gradient", "",
            std::string("cat > gradient.py <<'END'\n") + kGradientScript + "END\n/usr/bin/python3 gradient.py \"$EPS\"",
            {}, { "Ghostscript flattened" }, 0.1, 0.8, { "text", "images", "operators", "transparent", "gradients" } });
    return cases;
}

TEST_F(EPSWriters, RulesCapsClipsPatternsAndColoursMatchGhostscript)
{
    if (!Judges())
        GTEST_SKIP() << "Ghostscript or ImageMagick is not installed (tools/install-deps.sh test brings them)";
    for (const Case& c : RulesCapsClipsPatternsColours())
        Check(c);
}

TEST_F(EPSWriters, ImportedDrawingsMatchGhostscript)
{
    if (!Judges())
        GTEST_SKIP() << "Ghostscript or ImageMagick is not installed (tools/install-deps.sh test brings them)";
    std::vector<Case> cases = HandWritten();
    for (const Case& c : Writers())
        cases.push_back(c);
    for (const Case& c : cases)
        Check(c);
}

TEST_F(EPSWriters, KindsOfDrawingMatchGhostscript)
{
    if (!Judges())
        GTEST_SKIP() << "Ghostscript or ImageMagick is not installed (tools/install-deps.sh test brings them)";
    for (const auto& kind : { OffThePage, RoundedWidths, ClipsAndMasks })
        for (const Case& c : kind())
            Check(c);
}

// Dashed lines as they are written by hand and by the plotting programs: butt dashes along a
// thick line, dots of round ends, a dashed square whose pattern starts part way in, and a dash
// pattern of one length (dash and gap alike).
const char* kDashes = "0 0 0.8 setrgbcolor 10 setlinewidth [30 15] 0 setdash\n20 170 moveto 180 170 lineto stroke\n"
                      "1 0 0 setrgbcolor 1 setlinecap [0 20] 0 setdash\n20 130 moveto 180 130 lineto stroke\n"
                      "0 0.6 0 setrgbcolor 0 setlinecap 6 setlinewidth [20 10] 15 setdash\n"
                      "30 20 moveto 90 20 lineto 90 80 lineto 30 80 lineto closepath stroke\n"
                      "0 0 0.8 setrgbcolor [12] 0 setdash 120 20 moveto 120 100 lineto 180 20 lineto stroke\nshowpage\n";

// gnuplot's dashed lines, in its PostScript terminal's own procedures.
const char* kGnuplotDashes = "set terminal postscript eps color dashed size 3,2\nset output ARG1\nunset key\n"
                             "unset border\nunset tics\nset xrange [0:10]\nset yrange [0:10]\n"
                             "plot x lc rgb '#dd0000' lw 6 dt 2, 10 - x lc rgb '#0000cc' lw 6 dt 3\n";

// What a drawing may do that the other tables do not: dashed and dotted lines, drawn as their
// dashes, and paths the token scanner alone would read wrong (a stroke made a path, the clip
// made one, procedures run in a loop or on a condition), which Ghostscript flattens.
std::vector<Case> DashesLoopsAndMadePaths()
{
    std::vector<Case> cases = {
        { "dashes dots and a dash phase", std::string(kHeader) + kDashes, "",
            { { 0.118f, 0.03f, kBlue }, { 0.25f, 0.03f, kWhite }, { 0.5f, 0.285f, kRed }, { 0.559f, 0.285f, kWhite } },
            {}, 0.15, 0.8, { "dashed" } },
        { "strokepath filled",
            std::string(kHeader)
                + "0 0.6 0 setrgbcolor 20 setlinewidth 20 20 moveto 180 100 lineto 20 180 lineto strokepath fill\n"
                  "showpage\n",
            "", {}, { "Ghostscript flattened" }, 0.15, 0.8 },
        // Paths drawn again and again, or on a condition: a staircase by repeat, a row of bars by
        // for, a colour chosen by ifelse.
        { "repeat for and ifelse",
            std::string(kHeader)
                + "0 0 0.8 setrgbcolor 8 setlinewidth 1 setlinejoin 20 20 moveto 4 { 40 0 rlineto 0 40 rlineto } repeat "
                  "stroke\n0 0.6 0 setrgbcolor 10 40 90 { 100 moveto 15 0 rlineto 0 30 rlineto -15 0 rlineto closepath "
                  "fill } for\n1 2 lt { 1 0 0 setrgbcolor } { 0 0 0.8 setrgbcolor } ifelse\n"
                  "20 150 moveto 80 150 lineto 80 190 lineto 20 190 lineto closepath fill\nshowpage\n",
            "", {}, { "Ghostscript flattened" }, 0.15, 0.8 },
        { "clippath filled",
            std::string(kHeader)
                + "0 0 0.8 setrgbcolor 10 10 moveto 90 10 lineto 90 90 lineto 10 90 lineto closepath fill\n"
                  "gsave 110 110 80 80 rectclip clippath 1 0 0 setrgbcolor fill grestore\nshowpage\n",
            "", {}, { "Ghostscript flattened" }, 0.15, 0.8 },
    };
    if (Have("gnuplot"))
        cases.push_back({ "gnuplot dash types", "",
            std::string("cat > dashes.gp <<'END'\n") + kGnuplotDashes + "END\ngnuplot -c dashes.gp \"$EPS\"", {},
            { "Ghostscript flattened" }, 0.15, 0.8, { "dashed" } });
    if (Have("dot")) {
        const char* graph = "echo 'digraph { a [style=filled fillcolor=red]; b [style=filled fillcolor=green]; "
                            "c [shape=box]; a -> b [color=blue penwidth=3 style=dashed]; b -> c [penwidth=2]; "
                            "c -> a [style=dotted penwidth=3]; }' | ";
        for (const char* layout : { "neato", "circo", "twopi", "fdp" })
            cases.push_back({ layout, "", std::string(graph) + "dot -K" + layout + " -Teps > \"$EPS\"", {},
                { "Ghostscript flattened" }, 0.15, 0.8, { "dashed" } });
    }
    return cases;
}

TEST_F(EPSWriters, DashesLoopsAndMadePathsMatchGhostscript)
{
    if (!Judges())
        GTEST_SKIP() << "Ghostscript or ImageMagick is not installed (tools/install-deps.sh test brings them)";
    for (const Case& c : DashesLoopsAndMadePaths())
        Check(c);
}

// Colours of several inks at once: a DeviceN space of two spot inks mixed by its tint procedure,
// one of the four process inks (whose tint function Ghostscript codes by LZW), and an Indexed
// space's table.
const char* kInks = "[/DeviceN [/Gold /Navy] /DeviceRGB { 2 copy 0.2 mul exch 0.9 mul add 1 exch sub 3 1 roll 2 copy "
                    "0.3 mul exch 0.8 mul add 1 exch sub 3 1 roll 0.5 mul exch 0.1 mul add 1 exch sub }] setcolorspace\n"
                    "1 0.5 setcolor 10 110 180 80 rectfill\n"
                    "[/DeviceN [/Cyan /Magenta /Yellow /Black] /DeviceCMYK {}] setcolorspace\n"
                    "0 1 1 0 setcolor 10 10 85 80 rectfill 1 1 0 0 setcolor 105 10 85 80 rectfill\nshowpage\n";

// A cairo drawing of thick lines bevelled, and mitred to a limit their sharp corner passes.
const char* kCairoBevels = R"(import sys
import cairo
s = cairo.PSSurface(sys.argv[1], 200, 160)
s.set_eps(True)
c = cairo.Context(s)
c.set_line_join(cairo.LINE_JOIN_BEVEL)
c.set_line_width(16)
c.set_source_rgb(0, 0, 0.8)
c.move_to(20, 140)
c.line_to(100, 20)
c.line_to(180, 140)
c.stroke()
c.set_line_join(cairo.LINE_JOIN_MITER)
c.set_miter_limit(2)
c.set_source_rgb(0.9, 0.1, 0.1)
c.move_to(40, 150)
c.line_to(100, 80)
c.line_to(160, 150)
c.stroke()
s.finish()
)";

// Inks mixed by DeviceN and Indexed spaces, drawn in their colours; bevels, which the layer joins
// round, and gradients, which it cannot hold, said as such (gradients as gradients, not as the
// pictures and clips Ghostscript writes them with).
std::vector<Case> InksJoinsAndShadings()
{
    const std::string shading = "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [90 0 190 0] /Function << /FunctionType 2 "
                                "/Domain [0 1] /C0 [1 0 0] /C1 [0 0 0.8] /N 1 >> /Extend [true true] >>";
    std::vector<Case> cases = {
        // A thick line that turns straight back: past any mitre limit, PostScript cuts it off flat
        // there, where the layer rounds it.
        { "a line turned straight back",
            std::string(kHeader)
                + "1 0 0 setrgbcolor 20 setlinewidth 20 100 moveto 180 100 lineto 60 100 lineto stroke\n"
                  "0 0 0.8 setrgbcolor 20 20 moveto 180 20 lineto 180 60 lineto 20 60 lineto fill\nshowpage\n",
            "", {}, { "bevelled corners round" }, 0.15, 0.8 },
        { "DeviceN inks", std::string(kHeader) + kInks, "", {}, { "Ghostscript flattened" }, 0.15, 0.8, { "grey" } },
        { "Indexed colours",
            std::string(kHeader)
                + "[/Indexed /DeviceRGB 1 <e61919 0000cc>] setcolorspace 0 setcolor 10 110 180 80 rectfill\n"
                  "1 setcolor 10 10 180 80 rectfill\nshowpage\n",
            "", { { 0.5f, 0.2f, kRed }, { 0.5f, 0.8f, kBlue } }, { "Ghostscript flattened" }, 0.15, 0.8, { "grey" } },
        // Beside a red bar, a gradient painted through a pattern (no shfill in the file).
        { "a gradient by a pattern",
            std::string(kHeader) + "1 0 0 setrgbcolor 10 10 60 180 rectfill\n<< /PatternType 2 /Shading " + shading
                + " >> matrix makepattern setpattern 90 10 100 180 rectfill\nshowpage\n",
            "", { { 0.15f, 0.5f, kRed } }, { "Ghostscript flattened" }, 0.1, 0.8, { "images", "clipping", "gradients" } },
    };
    // Ghostscript's own EPS of a shfill holds the gradient as a picture of it, drawn as the
    // gradient it is: along its axis, from its centre, carried on past its ends (Extend), its
    // colours given by one function or stitched from two, cut to a diamond or a circle. (The
    // drawing keeps its box's corners white: both drawings are trimmed by their corners' colour.)
    const std::string radial = "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [140 100 0 140 100 60] "
                               "/Function << /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] "
                               "/Functions [ << /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0.6 0] /N 1 >> "
                               "<< /FunctionType 2 /Domain [0 1] /C0 [0 0.6 0] /C1 [0 0 0.8] /N 1 >> ] >> "
                               "/Extend [false true] >>";
    const std::string diagonal = "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [90 10 190 190] /Function << "
                                 "/FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0 0.8] /N 1 >> /Extend [true true] >>";
    const std::string diamond = "newpath 140 10 moveto 190 100 lineto 140 190 lineto 90 100 lineto closepath clip newpath";
    // Ghostscript cuts the radial and diagonal ones to the reach of their own shading too, by a
    // clip of several parts that holds the whole of the clip in force: it cuts nothing.
    const struct {
        const char* name;
        std::string clip, shading;
        std::vector<std::string> said;
    } eps2write[] = {
        { "Ghostscript eps2write gradient", diamond, shading, {} },
        { "Ghostscript eps2write radial", "newpath 140 100 80 0 360 arc clip newpath", radial, {} },
        { "Ghostscript eps2write diagonal", diamond, diagonal, {} },
    };
    for (const auto& g : eps2write)
        cases.push_back({ g.name, "",
            std::string("cat > shading.ps <<'END'\n%!PS\n1 0 0 setrgbcolor 10 40 60 90 rectfill\ngsave ") + g.clip
                + "\n" + g.shading + " shfill\ngrestore\nshowpage\nEND\n"
                + "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=eps2write -sOutputFile=\"$EPS\" shading.ps",
            {}, g.said, 0.1, 0.8, { "gradients", "images" } });
    if (Have("pdftops"))
        cases.push_back({ "pdftops DeviceN inks", "",
            std::string("cat > inks.eps <<'END'\n") + kHeader + kInks
                + "END\ngs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=pdfwrite -sOutputFile=inks.pdf inks.eps && "
                  "pdftops -eps inks.pdf \"$EPS\"",
            {}, { "Ghostscript flattened" }, 0.15, 0.8, { "grey" } });
    if (RunCommand("/usr/bin/python3 -c 'import cairo'").status == 0)
        cases.push_back({ "cairo bevels", "",
            std::string("cat > bevels.py <<'END'\n") + kCairoBevels + "END\n/usr/bin/python3 bevels.py \"$EPS\"", {},
            { "bevelled corners round" }, 0.15, 0.8 });
    // groff's pictures and equations, their words set as outlines.
    if (Have("groff") && Have("ps2eps")) {
        cases.push_back({ "groff pic", "",
            "printf '.PS\\nbox \"Start\" wid 1 ht 0.5 fill 0.3\\narrow\\nellipse \"Mid\"\\narrow\\ncircle \"End\" rad 0.3\\n"
            ".PE\\n' > d.pic && groff -p -Tps d.pic > pic.ps && ps2eps -q -f pic.ps && mv pic.eps \"$EPS\"",
            {}, { "Ghostscript flattened", "(text as outlines)" }, 0.15, 0.8 });
        cases.push_back({ "groff eqn", "",
            "printf '.EQ\\nx = {-b +- sqrt {b sup 2 - 4ac}} over 2a\\n.EN\\n' > e.tr && groff -e -Tps e.tr > eqn.ps && "
            "ps2eps -q -f eqn.ps && mv eqn.eps \"$EPS\"",
            {}, { "Ghostscript flattened", "(text as outlines)" }, 0.15 });
    }
    return cases;
}

// A five-pointed star about (cx, cy), its points r from the middle, as moveto and lineto.
std::string StarPath(double cx, double cy, double r)
{
    std::string path;
    char corner[64];
    for (int i = 0; i < 10; i++) {
        const double turn = 3.14159265358979 / 2 + i * 3.14159265358979 / 5, reach = i % 2 ? r * 0.4 : r;
        std::snprintf(corner, sizeof corner, "%.2f %.2f %s\n", cx + reach * std::cos(turn), cy + reach * std::sin(turn),
            i == 0 ? "moveto" : "lineto");
        path += corner;
    }
    return path + "closepath\n";
}

// The star as rows two points high, each the run of it across the row's middle, written as
// LibreOffice writes the mask of a picture it draws a shadow with: m l l l p for each, then eoclip.
std::string StarRows(double cx, double cy, double r)
{
    std::vector<std::pair<double, double>> corners;
    for (int i = 0; i < 10; i++) {
        const double turn = 3.14159265358979 / 2 + i * 3.14159265358979 / 5, reach = i % 2 ? r * 0.4 : r;
        corners.emplace_back(cx + reach * std::cos(turn), cy + reach * std::sin(turn));
    }
    std::string rows;
    char row[128];
    for (double y = cy - r; y < cy + r; y += 2) {
        std::vector<double> crossings;
        for (size_t i = 0; i < corners.size(); i++) {
            const auto [ax, ay] = corners[i];
            const auto [bx, by] = corners[(i + 1) % corners.size()];
            if ((ay <= y + 1) != (by <= y + 1))
                crossings.push_back(ax + (y + 1 - ay) / (by - ay) * (bx - ax));
        }
        std::sort(crossings.begin(), crossings.end());
        for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
            const long left = std::lround(crossings[k]), right = std::lround(crossings[k + 1]);
            std::snprintf(row, sizeof row, "%ld %.0f m %ld %.0f l %ld %.0f l %ld %.0f l p\n", left, y, right, y, right,
                y + 2, left, y + 2);
            rows += row;
        }
    }
    return rows;
}

// Shadings and shadows under clips of shapes the reader has no simpler word for (a ring, a star
// turned on the page, a mask of rows): what Ghostscript draws of them, and no clipping said lost.
std::vector<Case> ShadingsAndShadowsUnderClips()
{
    const std::string radial = "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [100 100 0 100 100 90] /Function << "
                               "/FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0 0.8] /N 1 >> /Extend [true true] >> shfill\n";
    const std::string axial = "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [-60 0 60 0] /Function << "
                              "/FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 0.8] /N 1 >> /Extend [true true] >> shfill\n";
    const std::string lo = "/m {moveto} bind def /l {lineto} bind def /p {closepath} bind def\n";
    return {
        { "a radial shading in an even-odd ring",
            std::string(kHeader) + "gsave newpath 100 100 90 0 360 arc closepath 100 100 45 0 360 arc closepath eoclip newpath\n"
                + radial + "grestore\nshowpage\n",
            "", { { 0.5f, 0.5f, kWhite }, { 0.02f, 0.5f, kBlue } }, { "Ghostscript flattened" }, 0.1, 0.8, { "clipping" } },
        { "an axial shading in a star turned on the page",
            std::string(kHeader) + "gsave 100 100 translate 30 rotate newpath " + StarPath(0, 0, 95)
                + "clip newpath\n" + axial + "grestore\nshowpage\n",
            "", {}, { "Ghostscript flattened" }, 0.1, 0.8, { "clipping" } },
        // A grey shadow filled through the star's mask of rows, and the orange star over it.
        { "a shadow through a mask of rows",
            std::string(kHeader) + lo + "gsave\n" + StarRows(106, 94, 90)
                + "eoclip newpath\n0.5 setgray 0 0 200 200 rectfill\ngrestore\n1 0.5 0 setrgbcolor\n" + StarPath(100, 100, 90)
                + "eofill\nshowpage\n",
            "", { { 0.5f, 0.5f, Colour { 255, 128, 0 } }, { 0.03f, 0.97f, kWhite }, { 0.97f, 0.97f, kWhite } },
            { "Ghostscript flattened" }, 0.1, 0.8, { "clipping" } },
    };
}

TEST_F(EPSWriters, ShadingsAndShadowsUnderClipsMatchGhostscript)
{
    if (!Judges())
        GTEST_SKIP() << "Ghostscript or ImageMagick is not installed (tools/install-deps.sh test brings them)";
    for (const Case& c : ShadingsAndShadowsUnderClips())
        Check(c);
}

TEST_F(EPSWriters, InksJoinsAndShadingsMatchGhostscript)
{
    if (!Judges())
        GTEST_SKIP() << "Ghostscript or ImageMagick is not installed (tools/install-deps.sh test brings them)";
    for (const Case& c : InksJoinsAndShadings())
        Check(c);
}

// Shadings carried on past neither end, or past one alone, paint only the area their circles
// sweep (or the band between the axis's normals): Ghostscript writes that area as a clip around
// a picture whose samples past it are black. A red bar beside each keeps the trimmed boxes alike.
std::vector<Case> UnextendedShadings()
{
    const std::string function
        = "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0 0.8] /N 1 >>";
    auto radial = [&](const char* coords, const char* extend) {
        return std::string("<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [") + coords + "] " + function
            + " /Extend [" + extend + "] >>";
    };
    auto file = [](const std::string& body) {
        return std::string(kHeader) + "1 0 0 setrgbcolor 4 4 12 192 rectfill\n" + body + "\nshowpage\n";
    };
    const Colour yellow { 255, 255, 0 };
    const std::vector<std::string> unsaid = { "gradients", "images" };
    return {
        { "an unextended radial disc", file(radial("100 100 0 100 100 80", "false false") + " shfill"), "",
            { { 0.55f, 0.5f, yellow }, { 0.55f, 0.03f, kWhite }, { 0.97f, 0.03f, kWhite } },
            { "Ghostscript flattened" }, 0.1, 0.8, unsaid },
        { "an unextended radial ring", file(radial("100 100 30 100 100 80", "false false") + " shfill"), "",
            { { 0.55f, 0.5f, kWhite }, { 0.97f, 0.03f, kWhite } }, { "Ghostscript flattened" }, 0.1, 0.8,
            unsaid },
        { "an unextended radial nested off its centre",
            file(radial("80 110 20 100 100 80", "false false") + " shfill"), "",
            { { 0.45f, 0.45f, kWhite }, { 0.97f, 0.03f, kWhite } }, { "Ghostscript flattened" }, 0.1, 0.8,
            unsaid },
        { "an unextended radial cone", file(radial("50 100 20 140 100 50", "false false") + " shfill"), "",
            {}, { "Ghostscript flattened" }, 0.1, 0.8, unsaid },
        { "a radial extended at its start", file(radial("100 100 20 100 100 60", "true false") + " shfill"),
            "", { { 0.55f, 0.5f, yellow }, { 0.97f, 0.03f, kWhite } }, { "Ghostscript flattened" }, 0.1, 0.8,
            unsaid },
        // Under a transform that turns and stretches it, inside a clip of the file's own.
        { "an unextended radial ring turned in a star",
            file("gsave 100 100 translate 30 rotate 1 0.7 scale newpath " + StarPath(0, 0, 95)
                + "clip newpath " + radial("0 0 10 20 0 90", "false false") + " shfill grestore"),
            "", { { 0.55f, 0.5f, kWhite }, { 0.97f, 0.03f, kWhite } }, { "Ghostscript flattened" }, 0.1, 0.8,
            unsaid },
        { "an unextended axial band",
            file("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [60 0 140 0] " + function
                + " /Extend [false false] >> shfill 0 0 0.8 setrgbcolor 184 184 12 12 rectfill"),
            "", { { 0.15f, 0.5f, kWhite }, { 0.85f, 0.5f, kWhite } }, { "Ghostscript flattened" }, 0.1, 0.8,
            unsaid },
        { "an unextended radial by a pattern",
            file("<< /PatternType 2 /Shading " + radial("100 100 0 100 100 80", "false false")
                + " >> matrix makepattern setpattern 30 30 140 140 rectfill 0 0 0.8 setrgbcolor 184 184 12 "
                  "12 rectfill"),
            "", { { 0.55f, 0.5f, yellow }, { 0.17f, 0.17f, kWhite } }, { "Ghostscript flattened" }, 0.1, 0.8,
            unsaid },
    };
}

// Clips the reader follows itself: two rectangles that do not meet keep nothing, not even a line
// along the edge of either; a wide line crossing itself under a clip of two parts covers the page
// where it crosses, as PostScript's stroke does.
std::vector<Case> ClipsOfPartsAndOfNone()
{
    const std::string bar
        = "1 0 0 setrgbcolor 4 4 moveto 16 4 lineto 16 196 lineto 4 196 lineto closepath fill\n";
    const std::string corner
        = "0 0 0.8 setrgbcolor 184 184 moveto 196 184 lineto 196 196 lineto 184 196 lineto closepath fill\n";
    return {
        { "two rectangles that do not meet",
            std::string(kHeader) + bar + corner
                + "gsave newpath 50 50 moveto 100 50 lineto 100 150 lineto 50 150 lineto closepath clip "
                  "newpath\n"
                  "newpath 160 50 moveto 190 50 lineto 190 150 lineto 160 150 lineto closepath clip newpath\n"
                  "0 0.6 0 setrgbcolor 0 0 moveto 200 0 lineto 200 200 lineto 0 200 lineto closepath fill\n"
                  "0.9 setlinewidth 160 40 moveto 160 160 lineto stroke 100 40 moveto 100 160 lineto stroke\n"
                  "grestore\nshowpage\n",
            "", { { 0.5f, 0.5f, kWhite }, { 0.8125f, 0.5f, kWhite }, { 0.3f, 0.3f, kWhite } }, {}, 0.1, 0.8 },
        { "a wide line crossing itself under a clip of two parts",
            std::string(kHeader) + bar
                + "gsave newpath 20 10 moveto 130 10 lineto 130 190 lineto 20 190 lineto closepath\n"
                  "150 10 moveto 196 10 lineto 196 190 lineto 150 190 lineto closepath clip newpath\n"
                  "0 0 0.8 setrgbcolor 24 setlinewidth 40 40 moveto 180 160 lineto 180 40 lineto 40 160 "
                  "lineto stroke\n"
                  "grestore\nshowpage\n",
            "", { { 0.55f, 0.5f, kBlue }, { 0.74f, 0.5f, kWhite } }, {}, 0.1, 0.8 },
    };
}

TEST_F(EPSWriters, ClipsOfPartsAndOfNoneMatchGhostscript)
{
    if (!Judges())
        GTEST_SKIP()
            << "Ghostscript or ImageMagick is not installed (tools/install-deps.sh test brings them)";
    for (const Case& c : ClipsOfPartsAndOfNone())
        Check(c);
}

TEST_F(EPSWriters, UnextendedShadingsMatchGhostscript)
{
    if (!Judges())
        GTEST_SKIP()
            << "Ghostscript or ImageMagick is not installed (tools/install-deps.sh test brings them)";
    for (const Case& c : UnextendedShadings())
        Check(c);
}

// A pen stretched by the transform: a line of width 1 under a 1-by-12 scale is a band 12 points
// high, and MetaPost's elliptic pen draws thick and thin by the way the line runs.
const char* kStretchedPen = "0 0 0.8 setrgbcolor 20 20 moveto 180 20 lineto 180 60 lineto 20 60 lineto fill\n"
                            "gsave 0 130 translate 1 12 scale 0 0.6 0 setrgbcolor 1 setlinewidth\n"
                            "20 0 moveto 180 0 lineto stroke grestore showpage\n";

// Shapes drawn by a procedure, so that Ghostscript flattens them.
const char* kBoxlessDrawing = "/tri { moveto lineto lineto closepath fill } def\n"
                              "1 0 0 setrgbcolor 190 10 10 10 100 70 tri\n"
                              "0 0 0.8 setrgbcolor 140 140 50 50 rectfill\nshowpage\n";

// The same band where the width is left at PostScript's own of 1: the stroke carries it by the
// transform in force when it strokes, whoever set it.
const char* kDefaultPen = "0 0 0.8 setrgbcolor 20 20 moveto 180 20 lineto 180 60 lineto 20 60 lineto fill\n"
                          "0 0.6 0 setrgbcolor 20 130 moveto 180 130 lineto gsave 1 12 scale stroke grestore showpage\n";

const char* kEllipticPen = "prologues := 3;\noutputtemplate := \"%j.eps\";\nbeginfig(1);\n"
                           "pickup pencircle xscaled 10pt yscaled 2pt rotated 30;\n"
                           "draw (0,0)..(60,30)..(120,0) withcolor (0.8,0,0);\n"
                           "draw (0,-40)--(120,-40) withcolor (0,0,0.8);\nendfig;\nend\n";

// A label in an embedded Type 1 font, shown through the file's own fshow, beside a disc.
const char* kMetaPostLabel = "prologues := 3;\noutputtemplate := \"%j.eps\";\nbeginfig(1);\n"
                             "fill fullcircle scaled 40 withcolor (0,0,0.8);\n"
                             "label.rt(btex Hello etex scaled 3, (30,0)) withcolor (0.8,0,0);\nendfig;\nend\n";

// An axial gradient, which pdftops paints as hundreds of thin bands side by side.
const char* kAxialPage = "%!PS\n<< /PageSize [200 120] >> setpagedevice\n"
                         "10 10 moveto 190 10 lineto 190 110 lineto 10 110 lineto closepath clip newpath\n"
                         "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [10 0 190 0] /Function << /FunctionType 2 "
                         "/Domain [0 1] /C0 [1 1 0] /C1 [0 0.5 0] /N 1 >> /Extend [true true] >> shfill\nshowpage\n";

// A square with a square inside it, both turning the same way, filled as one compound path: the
// nonzero rule fills the inner one too.
const char* kCompoundSquares = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 200\n%%EndComments\n"
                               "1 0 0 setrgbcolor\nnewpath 20 20 moveto 180 20 lineto 180 180 lineto 20 180 lineto closepath\n"
                               "60 60 moveto 140 60 lineto 140 140 lineto 60 140 lineto closepath fill\n"
                               "0 0 0.8 setrgbcolor 150 150 40 40 rectfill\nshowpage\n";

// Two squares in process colours, for ps2ai to write as Illustrator's k.
const char* kProcessSquares = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 100\n%%EndComments\n"
                              "0 1 1 0 setcmykcolor 10 10 80 80 rectfill\n1 1 0 0 setcmykcolor 110 10 80 80 rectfill\n"
                              "showpage\n";

// A square with a square hole and a star with a pentagon hole, both filled by the even-odd rule,
// which ps2ai writes as paths flagged 1 D (the squares a compound path). Its own prolog ignores
// the flag, so Ghostscript's drawing of the source judges.
const char* kEvenOddShapes = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 300 200\n%%EndComments\n"
                             "0 1 1 0 setcmykcolor\nnewpath 20 20 moveto 180 20 lineto 180 180 lineto 20 180 lineto "
                             "closepath\n60 60 moveto 140 60 lineto 140 140 lineto 60 140 lineto closepath eofill\n"
                             "1 1 0 0 setcmykcolor\nnewpath 240 150 moveto 210.6 59.5 lineto 287.6 115.5 lineto "
                             "192.4 115.5 lineto 269.4 59.5 lineto closepath eofill\nshowpage\n";

// A circle of 1,440 lines about the middle, closed, and the words that clip to it.
std::string RoundClip(double radius, const char* clip)
{
    std::string path = "newpath\n";
    char line[80];
    for (int i = 0; i < 1440; i++) {
        const double turn = i * 3.14159265358979 / 720;
        std::snprintf(line, sizeof line, "%.3f %.3f %s\n", 100 + radius * std::cos(turn), 100 + radius * std::sin(turn),
            i == 0 ? "moveto" : "lineto");
        path += line;
    }
    return path + "closepath " + clip + " newpath\n";
}

// Bars side by side, red on the left half and blue on the right, each clipped to a circle of 1,440
// lines, as LibreOffice clips every shape it cuts to one: by clip or eoclip, the bar a path or a
// rectfill, or cut by a second circle inside the first in a save of its own.
std::string RoundClips(const char* clip = "clip", bool rectfill = false, bool nested = false)
{
    std::string file = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 200\n%%EndComments\n";
    char line[160];
    for (int bar = 0; bar < 72; bar++) {
        file += "gsave " + RoundClip(90, clip) + (nested ? "gsave " + RoundClip(80, clip) : std::string());
        const double left = 10 + bar * 2.5;
        file += bar < 36 ? "1 0 0 setrgbcolor " : "0 0 0.8 setrgbcolor ";
        if (rectfill)
            std::snprintf(line, sizeof line, "%.1f 10 2.5 180 rectfill", left);
        else
            std::snprintf(line, sizeof line, "%.1f 10 moveto %.1f 10 lineto %.1f 190 lineto %.1f 190 lineto closepath fill",
                left, left + 2.5, left + 2.5, left);
        file += std::string(line) + (nested ? " grestore" : "") + " grestore\n";
    }
    return file + "showpage\n";
}

// Red and blue halves cut to a circle by a clip of rows, a rectangle of no height at each step of
// a hundredth of a point up the circle, as LibreOffice writes its clips to curved shapes.
std::string RowClip()
{
    std::string file = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 200\n%%EndComments\n"
                       "gsave 0.01 0.01 scale\n";
    char line[160];
    for (int y = 2000; y <= 18000; y += 2) {
        const double half = std::sqrt(std::max(0.0, 8000.0 * 8000.0 - (y - 10000.0) * (y - 10000.0)));
        const int left = int(std::lround(10000 - half)), right = int(std::lround(10000 + half));
        std::snprintf(line, sizeof line, "%d %d moveto %d %d lineto %d %d lineto %d %d lineto %d %d lineto\n", left, y,
            right, y, right, y, left, y, left, y);
        file += line;
    }
    return file + "eoclip newpath\n1 0 0 setrgbcolor 0 0 10000 20000 rectfill\n"
                  "0 0 0.8 setrgbcolor 10000 0 10000 20000 rectfill\ngrestore\nshowpage\n";
}

// Pens, labels, bands, compound paths and clips as the writers that make them write them.
std::vector<Case> PensLabelsBandsAndCompounds()
{
    std::vector<Case> cases = {
        // Each clip's path is gone once it clips: the points of all of them are no drawing's.
        { "72 clips of 1,440 lines", RoundClips(), "",
            { { 0.25f, 0.5f, kRed }, { 0.75f, 0.5f, kBlue }, { 0.03f, 0.03f, kWhite } }, {}, 0.1, 0.8, { "too many" } },
        { "72 eoclips of 1,440 lines around rectfills", RoundClips("eoclip", true), "",
            { { 0.25f, 0.5f, kRed }, { 0.75f, 0.5f, kBlue }, { 0.03f, 0.03f, kWhite } }, { "Ghostscript flattened" }, 0.1,
            0.8, { "too many", "clipping" } },
        { "72 clips of 1,440 lines inside others", RoundClips("clip", false, true), "",
            { { 0.25f, 0.5f, kRed }, { 0.75f, 0.5f, kBlue }, { 0.03f, 0.03f, kWhite } }, {}, 0.1, 0.8, { "too many" } },
        // 8,001 rows of 5 points each: the clip is a circle, and nothing is cut short.
        { "a circle clipped by rows", RowClip(), "",
            { { 0.25f, 0.5f, kRed }, { 0.75f, 0.5f, kBlue }, { 0.03f, 0.03f, kWhite } }, { "Ghostscript flattened" }, 0.1,
            0.8, { "too many", "clipping" } },
        { "a pen scaled 1 by 12", std::string(kHeader) + kStretchedPen, "",
            { { 0.5f, 0.05f, kGreen }, { 0.5f, 0.3f, kWhite }, { 0.5f, 0.85f, kBlue } }, {}, 0.1, 0.8 },
        // A box of no area, which stops Ghostscript under EPSCrop: both readings place the drawing
        // by what it draws (judged beside the same drawing with its box).
        { "a box of no area", "",
            std::string("cat > boxed.eps <<'END'\n") + kHeader + kBoxlessDrawing
                + "END\nsed 's/^%%BoundingBox: .*/%%BoundingBox: 0 0 0 0/' boxed.eps > \"$EPS\"",
            {}, { "Ghostscript flattened" }, 0.1, 0.8, { "stopped", "could not" }, "boxed.eps" },
        { "a pen of the default width scaled 1 by 12", std::string(kHeader) + kDefaultPen, "",
            { { 0.5f, 0.05f, kGreen }, { 0.5f, 0.3f, kWhite }, { 0.5f, 0.85f, kBlue } }, {}, 0.1, 0.8 },
    };
    if (Have("mpost")) {
        cases.push_back({ "MetaPost elliptic pen", "",
            std::string("cat > pen.mp <<'END'\n") + kEllipticPen
                + "END\nmpost -interaction=batchmode pen.mp >/dev/null && mv pen.eps \"$EPS\"",
            {}, {}, 0.1, 0.8 });
        cases.push_back({ "MetaPost label in its own font", "",
            std::string("cat > label.mp <<'END'\n") + kMetaPostLabel
                + "END\nmpost -interaction=batchmode label.mp >/dev/null && mv label.eps \"$EPS\"",
            {}, { "Ghostscript flattened", "(text as outlines)" }, 0.15, 0.8 });
    }
    if (Have("pdftops"))
        // 83 % along, the gradient is 0.17 0.585 0.
        cases.push_back({ "pdftops axial gradient", "",
            std::string("cat > axial.ps <<'END'\n") + kAxialPage
                + "END\ngs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sOutputFile=axial.pdf axial.ps && "
                  "pdftops -eps axial.pdf \"$EPS\"",
            { { 0.83f, 0.5f, Colour { 43, 149, 0 } }, { 0.2f, 0.5f, Colour { 214, 234, 0 } } },
            { "Ghostscript flattened" }, 0.1 });
    if (Have("soffice"))
        // LibreOffice clips to a circle by a row of thin rectangles for each line of its units.
        cases.push_back({ "LibreOffice Draw circle clip", "",
            "cat > clip.svg <<'END'\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"200\">"
            "<defs><clipPath id=\"c\"><circle cx=\"100\" cy=\"100\" r=\"80\"/></clipPath></defs>"
            "<g clip-path=\"url(#c)\"><rect x=\"0\" y=\"0\" width=\"100\" height=\"200\" fill=\"#e61919\"/>"
            "<rect x=\"100\" y=\"0\" width=\"100\" height=\"200\" fill=\"#0000cc\"/></g></svg>\nEND\n"
            "HOME=\"$PWD\" soffice --headless --convert-to eps --outdir . clip.svg >/dev/null 2>&1 && mv clip.eps \"$EPS\"",
            { { 0.25f, 0.5f, kRed }, { 0.75f, 0.5f, kBlue } }, { "Ghostscript flattened" }, 0.1, 0.8,
            { "too many", "clipping" } });
    if (Have("pstoedit")) {
        cases.push_back({ "pstoedit Illustrator compound path", "",
            std::string("cat > squares.ps <<'END'\n") + kCompoundSquares
                + "END\npstoedit -q -f ps2ai squares.ps \"$EPS\" 2>/dev/null",
            // Its colours are process colours, which Ghostscript shows through its colour management.
            { { 0.45f, 0.55f, kRed }, { 0.15f, 0.85f, kRed } }, {}, 0.2 });
        // Illustrator's k, which the reader reads itself, as Ghostscript's colour management shows
        // it: 1 1 0 0 is a dull blue, not the pure one of the plain conversion.
        cases.push_back({ "pstoedit Illustrator process colours", "",
            std::string("cat > process.ps <<'END'\n") + kProcessSquares
                + "END\npstoedit -q -f ps2ai process.ps \"$EPS\" 2>/dev/null",
            { { 0.2f, 0.5f, Colour { 237, 28, 36 } }, { 0.8f, 0.5f, Colour { 46, 48, 146 } } }, {}, 0.1, 0.8 });
        cases.push_back({ "pstoedit Illustrator even-odd holes", "",
            std::string("cat > evenodd.ps <<'END'\n") + kEvenOddShapes
                + "END\npstoedit -q -f ps2ai evenodd.ps \"$EPS\" 2>/dev/null",
            { { 0.3f, 0.5f, kWhite }, { 0.07f, 0.5f, kRed }, { 0.822f, 0.5f, kWhite }, { 0.822f, 0.25f, Colour { 46, 48, 146 } } },
            {}, 0.1, 0.8, {}, "evenodd.ps" });
    }
    return cases;
}

TEST_F(EPSWriters, PensLabelsBandsAndCompoundsMatchGhostscript)
{
    if (!Judges())
        GTEST_SKIP() << "Ghostscript or ImageMagick is not installed (tools/install-deps.sh test brings them)";
    for (const Case& c : PensLabelsBandsAndCompounds())
        Check(c);
}

// A bar chart with titles and hatched bars, as matplotlib draws one: its hatch is a pattern of many
// small cells, and its words (as outlines) and the cells together pass the drawing's limit of
// points.
const char* kHatchedBarsScript = R"(import sys
import matplotlib
matplotlib.use('ps')
import matplotlib.pyplot as plt
fig, ax = plt.subplots(figsize=(6, 4))
names = ['North', 'South', 'East', 'West', 'Middle', 'Coast']
for i, name in enumerate(names):
    ax.bar([i + 1], [[3, 1, 2, 4, 2.5, 3.5][i]], color=['#e61919', '#009900', '#0000cc'][i % 3], hatch='//////',
           edgecolor='black')
ax.set_xticks(range(1, 7), names)
ax.set_title('Hatched bars of sales by quarter and region')
ax.set_xlabel('Region of the country, by quarter of the year')
ax.set_ylabel('Sales in thousands of units')
fig.savefig(sys.argv[1], format='eps')
)";

// The cells of a hatch cost the drawing none of its other parts: its titles and bars all come in,
// and nothing is said to be too much.
TEST_F(EPSWriters, HatchesLeaveTheRestOfTheDrawing)
{
    if (!Judges())
        GTEST_SKIP() << "Ghostscript or ImageMagick is not installed (tools/install-deps.sh test brings them)";
    if (RunCommand("/usr/bin/python3 -c 'import matplotlib'").status != 0)
        GTEST_SKIP() << "matplotlib is not installed (tools/install-deps.sh test brings it)";
    // Its hatching is drawn in lines lighter than Ghostscript's at this size.
    Check({ "matplotlib hatched bar chart", "",
        std::string("cat > bars.py <<'END'\n") + kHatchedBarsScript + "END\n"
            + "MPLCONFIGDIR=\"$PWD/mpl\" /usr/bin/python3 bars.py \"$EPS\"",
        {}, { "Ghostscript flattened" }, 0.25, 0.8, { "too many", "Only part" } });
}

} // namespace
