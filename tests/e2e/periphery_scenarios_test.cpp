// The shell's small windows as a new user meets them: the splash and welcome screens of a first
// start, and the content library browsing a Library folder.
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "celvane_session.h"
#include "interface_fonts.h"
#include "qv_font.h"
#include "qv_menu.h"
#include "qv_menu_bar.h"

namespace {

const char* kUntitled = "Untitled.celv - Celvane";

class PeripheryScenarios : public CelvaneSession {
protected:
    bool WaitForOpened(const std::string& part, int ms = kPatienceMs)
    {
        return WaitUntil([&] { return fRoot.Get("opened.txt").find(part) != std::string::npos; }, ms);
    }
    std::unique_ptr<ScopedEnv> fAppFolder;
};

} // namespace

// The splash closes by itself and the welcome screen follows; its guide region opens the
// quick-start guide and leaves it up, "don't show again" closes it for good.
TEST_F(PeripheryScenarios, FirstStartShowsSplashAndWelcomeUntilSwitchedOff)
{
    fFreshStart = true;
    Start();
    ASSERT_TRUE(WaitForTitle(kAppName)) << "the splash screen: " << Output();
    ASSERT_TRUE(WaitForNoTitle(kAppName, 8000)) << "the splash closes by itself";
    ASSERT_TRUE(WaitForTitle(kAppName)) << "the welcome screen: " << Output();
    ClickIn(kAppName, 46, 121);
    EXPECT_TRUE(WaitForOpened("Help/quick_start.html")) << fRoot.Get("opened.txt");
    EXPECT_TRUE(WaitForTitle(kAppName, 1000)) << "the guide leaves the welcome screen up";
    ClickIn(kAppName, 100, 440);
    ASSERT_TRUE(WaitForNoTitle(kAppName));
    ASSERT_TRUE(WaitForTitle(kUntitled));
    // The library opens too once the welcome screen has gone, over the canvas (x 102 to 1037,
    // y 68 to 734 of the window) where it hides no panel.
    ASSERT_TRUE(WaitForTitle("Content Library")) << Output();
    ScreenBox window;
    ScreenBox library;
    ASSERT_TRUE(WindowBox(kUntitled, window));
    ASSERT_TRUE(WindowBox("Content Library", library));
    EXPECT_GE(library.x, window.x + 102);
    EXPECT_LE(library.x + library.width, window.x + 1037);
    EXPECT_GE(library.y, window.y + 68);
    EXPECT_LE(library.y + library.height, window.y + 734);
    EXPECT_EQ(Quit(kUntitled), 0) << Output();
    EXPECT_EQ(Setting("WelcomeScreen"), "FALSE");

    Start();
    ASSERT_TRUE(WaitForTitle(kAppName)) << "the splash screen again";
    ASSERT_TRUE(WaitForNoTitle(kAppName, 8000));
    EXPECT_FALSE(WaitForTitle(kAppName, 5000)) << "no welcome screen once switched off";
    EXPECT_EQ(Quit(kUntitled), 0) << Output();
}

// Ctrl+Shift+L opens the library on a folder of a document with its picture, a lone picture and a
// sub-folder: three cells, the document showing its picture.
TEST_F(PeripheryScenarios, LibraryShowsTheItemsOfItsFolder)
{
    const std::string app = LinkedAppFolder("Library").string();
    std::filesystem::create_directories(app + "/Library/Props");
    fRoot.Put("app/Library/Walk.celv", "not read by the library");
    ASSERT_EQ(RunProgram({ "convert", "-size", "64x64", "xc:#ff0000", "png:" + app + "/Library/Walk.png" },
                  "", nullptr),
        0);
    ASSERT_EQ(RunProgram({ "convert", "-size", "64x64", "xc:#00ff00", "png:" + app + "/Library/Tree.png" },
                  "", nullptr),
        0);
    fAppFolder = std::make_unique<ScopedEnv>("CELVANE_APP_FOLDER", app.c_str());

    Start();
    ASSERT_TRUE(WaitForTitle(kUntitled)) << Output();
    KeysTo(kUntitled, "ctrl+shift+l");
    ASSERT_TRUE(WaitForTitle("Content Library")) << Output();
    ScreenBox library;
    ASSERT_TRUE(WindowBox("Content Library", library));
    // Props, Tree, Walk in three cells of 96 pixels: Tree's picture green, Walk's red.
    std::string shot;
    std::string tree, walk;
    shot = ShotWhen("library", [&](const std::string& seen) {
        tree = PixelText(seen, library.x + 8 + 96 + 48, library.y + library.height - 240 + 20 + 8 + 32);
        walk = PixelText(seen, library.x + 8 + 192 + 48, library.y + library.height - 240 + 20 + 8 + 32);
        return tree == "0,255,0" && walk == "255,0,0";
    });
    EXPECT_EQ(tree, "0,255,0");
    EXPECT_EQ(walk, "255,0,0");
    EXPECT_EQ(Quit(kUntitled), 0) << Output();
    EXPECT_EQ(Setting("LibraryWnd_Open"), "TRUE");
    EXPECT_EQ(Setting("LibraryIconSize"), "64");
}

