// More writers' EPS and PostScript, each made at test time by the writer's own tool where it is
// installed (passed over with a word where it is not), imported and set beside Ghostscript's
// drawing of the same file.
#include "eps_writers_fixture.h"

namespace {

void Missing(const char* what) { std::printf("skipped: %s is not installed\n", what); }

// A red box away from the page's corner and a word beside it, as Inkscape's PostScript holds
// them: its page set by setpagedevice, which starts the page's coordinates afresh.
const char* kWordSVG = R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="160" viewBox="0 0 200 160">
<rect x="20" y="20" width="60" height="40" fill="#e61919"/>
<text x="30" y="120" font-family="DejaVu Sans" font-size="40" fill="#0000cc">Hello</text>
</svg>
)";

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
        {}, { "Ghostscript flattened" }, 0.1, 0.8 });
    return cases;
}

} // namespace

TEST_F(EPSWriters, WritersToolsMatchGhostscript)
{
    if (!Judges())
        GTEST_SKIP() << "Ghostscript or ImageMagick is not installed (tools/install-deps.sh test brings them)";
    for (const Case& c : InkscapeCases())
        Check(c);
    for (const Case& c : TypesettingCases())
        Check(c);
}
