// More writers' EPS and PostScript, each made at test time by the writer's own tool where it is
// installed (passed over with a word where it is not), imported and set beside Ghostscript's
// drawing of the same file.
#include "eps_writers_fixture.h"

namespace {

void Missing(const char* what) { std::printf("skipped: %s is not installed\n", what); }

// A red box away from the page's corner and a word beside it, as Inkscape's PostScript holds
// them: its page set by setpagedevice, which starts the page's coordinates afresh.
const char* kWordSVG = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="160" viewBox="0 0 200 160">
<rect x="20" y="20" width="60" height="40" fill="#e61919"/>
<text x="30" y="120" font-family="DejaVu Sans" font-size="40" fill="#0000cc">Hello</text>
</svg>
)svg";

// A clip, a gradient and arrowheads by markers, which Inkscape's EPS holds as a clip, a shading
// and paths; and a half-transparent box and circle over an opaque one, which it holds as pictures.
const char* kFeaturesSVG = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="160" viewBox="0 0 200 160">
<defs><clipPath id="c"><circle cx="50" cy="50" r="40"/></clipPath>
<linearGradient id="g"><stop offset="0" stop-color="#e61919"/><stop offset="1" stop-color="#0000cc"/></linearGradient>
<marker id="a" viewBox="0 0 10 10" refX="5" refY="5" markerWidth="6" markerHeight="6" orient="auto-start-reverse">
<path d="M0 0 L10 5 L0 10 z" fill="#e61919"/></marker></defs>
<g clip-path="url(#c)"><rect x="0" y="0" width="100" height="50" fill="#009900"/><rect x="0" y="50" width="100"
 height="50" fill="#0000cc"/></g>
<rect x="110" y="10" width="80" height="60" fill="url(#g)"/>
<path d="M20 150 L100 100 L180 150" fill="none" stroke="#0000cc" stroke-width="4" marker-start="url(#a)"
 marker-end="url(#a)"/>
</svg>
)svg";

const char* kTransparentSVG = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="160" viewBox="0 0 200 160">
<rect x="10" y="10" width="110" height="90" fill="#e61919"/>
<rect x="70" y="50" width="110" height="90" fill="#0000cc" fill-opacity="0.5"/>
<circle cx="50" cy="120" r="30" fill="#009900" opacity="0.7"/>
</svg>
)svg";

// A picture as cairo writes one, its data in the file after the procedure that draws it, read
// through an ASCII85 filter on currentfile: the data's last ( opens no string that would run on
// over the grestore and the blue box after it. A red box before, a green one after.
const char* kFileDataPicture = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 200\n%%EndComments\n%%BeginProlog\n"
    "/cairo_flush_ascii85_file { cairo_ascii85_file status { cairo_ascii85_file flushfile } if } def\n"
    "/cairo_image { image cairo_flush_ascii85_file } def\n%%EndProlog\n%%Page: 1 1\n"
    "0.9 0.1 0.1 setrgbcolor 10 10 moveto 90 10 lineto 90 90 lineto 10 90 lineto closepath fill\n"
    "gsave\n% Fallback Image: x=110 y=10 w=80 h=80 res=300ppi size=256\n110 10 translate 80 80 scale\n"
    "/cairo_ascii85_file currentfile /ASCII85Decode filter def\n/DeviceGray setcolorspace\n"
    "<< /ImageType 1 /Width 16 /Height 16 /BitsPerComponent 8 /Decode [ 0 1 ] /DataSource cairo_ascii85_file\n"
    " /ImageMatrix [ 16 0 0 -16 0 16 ] >>\ncairo_image\n"
    "*%ibO<h4bW&lIH+^>k%_%_D)'_UqgkG]jL!VH?9s?0'MH[CP?rbj9iUNrQNNm'GsPEMc`moq\n"
    "%Z\"T5+57-E[J[2BE`oF>cRDI;9nV&08<k=FU`/3[+tH$GV0Y:gO.@(4Jsj!jF\\JXSNHujVN]\n"
    "s:@`HZTem2>6-8r#8Zm`$ed4heJIt7I=#&o^&:Si`-%IFd\\:`Fo!_j<Gd8DqTHSdMc?$8)D%\n"
    ".38M_JF#Efa8YK>VPi_#s>ha^7>SZ1Gt\\6#j38Wq!DfB!g*o*S0r:Q@QV?Gm74D'5(Ys^.BC\n"
    "O+2%8sirfjnW8AC#Uo[`o+b'$VXK\\@q2~>\n"
    "grestore\n0 0 0.8 setrgbcolor 10 110 moveto 90 110 lineto 90 190 lineto 10 190 lineto closepath fill\n"
    "0 0.6 0 setrgbcolor 110 110 moveto 190 110 lineto 190 190 lineto 110 190 lineto closepath fill\nshowpage\n";