// Help > Quick Start Guide, Help > Help, Help > What Scripts May Not Do and Help > Open Content
// Library hand the shipped pages and the library folder of the program's own folder to the
// desktop's viewer, and no alert follows.
TEST_F(PeripheryScenarios, HelpMenuOpensTheShippedGuidesInTheDesktopViewer)
{
    Start();
    ASSERT_TRUE(WaitForTitle(kUntitled)) << Output();
    ScreenBox window;
    ASSERT_TRUE(WindowBox(kUntitled, window));
    const std::filesystem::path app = std::filesystem::path(CELVANE_APP).parent_path();
    const struct {
        int item;
        std::filesystem::path page;
    } items[] = { { 0, app / "Help/quick_start.html" }, { 1, app / "Help/user_guide.html" },
        { 2, app / "Help/scripting/limits.html" }, { 3, app / "Library" } };
    for (const auto& item : items) {
        SCOPED_TRACE(item.page);
        std::filesystem::remove(fRoot.File("opened.txt"));
        ChooseMenuItem(window, 8, item.item);
        ASSERT_TRUE(WaitForOpened(item.page.filename().string())) << fRoot.Get("opened.txt");
        std::string opened = fRoot.Get("opened.txt");
        opened.erase(opened.find('\n'));
        EXPECT_TRUE(std::filesystem::equivalent(opened, item.page)) << opened;
        EXPECT_FALSE(WaitForTitle(kAppName, 1000)) << "an alert";
    }
    EXPECT_EQ(Quit(kUntitled), 0) << Output();
}

// Places, sizes and the library's icon size at the ends of the 32-bit range: the program starts
// with its windows on the 1280 x 1024 screen, the library at the largest icon size a screen
// holds, and quits as usual.
TEST_F(PeripheryScenarios, ExtremeSizesInTheSettingsAreClampedToTheScreen)
{
    std::ifstream fixture(std::string(CELVANE_FUZZ_SEEDS) + "/settings/extreme_sizes.settings");
    PutSettings(std::string(std::istreambuf_iterator<char>(fixture), std::istreambuf_iterator<char>()));
    Start();
    ASSERT_TRUE(WaitForTitle(kUntitled)) << Output();
    ScreenBox main;
    ASSERT_TRUE(WindowBox(kUntitled, main));
    EXPECT_LE(main.width, 1280);
    EXPECT_LE(main.height, 1024);
    EXPECT_EQ(Quit(kUntitled), 0) << Output();
    EXPECT_EQ(Setting("LibraryIconSize"), "16384");
}

