// The editor under a window manager, as a person meets it on a desktop: what the canvas does
// reaches the timeline at once, the View items change the canvas, the ruler sets onion skins,
// Escape closes menus and windows, and the Lua console has its menu item.
#include "celvane_session.h"

namespace {

const char* kUntitled = "Untitled.celv - Celvane";
const char* kBatch = "Celvane Batch Export";

// Menus of the menu bar and the items the scenarios choose (separators count as items).
constexpr int kFileMenu = 0;
constexpr int kBatchExportItem = 14;
constexpr int kViewMenu = 6;
constexpr int kShowGridItem = 3;
constexpr int kShowSafeAreaItem = 7;
constexpr int kSelectTracingItem = 10;
constexpr int kShowTracingItem = 11;
constexpr int kWindowMenu = 7;
constexpr int kLuaConsoleItem = 6;

// The timeline's key icons and the ruler's onion-skin dot.
const char* kKeyColour = "rgb(64,96,150)";
const char* kOnionDot = "rgb(48,96,224)";

class DesktopScenarios : public CelvaneDesktopSession {
protected:
    void Click(int x, int y, const std::string& button = "1")
    {
        RunProgram({ "xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", button }, "",
            nullptr);
    }
    // The part of the picture inside the box, as a file of its own ("" when the box lies outside
    // the picture).
    std::string Crop(const std::string& shot, const ScreenBox& box, const std::string& name)
    {
        const std::string crop = fRoot.File(name + ".png");
        std::filesystem::remove(crop);
        if (box.width <= 0 || box.height <= 0 || box.x < 0 || box.y < 0)
            return "";
        RunProgram({ "convert", shot, "-crop",
                       std::to_string(box.width) + "x" + std::to_string(box.height) + "+" + std::to_string(box.x)
                           + "+" + std::to_string(box.y),
                       "+repage", "png:" + crop },
            "", nullptr);
        return std::filesystem::exists(crop) ? crop : "";
    }
    // The box of that colour inside the box of the screen (screen pixels); width 0 when none.
    ScreenBox ColourIn(const ScreenBox& within, const std::string& colour, const std::string& name)
    {
        const std::string crop = Crop(Screenshot(name), within, name + "-crop");
        if (crop.empty())
            return {};
        ScreenBox box = ColourBox(crop, colour);
        box.x += within.x;
        box.y += within.y;
        return box;
    }
    // Until the box of the screen differs from the picture by more than `pixels` (or, with more
    // false, by no more than that); the last count.
    long BoxSettles(const std::string& before, const ScreenBox& box, long pixels, bool more)
    {
        long differs = -1;
        WaitUntil([&] {
            differs = BoxDiffers(Screenshot("settling"), before, box);
            return more ? differs > pixels : differs <= pixels;
        });
        return differs;
    }
    // The screen box of what differs between the box of two pictures; width 0 when nothing.
    ScreenBox DifferenceBox(const std::string& a, const std::string& b, const ScreenBox& box)
    {
        const std::string diff = fRoot.File("difference.png");
        RunProgram({ "sh", "-c",
                       "compare -fuzz 8% -metric AE -compose src -highlight-color white -lowlight-color black '"
                           + Crop(a, box, "diff-a") + "' '" + Crop(b, box, "diff-b") + "' png:'" + diff
                           + "' 2>/dev/null" },
            "", nullptr);
        ScreenBox found = ColourBox(diff, "rgb(255,255,255)");
        found.x += box.x;
        found.y += box.y;
        return found;
    }
    // The canvas inside the frame guides, once two looks in a row find them in one place (the
    // window manager may still be sizing the window at the first).
    ScreenBox Canvas()
    {
        std::string shot;
        ScreenBox frame = WaitForFrameGuide("frame", shot);
        WaitUntil([&] {
            const ScreenBox again = WaitForFrameGuide("frame", shot);
            const bool same = again.x == frame.x && again.y == frame.y && again.width == frame.width
                && again.height == frame.height;
            frame = again;
            return same;
        });
        return { frame.x + 4, frame.y + 4, frame.width - 8, frame.height - 8 };
    }
    // A window manager's frame puts the client area below its title bar, which xdotool's window
    // box does not tell; points given relative to the window itself land where they should.
    std::string WindowId(const std::string& title)
    {
        RunProgram({ "xdotool", "search", "--onlyvisible", "--name", "^" + Escaped(title) + "$" },
            fRoot.File("id.txt"), nullptr);
        const std::string ids = fRoot.Get("id.txt");
        return ids.substr(0, ids.find('\n'));
    }
    void ClickInWindow(const std::string& title, int x, int y)
    {
        RunProgram({ "xdotool", "mousemove", "--sync", "--window", WindowId(title), std::to_string(x),
                       std::to_string(y), "click", "1" },
            "", nullptr);
    }
    // Opens the menu of that index of the main window's menu bar, once the screen shows it; the
    // window point of its item of that index in x and y.
    void OpenMenuOf(int menu, int item, int& x, int& y)
    {
        CreateInterfaceFonts();
        QV_MenuBar bar;
        for (const char* title : { "File", "Edit", "Draw", "Bone", "Animation", "Scripts", "View", "Window", "Help" })
            bar.AddMenu(new QV_Menu(title));
        const QV_Rect rect = bar.TitleRect(menu);
        const int line = gMenuFont ? gMenuFont->LineHeight() : 15;
        DeleteInterfaceFonts();
        const std::string before = Screenshot("menu-closed");
        ClickInWindow(kUntitled, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        const ScreenBox screen { 0, 0, 1280, 1024 };
        WaitUntil([&] { return BoxDiffers(Screenshot("menu-open"), before, screen) > 500; });
        x = rect.left + 30;
        y = rect.bottom + 3 + item * line + line / 2;
    }
    void ChooseFromMenu(int menu, int item)
    {
        int x = 0, y = 0;
        OpenMenuOf(menu, item, x, y);
        ClickInWindow(kUntitled, x, y);
    }
    void Keys(const std::vector<std::string>& keys)
    {
        Focus(kUntitled);
        std::vector<std::string> args = { "xdotool", "key", "--delay", "40" };
        args.insert(args.end(), keys.begin(), keys.end());
        ASSERT_EQ(RunProgram(args, "", nullptr, 30000), 0);
    }
};

// A rectangle drawn at frame 0 and moved with Transform Layer at frame 24: the new key shows in
// the timeline with no further event; a shift-click on the ruler's frame 0 puts the frame-0
// rectangle on the canvas beside the moved one; Show Grid, Show Safe Area and Show Tracing
// Image change the canvas and change it back; the saved file holds the key.
TEST_F(DesktopScenarios, CanvasKeysReachTheTimelineAndTheViewMenuShowsItsGuides)
{
    ASSERT_EQ(RunProgram({ "convert", "-size", "80x60", "xc:rgb(0,200,0)", "png:" + fRoot.File("trace.png") }, "",
                  nullptr),
        0);
    Start();
    ASSERT_TRUE(WaitForTitle(kUntitled)) << Output();
    ScreenBox window;
    ASSERT_TRUE(WindowBox(kUntitled, window));
    const ScreenBox canvas = Canvas();
    ASSERT_GT(canvas.width, 200) << "no frame guides on the canvas";
    // Where the timeline lies: below the canvas area and the playback bar, left of the layers
    // column.
    const int timelineTop = canvas.y + canvas.height + 60;
    const ScreenBox timeline { window.x, timelineTop, canvas.x + canvas.width - window.x,
        window.y + window.height - timelineTop };

    // A rectangle at frame 0, in the canvas's upper left quarter.
    const int x0 = canvas.x + canvas.width / 5, y0 = canvas.y + canvas.height / 5;
    const int x1 = x0 + canvas.width / 5, y1 = y0 + canvas.height / 5;
    Keys({ "r" });
    Drag(x0, y0, x1, y1);
    Keys(std::vector<std::string>(24, "Right"));
    Keys({ "e" });
    // A new document's keys stand at frame 0 alone; frame 24 lies 8 pixels a frame further on.
    EXPECT_LT(ColourIn(timeline, kKeyColour, "frame-0-keys").width, 24 * 4);
    Drag(canvas.CenterX(), canvas.CenterY(), canvas.CenterX() + canvas.width / 4, canvas.CenterY() + canvas.height / 4);
    EXPECT_TRUE(WaitUntil([&] { return ColourIn(timeline, kKeyColour, "keys").width > 24 * 6; }))
        << "the key made on the canvas shows in the timeline by itself";

    // Shift-click on the ruler at frame 0. The ruler's green mark of the layer's first frame
    // starts at frame 1's left edge; frames are 8 pixels apart.
    const ScreenBox green = ColourIn(timeline, "rgb(0,128,0)", "ruler");
    ASSERT_GT(green.width, 0) << "no ruler";
    const std::string beforeOnion = Screenshot("before-onion");
    RunProgram({ "xdotool", "mousemove", "--sync", std::to_string(green.x - 7), std::to_string(green.CenterY()),
                   "keydown", "shift", "click", "1", "keyup", "shift" },
        "", nullptr);
    EXPECT_TRUE(WaitUntil([&] { return ColourIn(timeline, kOnionDot, "onion-dot").width > 0; }))
        << "the onion-skin marker on the ruler";
    EXPECT_GT(BoxSettles(beforeOnion, canvas, 200, true), 200) << "frame 0 drawn over frame 24";
    const ScreenBox onion = DifferenceBox(beforeOnion, Screenshot("onion"), canvas);
    EXPECT_LT(onion.x, x1) << "the onion skin stands where the rectangle was at frame 0";
    EXPECT_LT(onion.y, y1);

    // Each View item changes the canvas and, chosen again, changes it back.
    const std::string plain = Screenshot("plain");
    for (int item : { kShowGridItem, kShowSafeAreaItem }) {
        ChooseFromMenu(kViewMenu, item);
        EXPECT_GT(BoxSettles(plain, canvas, 300, true), 300) << "item " << item << " on";
        ChooseFromMenu(kViewMenu, item);
        EXPECT_LE(BoxSettles(plain, canvas, 20, false), 20) << "item " << item << " off";
    }
    ChooseFromMenu(kViewMenu, kSelectTracingItem);
    ASSERT_TRUE(WaitForTitle("Select Tracing Image")) << Output();
    KeysTo("Select Tracing Image", "ctrl+a");
    TypeTo("Select Tracing Image", fRoot.File("trace.png"));
    KeysTo("Select Tracing Image", "Return");
    ASSERT_TRUE(WaitForNoTitle("Select Tracing Image"));
    EXPECT_GT(BoxSettles(plain, canvas, 300, true), 300) << "the tracing image on the canvas";
    ChooseFromMenu(kViewMenu, kShowTracingItem);
    EXPECT_LE(BoxSettles(plain, canvas, 20, false), 20) << "Show Tracing Image off hides it";
    KeysTo(kUntitled, "ctrl+shift+t");
    EXPECT_GT(BoxSettles(plain, canvas, 300, true), 300) << "its key shows it again";

    // The file holds the key at frame 24.
    KeysTo(kUntitled, "ctrl+s");
    ASSERT_TRUE(WaitForTitle("Save As")) << Output();
    KeysTo("Save As", "ctrl+a");
    TypeTo("Save As", fRoot.File("moved"));
    KeysTo("Save As", "Return");
    ASSERT_TRUE(WaitForTitle("moved.celv - Celvane")) << Output();
    const std::string text = fRoot.Get("moved.celv");
    const size_t translation = text.find("translation", text.find("### layers"));
    ASSERT_NE(translation, std::string::npos) << text;
    EXPECT_NE(text.substr(translation, 200).find("keys 2"), std::string::npos) << text.substr(translation, 200);
    EXPECT_EQ(Quit("moved.celv - Celvane"), 0) << Output();
}

// Escape closes an open menu and the Batch Export window; Window > Lua Console opens the
// console; Ctrl+Q quits with a menu open.
TEST_F(DesktopScenarios, EscapeClosesMenusAndWindowsAndTheConsoleHasItsItem)
{
    Start();
    ASSERT_TRUE(WaitForTitle(kUntitled)) << Output();
    ScreenBox window;
    ASSERT_TRUE(WindowBox(kUntitled, window));
    const ScreenBox canvas = Canvas();
    ASSERT_GT(canvas.width, 200);
    const std::string closed = Screenshot("closed");
    // The View menu opens over the canvas's top left.
    const ScreenBox under { window.x, window.y, canvas.x + canvas.width / 2 - window.x, canvas.height / 2 };
    int x = 0, y = 0;
    OpenMenuOf(kViewMenu, 0, x, y);
    EXPECT_GT(BoxSettles(closed, under, 500, true), 500) << "the open menu";
    KeysTo(kUntitled, "Escape");
    EXPECT_LE(BoxSettles(closed, under, 20, false), 20) << "Escape closed the menu";

    ChooseFromMenu(kFileMenu, kBatchExportItem);
    ASSERT_TRUE(WaitForTitle(kBatch)) << Output();
    KeysTo(kBatch, "Escape");
    EXPECT_TRUE(WaitForNoTitle(kBatch)) << "Escape closed Batch Export";

    ChooseFromMenu(kWindowMenu, kLuaConsoleItem);
    EXPECT_TRUE(WaitForTitle("Lua Console")) << Output();

    // A shortcut is not lost to an open menu: Ctrl+Q closes it and quits.
    OpenMenuOf(kFileMenu, 0, x, y);
    EXPECT_GT(BoxSettles(closed, under, 500, true), 500) << "the open menu";
    KeysTo(kUntitled, "ctrl+q");
    EXPECT_EQ(WaitForExit(), 0) << Output();
}

} // namespace