std::vector<Case> InkscapeCases()
{
    std::vector<Case> cases;
    if (!Have("inkscape")) {
        Missing("inkscape");
        return cases;
    }
    // Inkscape names what it writes by the type it writes.
    auto inkscape = [](const char* type) {
        return std::string("HOME=\"$PWD/home\" inkscape drawing.svg --export-type=") + type + " 2>/dev/null && mv drawing."
            + type + " \"$EPS\"";
    };
    // Its page is set by its own procedure before anything is drawn.
    cases.push_back({ "Inkscape PostScript with a word", "",
        std::string("cat > drawing.svg <<'END'\n") + kWordSVG + "END\n" + inkscape("ps"), {},
        { "Ghostscript flattened", "(text as outlines)" }, 0.1, 0.8 });
    cases.push_back({ "Inkscape EPS clip gradient and markers", "",
        std::string("cat > drawing.svg <<'END'\n") + kFeaturesSVG + "END\n" + inkscape("eps"), {},
        { "Ghostscript flattened" }, 0.1, 0.8, { "left out", "gradients" } });
    // At PostScript's level 2 its gradient is a picture too, its data in the file after the
    // operator that draws it: only that is said, and the arrowheads after it come in.
    cases.push_back({ "Inkscape level 2 PostScript gradient", "",
        std::string("cat > drawing.svg <<'END'\n") + kFeaturesSVG + "END\nHOME=\"$PWD/home\" inkscape drawing.svg "
            + "--export-type=ps --export-ps-level=2 2>/dev/null && mv drawing.ps \"$EPS\"", {},
        { "transparent areas and gradients, which the file holds as pictures, were left out" }, 0.5, 0,
        { "images", "text" } });
    // What it holds as pictures is said; the opaque box comes in.
    cases.push_back({ "Inkscape EPS transparency", "",
        std::string("cat > drawing.svg <<'END'\n") + kTransparentSVG + "END\n" + inkscape("eps"), {},
        { "transparent areas and gradients, which the file holds as pictures, were left out" }, 0.5, 0 });
    return cases;
}

// groff's own PostScript, a picture and a table, with a bounding box line put in its header as
// a person makes an EPS file of it: its prolog sets the page size.
const char* kGroffSource = ".PS\nbox \"Box\" fill 0.3; arrow; circle \"C\" rad 0.4; arrow; ellipse dashed\n.PE\n"
                           ".TS\nbox tab(:);\nc | c.\nA:B\n_\n1:2\n.TE\n";

// A TikZ picture through dvips -E, whose box counts characters and rules alone: the box is put in
// by Ghostscript's bbox device, as ps2eps does.
std::string TikZ(const std::string& picture)
{
    return "cat > tikz.tex <<'END'\n\\documentclass{article}\\usepackage{tikz}\\usetikzlibrary{patterns}"
           "\\pagestyle{empty}\\begin{document}\\begin{tikzpicture}\n"
        + picture
        + "\n\\end{tikzpicture}\\end{document}\nEND\nlatex -interaction=batchmode tikz.tex >/dev/null && "
          "dvips -q -E tikz.dvi -o tikz.eps && box=$(gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox tikz.eps 2>&1 | "
          "grep '^%%BoundingBox') && sed \"s/^%%BoundingBox: .*/$box/\" tikz.eps > \"$EPS\"";
}

std::vector<Case> TypesettingCases()
{
    std::vector<Case> cases;
    if (Have("groff"))
        cases.push_back({ "groff PostScript with a box line", "",
            std::string("cat > doc.tr <<'END'\n") + kGroffSource
                + "END\ngroff -p -t -Tps doc.tr > doc.ps && box=$(gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox doc.ps "
                  "2>&1 | grep '^%%BoundingBox') && { echo '%!PS-Adobe-3.0 EPSF-3.0'; echo \"$box\"; tail -n +2 doc.ps; } "
                  "> \"$EPS\"",
            {}, { "Ghostscript flattened", "(text as outlines)" }, 0.1, 0.8 });
    else
        Missing("groff");
    if (!Have("latex") || !Have("dvips") || RunCommand("kpsewhich tikz.sty >/dev/null").status != 0) {
        Missing("latex, dvips or TikZ");
        return cases;
    }
    cases.push_back({ "dvips TikZ shadings and a clip", "",
        TikZ("\\shade[left color=red,right color=blue] (0,0) rectangle (3,2); \\shade[ball color=blue] (4.5,1) "
             "circle (1); \\begin{scope}\\clip (7,1) circle (1); \\fill[green!60!black] (6,0) rectangle (7,2); "
             "\\fill[yellow] (7,0) rectangle (8,2);\\end{scope}"),
        {}, { "Ghostscript flattened" }, 0.15, 0.8 });
    return cases;
}

