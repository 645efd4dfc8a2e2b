// The editor under a window manager, as a person meets it on a desktop: what the canvas does
// reaches the timeline at once, the View items change the canvas, the ruler sets onion skins,
// Escape closes menus and windows, and the Lua console has its menu item.
#include "desktop_scenario.h"

namespace {

const char* kUntitled = "Untitled.celv - Celvane";
const char* kBatch = "Celvane Batch Export";

// Menus of the menu bar and the items the scenarios choose (separators count as items).
constexpr int kFileMenu = 0;
constexpr int kBatchExportItem = 15;
constexpr int kViewMenu = 6;
constexpr int kShowGridItem = 3;
constexpr int kShowSafeAreaItem = 7;
constexpr int kSelectTracingItem = 10;
constexpr int kShowTracingItem = 11;
constexpr int kClearOnionSkinsItem = 13;
constexpr int kWindowMenu = 7;
constexpr int kLuaConsoleItem = 6;

// The timeline's key icons and the ruler's onion-skin dot.
const char* kKeyColour = "rgb(64,96,150)";
const char* kOnionDot = "rgb(48,96,224)";
// The selected row of the Layers panel.
const char* kSelectedRow = "rgb(114,121,184)";

class DesktopScenarios : public DesktopScenario { };

// A rectangle drawn at frame 0 and moved with Transform Layer at frame 24: the new key shows in
// the timeline with no further event; a shift-click on the ruler's frame 0 puts the frame-0
// rectangle on the canvas beside the moved one, and View > Clear Onion Skins takes it away; Show
// Grid, Show Safe Area and Show Tracing Image change the canvas and change it back; the saved
// file holds the key.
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
    Mouse({ "mousemove", std::to_string(green.x - 7), std::to_string(green.CenterY()), "keydown", "shift", "click",
        "1", "keyup", "shift" });
    EXPECT_TRUE(WaitUntil([&] { return ColourIn(timeline, kOnionDot, "onion-dot").width > 0; }))
        << "the onion-skin marker on the ruler";
    EXPECT_GT(BoxSettles(beforeOnion, canvas, 200, true), 200) << "frame 0 drawn over frame 24";
    const ScreenBox onion = DifferenceBox(beforeOnion, Screenshot("onion"), canvas);
    EXPECT_LT(onion.x, x1) << "the onion skin stands where the rectangle was at frame 0";
    EXPECT_LT(onion.y, y1);
    // View > Clear Onion Skins takes the frame away again, from the canvas and from the ruler.
    ChooseFromMenu(kViewMenu, kClearOnionSkinsItem);
    EXPECT_LE(BoxSettles(beforeOnion, canvas, 20, false), 20) << "no onion skin left on the canvas";
    EXPECT_TRUE(WaitUntil([&] { return ColourIn(timeline, kOnionDot, "onion-cleared").width == 0; }))
        << "no onion-skin marker left on the ruler";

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

// Escape closes an open menu, an open popup and the Batch Export window; Window > Lua Console opens the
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

    // The Style panel's Effect popup, which stands a fixed way above the Layers panel's
    // selected row, opens over the panel and closes by Escape.
    const int panelX = canvas.x + canvas.width + 20;
    const ScreenBox row = ColourIn({ panelX, 0, 1280 - panelX, 1024 }, kSelectedRow, "layers");
    ASSERT_GT(row.width, 0) << "no selected row in the Layers panel";
    const ScreenBox style { panelX, row.y - 300, 1280 - panelX, 280 };
    // A click lost to the window still closing the menu before is given again.
    long opened = 0;
    GivenAgain(
        [&] {
            Click(row.x + 100, row.y - 252);
            opened = BoxSettles(closed, style, 500, true);
            return opened > 500;
        },
        [&] { KeysTo(kUntitled, "Escape"); });
    EXPECT_GT(opened, 500) << "the open Effect popup";
    // The pointer leaves, so that no tip of the popup's button comes up after it closes.
    RunProgram({ "xdotool", "mousemove", "--sync", std::to_string(canvas.CenterX()), std::to_string(canvas.CenterY()) },
        "", nullptr);
    KeysTo(kUntitled, "Escape");
    EXPECT_LE(BoxSettles(closed, style, 20, false), 20) << "Escape closed the Effect popup";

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
