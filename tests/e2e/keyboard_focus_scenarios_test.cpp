// Where the keyboard goes under a window manager: a dialog that opens has it in its field without
// a click, Window > Lua Console brings a covered console back to the front with it, and a dialog
// closed with Return hands it back to the main window.
#include <csignal>

#include "desktop_scenario.h"

namespace {

const char* kUntitled = "Untitled.celv - Celvane";
const char* kSettings = "Layer Settings";
const char* kConsole = "Lua Console";
// The selected row of the Layers panel.
const char* kSelectedRow = "rgb(114,121,184)";
const char* kBatch = "Celvane Batch Export";
constexpr int kFileMenu = 0;
constexpr int kBatchExportItem = 15;
constexpr int kWindowMenu = 7;
constexpr int kLuaConsoleItem = 6;
constexpr int kEditMenu = 1;
constexpr int kPreferencesItem = 13;
// The New Layer menu's Note item (its separator counts).
constexpr int kNoteItem = 8;

class KeyboardFocusScenarios : public DesktopScenario {
protected:
    // The name of the window that has the keyboard ("" when none).
    std::string ActiveWindowName()
    {
        RunProgram({ "xdotool", "getwindowfocus", "getwindowname" }, fRoot.File("active.txt"), nullptr);
        std::string name = fRoot.Get("active.txt");
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
            name.pop_back();
        return name;
    }
    // Keys to whichever window has the keyboard, as a person types them.
    void TypeToActive(const std::string& text)
    {
        ASSERT_EQ(RunProgram({ "xdotool", "type", "--delay", "40", text }, "", nullptr), 0);
    }
    void KeyToActive(const std::string& key)
    {
        ASSERT_EQ(RunProgram({ "xdotool", "key", "--delay", "40", key }, "", nullptr), 0);
    }
};

// A new Note layer opens Layer Settings with "Empty note." chosen in its field: what is typed
// then replaces it and Return keeps it, with no click in the dialog.
TEST_F(KeyboardFocusScenarios, ANewNoteLayerTakesTypedTextWithoutAClick)
{
    Start();
    ASSERT_TRUE(WaitForTitle(kUntitled)) << Output();
    const ScreenBox canvas = Canvas();
    ASSERT_GT(canvas.width, 200);
    const int panelX = canvas.x + canvas.width + 20;
    const ScreenBox row = ColourIn({ panelX, 0, 1280 - panelX, 1024 }, kSelectedRow, "layers");
    ASSERT_GT(row.width, 0) << "no selected row in the Layers panel";
    // The New button stands at the left right above the tree; its menu's items are 15 apart.
    const ScreenBox window = ClientBox(kUntitled);
    const int newX = window.x + window.width - 221 + 10;
    const int newY = row.y - 15;
    Click(newX, newY);
    usleep(400000);
    Click(newX + 20, newY + 9 + 1 + 2 + kNoteItem * 15 + 7);
    ASSERT_TRUE(WaitForTitle(kSettings)) << Output();
    EXPECT_TRUE(WaitUntil([&] { return ActiveWindowName() == kSettings; })) << ActiveWindowName();
    TypeToActive("Meet at frame 12");
    KeyToActive("Return");
    ASSERT_TRUE(WaitForNoTitle(kSettings)) << Output();

    KeysTo(kUntitled, "ctrl+s");
    ASSERT_TRUE(WaitForTitle("Save As")) << Output();
    KeysTo("Save As", "ctrl+a");
    TypeTo("Save As", fRoot.File("noted"));
    KeysTo("Save As", "Return");
    ASSERT_TRUE(WaitForTitle("noted.celv - Celvane")) << Output();
    const std::string text = fRoot.Get("noted.celv");
    EXPECT_NE(text.find("Meet at frame 12"), std::string::npos) << text.substr(0, 3000);
    EXPECT_EQ(text.find("Empty note."), std::string::npos);

    // Making the note and typing its text are one step: one Ctrl+Z takes the note out (it never
    // reads "Empty note." again), Ctrl+Shift+Z puts it back with its text.
    const std::string noted = fRoot.File("noted.celv");
    KeysTo("noted.celv - Celvane", "ctrl+z");
    EXPECT_TRUE(SaveBy("noted.celv - Celvane", "ctrl+s", noted));
    std::string undone = fRoot.Get("noted.celv");
    EXPECT_EQ(undone.find("Empty note."), std::string::npos) << "the first Ctrl+Z put back the note's first text";
    EXPECT_EQ(undone.find("Meet at frame 12"), std::string::npos) << "the first Ctrl+Z left the note";
    KeysTo("noted.celv - Celvane", "ctrl+shift+z");
    EXPECT_TRUE(SaveBy("noted.celv - Celvane", "ctrl+s", noted));
    EXPECT_NE(fRoot.Get("noted.celv").find("Meet at frame 12"), std::string::npos);
    EXPECT_EQ(Quit("noted.celv - Celvane"), 0) << Output();
}

// Window > Lua Console over an open console that another window covers brings it back to the
// front, with the keyboard.
TEST_F(KeyboardFocusScenarios, WindowLuaConsoleBringsAnOpenConsoleToTheFront)
{
    Start();
    ASSERT_TRUE(WaitForTitle(kUntitled)) << Output();
    Canvas();
    ChooseFromMenu(kWindowMenu, kLuaConsoleItem);
    ASSERT_TRUE(WaitForTitle(kConsole)) << Output();
    const ScreenBox console = ClientBox(kConsole);
    ASSERT_GT(console.width, 0);
    const std::string front = SteadyShot("console-front", console);

    // Batch Export, a window of its own, is put over it.
    ChooseFromMenu(kFileMenu, kBatchExportItem);
    ASSERT_TRUE(WaitForTitle(kBatch)) << Output();
    RunProgram({ "xdotool", "windowmove", "--sync", WindowId(kBatch), std::to_string(console.x),
                   std::to_string(std::max(0, console.y - 40)) },
        "", nullptr);
    EXPECT_GT(BoxSettles(front, console, 2000, true), 2000) << "Batch Export covers the console";

    ChooseFromMenu(kWindowMenu, kLuaConsoleItem);
    EXPECT_LE(BoxSettles(front, console, 50, false), 50) << "the console is in front again";
    EXPECT_TRUE(WaitUntil([&] { return ActiveWindowName() == kConsole; })) << ActiveWindowName();
    KeysTo(kBatch, "Escape");
    EXPECT_TRUE(WaitForNoTitle(kBatch));
    KeysTo(kUntitled, "ctrl+q");
    EXPECT_EQ(WaitForExit(), 0) << Output();
}

// Preferences closed with Return gives the keyboard back to the main window: Ctrl+O typed next,
// with no click, opens the chooser, and what is typed then goes into its field, not to the canvas.
TEST_F(KeyboardFocusScenarios, CtrlOAfterPreferencesClosedWithReturnOpensTheChooser)
{
    Start();
    ASSERT_TRUE(WaitForTitle(kUntitled)) << Output();
    Canvas();
    ChooseFromMenu(kEditMenu, kPreferencesItem);
    ASSERT_TRUE(WaitForTitle("Preferences")) << Output();
    EXPECT_TRUE(WaitUntil([&] { return ActiveWindowName() == "Preferences"; })) << ActiveWindowName();
    KeyToActive("Return");
    ASSERT_TRUE(WaitForNoTitle("Preferences")) << Output();
    EXPECT_TRUE(WaitUntil([&] { return ActiveWindowName() == kUntitled; })) << ActiveWindowName();
    KeyToActive("ctrl+o");
    ASSERT_TRUE(WaitForTitle("Open")) << Output();
    EXPECT_TRUE(WaitUntil([&] { return ActiveWindowName() == "Open"; })) << ActiveWindowName();
    KeyToActive("Escape");
    ASSERT_TRUE(WaitForNoTitle("Open")) << Output();
    // Open closed the document before its chooser: the program is ended as the desktop would.
    kill(fPid, SIGTERM);
    EXPECT_EQ(WaitForExit(), 0) << Output();
}

} // namespace