// Plots, graphs and pictures as their programs write them.
std::vector<Case> PlotCases()
{
    std::vector<Case> cases;
    if (Have("gnuplot")) {
        cases.push_back({ "gnuplot dashed lines over a filled curve", "",
            "printf \"set terminal postscript eps color dashed size 3,2\\nset output ARG1\\nset key off\\n"
            "set style fill solid 0.6\\nplot [0:10] sin(x)*3+5 with filledcurves y1=0 lc rgb '#dd0000', "
            "x with lines dt 2 lw 3 lc rgb '#0000cc'\\n\" > p.gp && gnuplot -c p.gp \"$EPS\"",
            {}, { "Ghostscript flattened" }, 0.15, 0.8 });
        // A map of some 5,000 cells and strokes, more than a layer takes: the part imported is said.
        cases.push_back({ "gnuplot pm3d map", "",
            "printf \"set terminal postscript eps color size 3,2\\nset output ARG1\\nset pm3d map\\n"
            "set isosamples 20\\nsplot x*y\\n\" > p.gp && gnuplot -c p.gp \"$EPS\"",
            {}, { "too many", "Only part" }, 0.5, 0 });
    } else {
        Missing("gnuplot");
    }
    if (Have("dot"))
        cases.push_back({ "graphviz gradient fills", "",
            "echo 'graph { node [style=filled shape=circle]; e [fillcolor=\"red:blue\" style=radial]; "
            "f [fillcolor=\"yellow:green\" gradientangle=90]; e -- f -- g; g [shape=polygon sides=7 "
            "peripheries=3 fillcolor=orange]; }' | dot -Teps > \"$EPS\"",
            {}, { "Ghostscript flattened" }, 0.1, 0.8 });
    else
        Missing("graphviz");
    // A picture alone comes in as nothing, which is said, in CMYK as in RGB.
    cases.push_back({ "ImageMagick CMYK picture", "",
        "convert -size 60x40 xc:white -fill red -draw 'rectangle 5,5 30,20' -colorspace CMYK \"eps3:$EPS\"", {},
        { "Nothing could be imported", "images" }, 0 });
    if (Have("pdftocairo"))
        cases.push_back({ "pdftocairo shading in a clip", "",
            "printf '%%!PS\\n<< /PageSize [200 160] >> setpagedevice\\n0.9 0.1 0.1 setrgbcolor 10 100 80 50 rectfill\\n"
            "0 0.6 0 setrgbcolor 6 setlinewidth 120 140 moveto 190 140 lineto 155 70 lineto closepath stroke\\n"
            "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [10 0 90 0] /Function << /FunctionType 2 /Domain [0 1] "
            "/C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> gsave 10 10 80 60 rectclip shfill grestore showpage\\n' > page.ps && "
            "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sOutputFile=page.pdf page.ps && "
            "pdftocairo -eps page.pdf \"$EPS\"",
            {}, { "Ghostscript flattened" }, 0.1, 0.8, { "gradients" } });
    else
        Missing("poppler-utils (pdftocairo)");
    return cases;
}

} // namespace

TEST_F(EPSWriters, WritersToolsMatchGhostscript)
{
    if (!Judges())
        GTEST_SKIP() << "Ghostscript or ImageMagick is not installed (tools/install-deps.sh test brings them)";
    // The picture is left out and said; the boxes around it come in, each in its colour.
    Check({ "picture data after the procedure that draws it", kFileDataPicture, "",
        { { 0.25f, 0.25f, kBlue }, { 0.75f, 0.25f, kGreen }, { 0.25f, 0.75f, kRed } },
        { "transparent areas and gradients, which the file holds as pictures, were left out" }, 0.5, 0,
        { "text", "images" } });
    for (const Case& c : InkscapeCases())
        Check(c);
    for (const Case& c : TypesettingCases())
        Check(c);
    for (const Case& c : PlotCases())
        Check(c);
}
