// Imports as a person makes them through File > Import, under a window manager: each is one
// step of the history, and an alert that follows one holds the main window until it is
// answered. The saved document and the screen judge.
#include <cmath>
#include <cstdint>
#include <sstream>

#include "desktop_scenario.h"
#include "red_square.h"

namespace {

const char* kTitle = "square.celv - Celvane";
constexpr int kEditMenu = 1;

class ImportScenarios : public DesktopScenario {
protected:
    // work/square.celv, one vector layer "Sheet" holding a red square, opened at start; the
    // program's own folder without the shipped library, whose items would head the Import menu.
    void StartWithSquare()
    {
        WriteRedSquareDocument(fRoot.File("work/square.celv"));
        fExtraEnv.push_back("CELVANE_APP_FOLDER=" + LinkedAppFolder("Library").string());
        fMainTitle = kTitle;
        Start({ fRoot.File("work/square.celv") });
        ASSERT_TRUE(WaitForTitle(kTitle)) << Output();
        fCanvas = Canvas();
    }
    // Until the red of an imported drawing shows on the canvas: a drawing is read aside and joins
    // the document once read.
    // The colour shows on the canvas: red by default, or the process red of Illustrator's
    // 0 1 1 0 k, as Ghostscript shows it.
    bool RedShows(const char* colour = "rgb(255,0,0)")
    {
        return WaitUntil([&] { return ColourIn(fCanvas, colour, "canvas").width > 0; });
    }
    // What the saved document holds: its top-level layers and the points of the first one (the
    // square's sheet), "layers N, sheet points N".
    std::string Saved()
    {
        std::istringstream lines(fRoot.Get("work/square.celv"));
        int layers = 0;
        std::string points = "none";
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("layer_type ", 0) == 0)
                layers++;
            const size_t start = line.find_first_not_of("\t ");
            if (layers == 1 && points == "none" && start != std::string::npos && line.compare(start, 7, "points ") == 0)
                points = line.substr(start + 7);
            while (!points.empty() && (points.back() == '\r' || points.back() == ' '))
                points.pop_back();
        }
        return "layers " + std::to_string(layers) + ", sheet points " + points;
    }
    bool Save() { return SaveBy(kTitle, "ctrl+s", fRoot.File("work/square.celv")); }
    // A 16-bit mono WAV of a quiet tone, half a second long.
    void PutTone(const std::string& name)
    {
        const uint32_t rate = 22050;
        const uint32_t samples = rate / 2;
        std::string wav = "RIFF";
        const auto put = [&wav](uint32_t value, int bytes) {
            for (int i = 0; i < bytes; i++)
                wav += char((value >> (8 * i)) & 0xff);
        };
        put(36 + samples * 2, 4);
        wav += "WAVEfmt ";
        put(16, 4);
        put(1, 2);
        put(1, 2);
        put(rate, 4);
        put(rate * 2, 4);
        put(2, 2);
        put(16, 2);
        wav += "data";
        put(samples * 2, 4);
        for (uint32_t i = 0; i < samples; i++)
            put(uint32_t(int16_t(3000 * std::sin(i * 0.125))) & 0xffff, 2);
        fRoot.Put(name, wav);
    }
    ScreenBox fCanvas;
};

// For every kind of import: the points of the sheet deleted, the file imported, then Ctrl+Z takes
// the import out, and the next Ctrl+Z gives the points back. The next row's deletion drops the
// import that was taken back.
TEST_F(ImportScenarios, EachImportIsOneUndoStep)
{
    ASSERT_EQ(RunProgram({ "convert", "-size", "40x40", "xc:red", fRoot.File("red.png") }, "", nullptr), 0);
    fRoot.Put("triangle.eps",
        "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 200\n%%+ procset Adobe_cmykcolor\n%%EndSetup\n"
        "0 1 1 0 k\n20 20 m\n180 20 l\n100 180 l\nf\n");
    fRoot.Put("triangle.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    WriteRedSquareDocument(fRoot.File("object.celv"));
    PutTone("tone.wav");
    const bool movies = HasProgram("ffmpeg");
    if (movies) {
        ASSERT_EQ(RunProgram({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                      "testsrc=size=64x48:rate=24:duration=1", "-pix_fmt", "yuv420p", fRoot.File("clip.avi") },
                      "", nullptr, 60000),
            0);
    }
    ASSERT_NO_FATAL_FAILURE(StartWithSquare());
    const struct {
        int item;
        const char* chooser;
        const char* file;
    } kRows[] = { { 1, "Select Image", "red.png" }, { 5, "Import", "triangle.eps" }, { 0, "Import", "object.celv" },
        { 6, "Import", "triangle.obj" }, { 3, "Select Audio File", "tone.wav" }, { 2, "Select Movie", "clip.avi" } };
    const std::string square = "layers 1, sheet points 4";
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.file);
        if (!movies && row.item == 2)
            continue;
        KeysTo(kTitle, "s");
        KeysTo(kTitle, "ctrl+a");
        KeysTo(kTitle, "Delete");
        ASSERT_NO_FATAL_FAILURE(ImportByMenu(row.item, row.chooser, fRoot.File(row.file)));
        if (row.item == 5) {
            ASSERT_TRUE(RedShows("rgb(237,28,36)")) << "the drawing did not come in";
        }
        EXPECT_TRUE(Save());
        EXPECT_EQ(Saved(), "layers 2, sheet points 0") << "the import did not come in";
        EXPECT_TRUE(SaveBy(kTitle, "ctrl+z ctrl+s", fRoot.File("work/square.celv")));
        EXPECT_EQ(Saved(), "layers 1, sheet points 0") << "the first undo did not take the import back";
        EXPECT_TRUE(SaveBy(kTitle, "ctrl+z ctrl+s", fRoot.File("work/square.celv")));
        EXPECT_EQ(Saved(), square) << "the second undo did not give the points back";
    }
    EXPECT_EQ(Quit(kTitle), 0) << Output();
}