namespace {

// The main window's menus, found as the menu bar lays them out, and a few measures of what the
// screen shows.
class PeripheryMenus : public CelvaneSession {
protected:
    void Click(int x, int y)
    {
        PointerTo(x, y);
        ClickHere();
    }
    // The canvas inside the frame guides, once the window has drawn them.
    ScreenBox Canvas()
    {
        ScreenBox frame;
        ShotWhen("frame", [&](const std::string& shot) { return (frame = ColourBox(shot, kFrameGuide)).width > 0; });
        return { frame.x + 4, frame.y + 4, frame.width - 8, frame.height - 8 };
    }
    // Until the canvas differs from the picture by more (or, with `more` false, no more) than
    // `pixels`; the last count.
    long CanvasSettles(const std::string& before, const ScreenBox& canvas, long pixels, bool more)
    {
        long differs = -1;
        ShotWhen("settled", [&](const std::string& shot) {
            differs = BoxDiffers(shot, before, canvas);
            return more ? differs > pixels : differs <= pixels;
        });
        return differs;
    }
    // Ctrl+Q on a changed document: No to saving its changes; the exit status.
    int QuitWithoutSaving()
    {
        KeysTo(kUntitled, "ctrl+q");
        if (WaitForTitle(kAppName))
            KeysTo(kAppName, "n");
        return WaitForExit();
    }
    // The box of the pixels of exactly that colour within the box of the picture (screen pixels).
    ScreenBox ColourWithin(const std::string& picture, const ScreenBox& within, const std::string& colour)
    {
        const std::string crop = fRoot.File("within.png");
        RunProgram({ "convert", picture, "-crop",
                       std::to_string(within.width) + "x" + std::to_string(within.height) + "+"
                           + std::to_string(within.x) + "+" + std::to_string(within.y),
                       "+repage", "png:" + crop },
            "", nullptr);
        ScreenBox box = ColourBox(crop, colour);
        box.x += within.x;
        box.y += within.y;
        return box;
    }
    // Starts the program and picks File > Import > EPS File... for the file of the test's folder;
    // the canvas.
    ScreenBox StartAndImport(const char* name, std::string* before = nullptr)
    {
        // Without the shipped library the import commands head the submenu.
        fExtraEnv.push_back("CELVANE_APP_FOLDER=" + LinkedAppFolder("Library").string());
        Start();
        EXPECT_TRUE(WaitForTitle(kUntitled)) << Output();
        ScreenBox window;
        EXPECT_TRUE(WindowBox(kUntitled, window));
        const ScreenBox canvas = Canvas();
        EXPECT_GT(canvas.width, 200) << "no frame guides on the canvas";
        if (before)
            *before = SteadyShot("before-import", window);
        int x = 0, y = 0, line = 0;
        OpenMenu(window, 0, 10, x, y, line);
        // The Import item opens its submenu beside the File menu; its sixth item is EPS File.
        // The submenu opens once the pointer rested on its item: its items are there once what
        // stood beside the menu changed.
        const ScreenBox submenu { x + 240, y, 60, 6 * line };
        const std::string closed = Screenshot("submenu-closed");
        RunProgram({ "xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y) }, "", nullptr);
        ShotWhen("submenu-open", [&](const std::string& shot) { return BoxDiffers(closed, shot, submenu) > 20; });
        RunProgram({ "xdotool", "mousemove", "--sync", std::to_string(x + 270), std::to_string(y) }, "", nullptr);
        Click(x + 270, y + 5 * line);
        EXPECT_TRUE(WaitForTitle("Import")) << Output();
        KeysTo("Import", "ctrl+a");
        TypeTo("Import", fRoot.File(name));
        KeysTo("Import", "Return");
        return canvas;
    }
    // The rows of text in the box: bands of rows holding dark pixels.
    int TextRows(const std::string& shot, const ScreenBox& box)
    {
        RunProgram(
            { "sh", "-c",
                "convert '" + shot + "' -crop " + std::to_string(box.width) + "x" + std::to_string(box.height)
                    + "+" + std::to_string(box.x) + "+" + std::to_string(box.y)
                    + " +repage -colorspace gray -threshold 40% -negate -scale 1x! -threshold 1% txt:- > '"
                    + fRoot.File("rows.txt") + "'" },
            "", nullptr);
        int rows = 0;
        bool inRow = false;
        std::istringstream lines(fRoot.Get("rows.txt"));
        for (std::string line; std::getline(lines, line);) {
            if (line.empty() || line[0] == '#')
                continue;
            const bool on
                = line.find("white") != std::string::npos || line.find("#FFFFFF") != std::string::npos;
            rows += on && !inRow;
            inRow = on;
        }
        return rows;
    }
};

} // namespace

// Help > About Scripts lists every shipped tool script, one row each under its group headings.
TEST_F(PeripheryMenus, AboutScriptsListsTheInstalledToolScripts)
{
    Start();
    ASSERT_TRUE(WaitForTitle(kUntitled)) << Output();
    ScreenBox window;
    ASSERT_TRUE(WindowBox(kUntitled, window));
    ChooseMenuItem(window, 8, 8);
    ASSERT_TRUE(WaitForTitle("Installed Scripts")) << Output();
    ScreenBox dialog;
    ASSERT_TRUE(WindowBox("Installed Scripts", dialog));
    int tools = 0;
    const std::filesystem::path scripts = std::filesystem::path(CELVANE_APP).parent_path() / "scripts/tool";
    for (const auto& entry : std::filesystem::directory_iterator(scripts))
        tools += entry.path().extension() == ".lua";
    ASSERT_GT(tools, 10);
    // The list scrolls: its visible part is full of rows, well beyond a title and a button. The
    // text column leaves out the frame, the icons and the scroll bar.
    const ScreenBox list { dialog.x + 40, dialog.y + 30, dialog.width - 120, 260 };
    int rows = 0;
    ShotWhen("scripts", [&](const std::string& shot) { return (rows = TextRows(shot, list)) >= 8; });
    EXPECT_GE(rows, 8) << "rows of the installed scripts";
    KeysTo("Installed Scripts", "Return");
    EXPECT_TRUE(WaitForNoTitle("Installed Scripts"));
    EXPECT_EQ(Quit(kUntitled), 0) << Output();
}

// Ctrl+T in the vector layer: the text "AB" becomes filled shapes on the canvas; Ctrl+Z takes
// them away again.
TEST_F(PeripheryMenus, InsertTextDrawsShapesThatUndoRemoves)
{
    Start();
    ASSERT_TRUE(WaitForTitle(kUntitled)) << Output();
    const ScreenBox canvas = Canvas();
    ASSERT_GT(canvas.width, 200) << "no frame guides on the canvas";
    const std::string before = SteadyShot("before", canvas);
    KeysTo(kUntitled, "ctrl+t");
    ASSERT_TRUE(WaitForTitle("Insert Text")) << Output();
    KeysTo("Insert Text", "ctrl+a");
    TypeTo("Insert Text", "AB");
    KeysTo("Insert Text", "Return");
    ASSERT_TRUE(WaitForNoTitle("Insert Text"));
    EXPECT_GT(CanvasSettles(before, canvas, 500, true), 500) << "the letters on the canvas";
    KeysTo(kUntitled, "ctrl+z");
    EXPECT_LE(CanvasSettles(before, canvas, 20, false), 20) << "the canvas after undo";
    EXPECT_EQ(QuitWithoutSaving(), 0) << Output();
}

// File > Import > EPS File...: a red triangle comes in as a new vector layer, red on the canvas.
TEST_F(PeripheryMenus, ImportedEPSTriangleShowsRed)
{
    fRoot.Put("triangle.eps",
        "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 200\n%%+ procset Adobe_cmykcolor\n%%EndSetup\n"
        "0 1 1 0 k\n20 20 m\n180 20 l\n100 180 l\nf\n");
    const ScreenBox canvas = StartAndImport("triangle.eps");
    ASSERT_TRUE(WaitForNoTitle("Import"));
    ScreenBox red;
    ShotWhen("imported",
        // (0 1 1 0 k, the process red, as Ghostscript shows it.)
        [&](const std::string& shot) { return (red = ColourWithin(shot, canvas, "rgb(237,28,36)")).width > 0; });
    // The triangle fills most of the frame.
    EXPECT_GT(red.width, 200) << "red on the canvas";
    EXPECT_GT(red.height, 200);
    EXPECT_EQ(QuitWithoutSaving(), 0) << Output();
}

// A page as cairo writes it, drawn upside down and set right by its first transform, coloured
// through names its prolog gives PostScript's operators: the red band comes in at the top, the
// stroke at the bottom green, and the text the import leaves out is said before the drawing shows.
TEST_F(PeripheryMenus, ImportedCairoPageIsTheRightWayUpAndSaysWhatItLeftOut)
{
    fRoot.Put("page.eps",
        "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 200\n%%EndComments\n%%BeginProlog\n"
        "/q { gsave } bind def\n/Q { grestore } bind def\n/cm { 6 array astore concat } bind def\n"
        "/w { setlinewidth } bind def\n/m { moveto } bind def\n/l { lineto } bind def\n"
        "/re { exch dup neg 3 1 roll 5 3 roll moveto 0 rlineto\n 0 exch rlineto 0 rlineto closepath } bind def\n"
        "/S { stroke } bind def\n/f { fill } bind def\n/rg { setrgbcolor } bind def\n%%EndProlog\n"
        "%%Page: 1 1\nq 0 0 200 200 rectclip\n1 0 0 -1 0 200 cm q\n1 0 0 rg\n10 10 180 60 re f\n"
        "0 1 0 rg\n8 w\n20 180 m 180 180 l S\n10 120 m (Hi) show\nQ Q\nshowpage\n%%EOF\n");
    const ScreenBox canvas = StartAndImport("page.eps");
    ASSERT_TRUE(WaitForNoTitle("Import"));
    ASSERT_TRUE(WaitForTitle(kAppName)) << "no alert about the text left out\n" << Output();
    KeysTo(kAppName, "Return");
    ASSERT_TRUE(WaitForNoTitle(kAppName));
    ScreenBox red, green;
    ShotWhen("imported", [&](const std::string& shot) {
        red = ColourWithin(shot, canvas, "rgb(255,0,0)");
        green = ColourWithin(shot, canvas, "rgb(0,255,0)");
        return red.width > 0 && green.width > 0;
    });
    const int middle = canvas.y + canvas.height / 2;
    EXPECT_GT(red.width, 200) << "red on the canvas";
    EXPECT_LT(red.y + red.height, middle) << "the red band is not at the top";
    EXPECT_GT(green.width, 150) << "the stroke is not green";
    EXPECT_GT(green.y, middle) << "the stroke is not at the bottom";
    EXPECT_EQ(QuitWithoutSaving(), 0) << Output();
}

// A drawing whose preview header places its PostScript past the file's end: the console comes
// up with what is wrong (its exact words are judged beside the reader), no alert, and the
// document stays as it was: nothing on the canvas, nothing to save.
TEST_F(PeripheryMenus, DamagedEPSIsSaidOnTheConsoleAndChangesNothing)
{
    const std::string ps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 200\n%%EndComments\n"
                           "1 0 0 setrgbcolor 20 20 moveto 180 20 lineto 100 180 lineto fill\n%%EOF\n";
    const auto le32 = [](uint32_t v) {
        std::string s(4, '\0');
        for (int i = 0; i < 4; i++)
            s[size_t(i)] = char((v >> (8 * i)) & 0xff);
        return s;
    };
    fRoot.Put("past.eps",
        std::string("\xC5\xD0\xD3\xC6", 4) + le32(90000) + le32(uint32_t(ps.size())) + std::string(16, '\0')
            + std::string("\xFF\xFF", 2) + ps);
    const ScreenBox canvas = StartAndImport("past.eps");
    ASSERT_TRUE(WaitForNoTitle("Import"));
    EXPECT_TRUE(WaitForTitle("Lua Console")) << "nothing said of the damaged file\n" << Output();
    EXPECT_FALSE(WaitForTitle(kAppName, 2000)) << "an alert beside the console's line";
    EXPECT_EQ(ColourWithin(Screenshot("after"), canvas, "rgb(255,0,0)").width, 0) << "the drawing came in";
    EXPECT_EQ(Quit(kUntitled), 0) << Output();
}

// A drawing Ghostscript is slow over (its loop would last minutes): the pane shows over the
// window while the window goes on answering, its Help menu opening and closing, and a click on
// the pane stops the import with the document as it was: nothing on the canvas, nothing to save.
TEST_F(PeripheryMenus, SlowImportLeavesTheWindowAnsweringAndStopsUnchanged)
{
    fRoot.Put("slow.eps",
        "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 200\n%%EndComments\n"
        "1 1 100000 { pop 1 1 100000 { pop } for } for\n1 0 0 setrgbcolor 20 20 160 160 rectfill\nshowpage\n");
    std::string before;
    const ScreenBox canvas = StartAndImport("slow.eps", &before);
    ASSERT_TRUE(WaitForNoTitle("Import"));
    ScreenBox window;
    ASSERT_TRUE(WindowBox(kUntitled, window));
    // The pane, 400 by 72 pixels at the middle of the window.
    const ScreenBox pane { window.x + window.width / 2 - 190, window.y + window.height / 2 - 30, 380, 60 };
    std::string shot = ShotWhen("pane", [&](const std::string& seen) { return BoxDiffers(before, seen, pane) > 2000; });
    ASSERT_GT(BoxDiffers(before, shot, pane), 2000) << "no pane over the window";

    int x = 0, y = 0, line = 0;
    const std::string closed = Screenshot("help-closed");
    OpenMenu(window, 8, 2, x, y, line);
    const ScreenBox items { x - 26, y - 2 * line - line / 2, 60, 3 * line };
    EXPECT_GT(BoxDiffers(closed, Screenshot("help-open"), items), 20) << "the Help menu did not open";
    KeysTo(kUntitled, "Escape");
    EXPECT_LE(BoxDiffers(closed, ShotWhen("help-closed-again", [&](const std::string& seen) {
        return BoxDiffers(closed, seen, items) <= 20;
    }), items), 20) << "the Help menu did not close";

    PointerTo(pane.x + pane.width / 2, pane.y + pane.height / 2);
    ClickHere();
    shot = ShotWhen("stopped", [&](const std::string& seen) { return BoxDiffers(before, seen, pane) < 50; });
    EXPECT_LT(BoxDiffers(before, shot, pane), 50) << "the pane stayed";
    EXPECT_FALSE(WaitForTitle(kAppName, 2000)) << "a stopped import says nothing";
    EXPECT_EQ(ColourWithin(Screenshot("after"), canvas, "rgb(255,0,0)").width, 0) << "the drawing came in";
    // An untouched document quits without asking to save it.
    EXPECT_EQ(Quit(kUntitled), 0) << Output();
}

// The shipped library as a new user meets it: its three folders; a double click opens Characters,
// whose two documents show their thumbnails.
TEST_F(PeripheryMenus, TheShippedLibraryListsItsItems)
{
    const std::filesystem::path shipped
        = std::filesystem::canonical(std::filesystem::path(CELVANE_APP).parent_path() / "Library");
    Start();
    ASSERT_TRUE(WaitForTitle(kUntitled)) << Output();
    const ScreenBox canvas = Canvas();
    ASSERT_GT(canvas.width, 200) << "no frame guides on the canvas";
    KeysTo(kUntitled, "ctrl+shift+l");
    ASSERT_TRUE(WaitForTitle("Content Library")) << Output();
    ScreenBox library;
    ASSERT_TRUE(WindowBox("Content Library", library));
    // Cells of 96 pixels from (8, 8) of the grid, the grid 20 pixels under the client's top, the
    // 64-pixel picture at the top of each cell.
    const int gridX = library.x + 8;
    const int gridY = library.y + library.height - 240 + 20 + 8;
    const auto cellPicture = [&](int column) { return ScreenBox { gridX + column * 96 + 16, gridY, 64, 64 }; };
    // The mean colour of a box of a picture, or of a whole picture laid over the colour
    // `under`, as "r,g,b".
    const auto mean = [&](const std::string& picture, const ScreenBox* box, const std::string& under = "") {
        std::vector<std::string> args = { "convert", picture };
        if (!under.empty())
            args.insert(args.end(), { "-background", "rgb(" + under + ")", "-flatten" });
        if (box)
            args.insert(args.end(), { "-crop",
                std::to_string(box->width) + "x" + std::to_string(box->height) + "+" + std::to_string(box->x)
                    + "+" + std::to_string(box->y),
                "+repage" });
        args.insert(args.end(), { "-alpha", "off", "-resize", "1x1!", "png:" + fRoot.File("mean.png") });
        RunProgram(args, "", nullptr);
        return PixelText(fRoot.File("mean.png"), 0, 0);
    };
    const auto near = [](const std::string& a, const std::string& b) {
        int r1 = 0, g1 = 0, b1 = 0, r2 = 0, g2 = 0, b2 = 0;
        if (std::sscanf(a.c_str(), "%d,%d,%d", &r1, &g1, &b1) != 3
            || std::sscanf(b.c_str(), "%d,%d,%d", &r2, &g2, &b2) != 3)
            return false;
        return std::abs(r1 - r2) <= 16 && std::abs(g1 - g2) <= 16 && std::abs(b1 - b2) <= 16;
    };
    // A double click on the picture of a cell; a click before it brings the window to the front.
    const auto doubleClick = [&](int column) {
        const std::string x = std::to_string(gridX + column * 96 + 48);
        const std::string y = std::to_string(gridY + 32);
        Mouse({ "mousemove", x, y, "click", "1", "click", "--repeat", "2", "--delay", "80", "1" });
    };
    // Backgrounds, Characters, Props: three folder icons alike, over the window's background.
    const ScreenBox folder0 = cellPicture(0);
    const ScreenBox folder2 = cellPicture(2);
    std::string shot;
    std::string background;
    for (int tries = 0; tries < 30; tries++) {
        if (tries)
            usleep(300000);
        shot = Screenshot("root");
        background = PixelText(shot, gridX + 4, gridY + 4);
        if (mean(shot, &folder0) != background)
            break;
    }
    EXPECT_NE(mean(shot, &folder0), background) << "no folder icon";
    EXPECT_TRUE(near(mean(shot, &folder0), mean(shot, &folder2)));
    // A double click counts when the second press is handled within half a second of the first:
    // a machine too busy to redraw in that time needs another.
    const ScreenBox blobCell = cellPicture(0);
    const auto opened = [&] { return !near(mean(Screenshot("opened"), &blobCell), mean(shot, &folder0)); };
    for (int tries = 0; tries < 3 && !opened(); tries++) {
        doubleClick(1);
        WaitUntil(opened, 5000);
    }
    // Blob and Stick Kid, each with the picture beside its document, seen over the window's
    // background. Stick Kid is drawn in thin lines, so its picture shows as the pixels of its
    // cell that are not the background.
    const std::string blob = mean((shipped / "Characters/Blob.png").string(), nullptr, background);
    const std::string plain = fRoot.File("plain.png");
    RunProgram({ "convert", "-size", "1280x1024", "xc:rgb(" + background + ")", "png:" + plain }, "", nullptr);
    std::string seenBlob, seenKid;
    long kidPixels = 0;
    for (int tries = 0; tries < 30; tries++) {
        if (tries)
            usleep(300000);
        shot = Screenshot("characters");
        const ScreenBox first = cellPicture(0);
        const ScreenBox second = cellPicture(1);
        seenBlob = mean(shot, &first);
        seenKid = mean(shot, &second);
        kidPixels = BoxDiffers(shot, plain, second);
        if (near(seenBlob, blob) && kidPixels > 200)
            break;
    }
    EXPECT_TRUE(near(seenBlob, blob)) << seenBlob << " for " << blob;
    EXPECT_GT(kidPixels, 200) << "no picture for Stick Kid";
    EXPECT_FALSE(near(seenKid, seenBlob)) << "Stick Kid shows Blob's picture";
    // A double click on Blob with a document open imports it: Blob appears on the part of the
    // canvas that the library window leaves in view.
    const ScreenBox inView { canvas.x, canvas.y, std::min(canvas.width, library.x - canvas.x),
        std::min(canvas.height, library.y - canvas.y) };
    ASSERT_GT(inView.width, 100);
    ASSERT_GT(inView.height, 100);
    const std::string empty = Screenshot("empty-canvas");
    // A busy machine may take the two presses for two clicks: then another double click.
    long changed = 0;
    for (int tries = 0; tries < 3 && changed <= 500; tries++) {
        doubleClick(0);
        ShotWhen("imported", [&](const std::string& shot) { return (changed = BoxDiffers(shot, empty, inView)) > 500; },
            tries < 2 ? 15000 : kPatienceMs);
    }
    EXPECT_GT(changed, 500) << "Blob on the canvas";
    EXPECT_EQ(QuitWithoutSaving(), 0) << Output();
}
