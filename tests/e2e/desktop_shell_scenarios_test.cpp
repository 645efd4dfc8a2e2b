// The shell's windows under a window manager: Preferences shows its default interpolation with
// its rows lined up, the main window holds its layout at 1000 x 700 and comes back whole, and
// the welcome screen switched off stays off without its click reaching the canvas.
#include "desktop_scenario.h"

namespace {

const char* kUntitled = "Untitled.celv - Celvane";
constexpr int kEditMenu = 1;
constexpr int kPreferencesItem = 13;
constexpr int kWindowMenu = 7;
constexpr int kActionsItem = 4;
// The inside of the playback row's fields.
const char* kFieldColour = "rgb(213,213,213)";

class DesktopShell : public DesktopScenario {
protected:
    // The pointer to that point of the window of that title.
    void PointAt(const std::string& title, int x, int y)
    {
        RunProgram({ "xdotool", "mousemove", "--sync", "--window", WindowId(title), std::to_string(x),
                       std::to_string(y) },
            "", nullptr);
    }
};

// The Options page as it should look: every check box in one column, "Smooth" in the default
// interpolation popup, the canvas still drawn behind it. Escape closes the dialog.
TEST_F(DesktopShell, PreferencesShowTheDefaultInterpolationWithTheRowsInLine)
{
    Start();
    ASSERT_TRUE(WaitForTitle(kUntitled)) << Output();
    const ScreenBox canvas = Canvas();
    const std::string before = Screenshot("before");
    ChooseFromMenu(kEditMenu, kPreferencesItem);
    ASSERT_TRUE(WaitForTitle("Preferences")) << Output();
    const ScreenBox dialog = ClientBox("Preferences");
    ASSERT_GT(dialog.width, 0);
    EXPECT_LE(ScreenSettlesTo(dialog, "desktop_preferences", 100), 100);
    // The canvas above the dialog (and its title bar) is still drawn, its frame guide with it.
    const ScreenBox above { canvas.x - 4, canvas.y - 4, canvas.width + 8, dialog.y - 40 - canvas.y };
    ASSERT_GT(above.height, 10);
    EXPECT_LE(BoxDiffers(Screenshot("open"), before, above), 20) << "the canvas behind the dialog";
    KeysTo("Preferences", "Escape");
    EXPECT_TRUE(WaitForNoTitle("Preferences")) << "Escape closes Preferences";
    EXPECT_EQ(Quit(kUntitled), 0) << Output();
}

// Made 1000 x 700, the playback row keeps its Frame and "of" fields whole; made its old size
// again, the row is centred as it was.
TEST_F(DesktopShell, TheLayoutHoldsAtASmallWindowAndComesBack)
{
    Start();
    ASSERT_TRUE(WaitForTitle(kUntitled)) << Output();
    const ScreenBox canvas = Canvas();
    const ScreenBox before = ClientBox(kUntitled);
    // The playback row's Frame and "of" fields, below the canvas and left of the panels' column.
    const ScreenBox below { before.x, canvas.y + canvas.height, canvas.x + canvas.width - before.x, 120 };
    auto fields = [&](const std::string& shot) { return ColourBox(Crop(shot, below, "below"), kFieldColour); };
    ASSERT_GT(before.width, 1000);
    const std::string whole = Screenshot("whole");
    const std::string id = WindowId(kUntitled);
    ASSERT_EQ(RunProgram({ "xdotool", "windowsize", "--sync", id, "1000", "700" }, "", nullptr), 0);
    ScreenBox small;
    ASSERT_TRUE(WaitUntil([&] { return (small = ClientBox(kUntitled)).width == 1000; }, 60000));
    // The playback row, below the canvas and above the timeline's title.
    EXPECT_LE(ScreenSettlesTo({ small.x + 100, small.y + 425, 600, 24 }, "desktop_playback_1000x700", 60), 60);

    ASSERT_EQ(RunProgram({ "xdotool", "windowsize", "--sync", id, std::to_string(before.width),
                             std::to_string(before.height) },
                  "", nullptr),
        0);
    const ScreenBox wide = fields(whole);
    ASSERT_GT(wide.width, 100) << "no Frame and \"of\" fields below the canvas";
    ScreenBox back;
    EXPECT_TRUE(WaitUntil([&] {
        back = fields(Screenshot("back"));
        return back.x == wide.x && back.width == wide.width;
    }, 60000)) << "the fields at x " << back.x << ", " << back.width << " wide; before at " << wide.x << ", "
               << wide.width << " wide";
    EXPECT_EQ(Quit(kUntitled), 0) << Output();
}

// A first start: the splash, then the welcome screen. Its "Don't show this again" switches it
// off and closes it; nothing else happens (the document stays unchanged, so quitting asks
// nothing), and the next start shows the main window and the library without it.
TEST_F(DesktopShell, TheWelcomeScreenSwitchedOffStaysOffAndItsClickGoesNowhereElse)
{
    fFreshStart = true;
    Start();
    ASSERT_TRUE(WaitForTitle(kAppName)) << "the splash screen: " << Output();
    ASSERT_TRUE(WaitForNoTitle(kAppName)) << "the splash closes by itself";
    ASSERT_TRUE(WaitForTitle(kAppName)) << "the welcome screen: " << Output();
    ClickInWindow(kAppName, 100, 440);
    ASSERT_TRUE(WaitForNoTitle(kAppName)) << "the welcome screen closes";
    ASSERT_TRUE(WaitForTitle("Content Library")) << Output();
    EXPECT_EQ(Quit(kUntitled), 0) << "a question on quitting an unchanged document: " << Output();
    EXPECT_EQ(Setting("WelcomeScreen"), "FALSE");

    Start();
    ASSERT_TRUE(WaitForTitle("Content Library")) << Output();
    EXPECT_FALSE(WindowShown("^" + Escaped(kAppName) + "$")) << "no welcome screen once switched off";
    EXPECT_EQ(Quit(kUntitled), 0) << Output();
}

// The small Actions window's New Action button: resting on it brings its tip; the pointer gone
// to the main window takes the tip away; back on the button, the tip comes again. The tip shows
// for a few seconds only: the Actions window alone is grabbed, which is quick.
TEST_F(DesktopShell, TheActionsWindowsTipsComeAndGoWithThePointer)
{
    Start();
    ASSERT_TRUE(WaitForTitle(kUntitled)) << Output();
    const ScreenBox canvas = Canvas();
    ChooseFromMenu(kWindowMenu, kActionsItem);
    ASSERT_TRUE(WaitForTitle("Actions")) << Output();
    const std::string id = WindowId("Actions");
    auto grab = [&](const std::string& name) {
        const std::string path = fRoot.File(name + ".png");
        RunProgram({ "import", "-window", id, "png:" + path }, "", nullptr);
        return path;
    };
    auto differs = [&](const std::string& a, const std::string& b) {
        RunProgram({ "sh", "-c", "compare -metric AE '" + a + "' '" + b + "' null: 2>'" + fRoot.File("ae.txt") + "'" },
            "", nullptr);
        return std::atol(fRoot.Get("ae.txt").c_str());
    };
    auto away = [&] {
        RunProgram({ "xdotool", "mousemove", "--sync", std::to_string(canvas.CenterX()),
                       std::to_string(canvas.CenterY()) },
            "", nullptr);
    };
    away();
    std::string plain;
    ASSERT_TRUE(WaitUntil([&] {
        plain = grab("no-tip");
        return differs(plain, grab("no-tip-again")) == 0;
    })) << "the Actions window settles";
    for (const char* round : { "first", "again" }) {
        PointAt("Actions", 9, 9);
        PointAt("Actions", 10, 10);
        EXPECT_TRUE(WaitUntil([&] { return differs(plain, grab("tip")) > 300; }, 60000, 50))
            << round << ": the tip of New Action";
        away();
        EXPECT_TRUE(WaitUntil([&] { return differs(plain, grab("gone")) <= 30; }, 60000, 50))
            << round << ": the tip gone with the pointer";
    }
    EXPECT_EQ(Quit(kUntitled), 0) << Output();
}

} // namespace