// An alert that follows an import holds the main window as "Save changes?" does: a click on the
// Edit menu opens nothing, and Ctrl+Z and Escape, sent to the main window, reach the alert (the
// canvas would undo the deletion made before and fit its view): Escape answers it. The drawing
// then joins the document, the deletion still standing.
TEST_F(ImportScenarios, TheAlertAfterAnImportHoldsTheWindow)
{
    // Text the import leaves out: it is said in an alert once the drawing is read.
    fRoot.Put("page.eps",
        "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 200\n%%EndComments\n%%BeginProlog\n"
        "/q { gsave } bind def\n/Q { grestore } bind def\n/cm { 6 array astore concat } bind def\n"
        "/w { setlinewidth } bind def\n/m { moveto } bind def\n/l { lineto } bind def\n"
        "/re { exch dup neg 3 1 roll 5 3 roll moveto 0 rlineto\n 0 exch rlineto 0 rlineto closepath } bind def\n"
        "/S { stroke } bind def\n/f { fill } bind def\n/rg { setrgbcolor } bind def\n%%EndProlog\n"
        "%%Page: 1 1\nq 0 0 200 200 rectclip\n1 0 0 -1 0 200 cm q\n1 0 0 rg\n10 10 180 60 re f\n"
        "0 1 0 rg\n8 w\n20 180 m 180 180 l S\n10 120 m (Hi) show\nQ Q\nshowpage\n%%EOF\n");
    ASSERT_NO_FATAL_FAILURE(StartWithSquare());
    KeysTo(kTitle, "s");
    KeysTo(kTitle, "ctrl+a");
    KeysTo(kTitle, "Delete");
    ASSERT_NO_FATAL_FAILURE(ImportByMenu(5, "Import", fRoot.File("page.eps")));
    ASSERT_TRUE(WaitForTitle(kAppName)) << "no alert after the import\n" << Output();

    // The Edit menu's first items, where they would open below its title.
    const ScreenBox client = ClientBox(kTitle);
    const std::string before = SteadyShot("alert-up", { client.x, client.y, client.width, 200 });
    CreateInterfaceFonts();
    QV_MenuBar bar;
    for (const char* title : { "File", "Edit" })
        bar.AddMenu(new QV_Menu(title));
    const QV_Rect edit = bar.TitleRect(kEditMenu);
    DeleteInterfaceFonts();
    const ScreenBox items { client.x + edit.left + 4, client.y + edit.bottom + 3, 80, 60 };
    ClickInWindow(kTitle, (edit.left + edit.right) / 2, (edit.top + edit.bottom) / 2);
    EXPECT_TRUE(WaitForTitle(kAppName, 1000)) << "the click on the main window took the alert away";
    EXPECT_LE(BoxDiffers(before, SteadyShot("after-click", items), items), 20) << "the Edit menu opened";

    Focus(kTitle);
    Key("ctrl+z");
    Key("Escape");
    EXPECT_TRUE(WaitForNoTitle(kAppName)) << "Escape did not answer the alert";
    ASSERT_TRUE(RedShows()) << "the drawing did not come in";
    EXPECT_TRUE(Save());
    EXPECT_EQ(Saved(), "layers 2, sheet points 0") << "Ctrl+Z reached the canvas";
    EXPECT_EQ(Quit(kTitle), 0) << Output();
}

} // namespace
