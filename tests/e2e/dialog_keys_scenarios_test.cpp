// Keys and dialogs as a person meets them under a window manager: each menu shortcut that opens a
// dialog opens it, Escape closes it and Return keeps what was typed; while a dialog is up, a
// shortcut typed in another window of the program (the main window, its floating Layers panel,
// the Lua console) is the dialog's and never reaches the document behind it.
#include <cstdio>

#include "desktop_scenario.h"

namespace {

const char* kUntitled = "Untitled.celv - Celvane";
const char* kConsole = "Lua Console";
const char* kLayers = "Layers";
const char* kLayerSettings = "Layer Settings";
const char* kProjectSettings = "Project Settings";
// The selected row of the Layers panel.
const char* kSelectedRow = "rgb(114,121,184)";
constexpr int kWindowMenu = 7;
constexpr int kLayersItem = 1;
constexpr int kLuaConsoleItem = 6;

class DialogKeyScenarios : public DesktopScenario {
protected:
    // Until the window of that title has the keyboard.
    bool WaitForKeyboard(const std::string& title)
    {
        return WaitUntil([&] {
            RunProgram({ "xdotool", "getwindowfocus", "getwindowname" }, fRoot.File("active.txt"), nullptr);
            std::string name = fRoot.Get("active.txt");
            while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
                name.pop_back();
            return name == title;
        });
    }
    // The document's text once Ctrl+S has written it over its file (relative to the scratch
    // folder).
    std::string Saved(const std::string& title, const std::string& name)
    {
        EXPECT_TRUE(SaveBy(title, "ctrl+s", fRoot.File(name))) << "nothing saved";
        return fRoot.Get(name);
    }
};

// The layer's translation at frame 0 in the saved document, "x y" to two places; "" when missing.
std::string TranslationAtZero(const std::string& text)
{
    // Lines end in CR LF.
    const size_t channel = text.find("\ttranslation\r\n");
    const size_t keys = text.find("keys ", channel);
    if (channel == std::string::npos || keys == std::string::npos)
        return "";
    const size_t line = text.find('\n', keys);
    int frame = -1;
    int interpolation = 0;
    double a = 0, b = 0, x = 0, y = 0;
    if (std::sscanf(text.c_str() + line, " %d %d %lf %lf %lf %lf", &frame, &interpolation, &a, &b, &x, &y) != 6
        || frame != 0)
        return "";
    char out[64];
    std::snprintf(out, sizeof out, "%.2f %.2f", x + 0.0, y + 0.0);
    return out;
}

// Transform Layer's keys as its description gives them: Up and Down nudge the layer, ten times as
// far with Shift, and Left and Right with Ctrl; Right alone steps the frame and leaves the layer
// where it is. Each nudge is undone before the next row.
TEST_F(DialogKeyScenarios, TransformLayerNudgesByTheKeysItNames)
{
    Start();
    ASSERT_TRUE(WaitForTitle(kUntitled)) << Output();
    Canvas();
    const std::string doc = "work/nudged.celv";
    Keys({ "ctrl+s" });
    ASSERT_TRUE(WaitForTitle("Save As")) << Output();
    KeysTo("Save As", "ctrl+a");
    TypeTo("Save As", fRoot.File(doc));
    KeysTo("Save As", "Return");
    fMainTitle = "nudged.celv - Celvane";
    ASSERT_TRUE(WaitForTitle(fMainTitle)) << Output();
    Keys({ "e" });
    const struct {
        const char* keys;
        const char* moved; // the translation at frame 0 then
        const char* after; // what takes the document back to its start
    } kRows[] = {
        { "Up", "0.00 0.01", "ctrl+z" },
        { "shift+Down", "0.00 -0.10", "ctrl+z" },
        { "ctrl+Left", "-0.01 0.00", "ctrl+z" },
        { "ctrl+shift+Right", "0.10 0.00", "ctrl+z" },
        // Right steps to frame 1, where Up keys the nudge: frame 0 keeps its place.
        { "Right Up", "0.00 0.00", "ctrl+z Left" },
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.keys);
        KeysTo(fMainTitle, row.keys);
        EXPECT_TRUE(SaveBy(fMainTitle, "ctrl+s", fRoot.File(doc)));
        EXPECT_EQ(TranslationAtZero(fRoot.Get(doc)), row.moved) << "the saved translation";
        KeysTo(fMainTitle, row.after);
    }
    // The undone nudge is saved too, so that Ctrl+Q asks nothing.
    EXPECT_TRUE(SaveBy(fMainTitle, "ctrl+s", fRoot.File(doc)));
    EXPECT_EQ(TranslationAtZero(fRoot.Get(doc)), "0.00 0.00");
    EXPECT_EQ(Quit(fMainTitle), 0) << Output();
}

// Each row: the shortcut, the dialog it opens, then what is typed there and the key that closes
// it; the saved document says whether the typed value was kept.
TEST_F(DialogKeyScenarios, ShortcutsOpenTheirDialogsAndReturnOrEscapeClosesThem)
{
    Start();
    ASSERT_TRUE(WaitForTitle(kUntitled)) << Output();
    Canvas();
    const std::string doc = "work/keys.celv";
    Keys({ "ctrl+s" });
    ASSERT_TRUE(WaitForTitle("Save As")) << Output();
    KeysTo("Save As", "ctrl+a");
    TypeTo("Save As", fRoot.File(doc));
    KeysTo("Save As", "Return");
    fMainTitle = "keys.celv - Celvane";
    ASSERT_TRUE(WaitForTitle(fMainTitle)) << Output();
    const struct {
        const char* shortcut;
        const char* dialog;
        const char* typed; // into the field that has the keyboard, its text chosen first
        const char* close;
        const char* saved; // a line the saved document then holds
    } kRows[] = {
        { "ctrl+shift+p", kProjectSettings, "320", "Escape", "dimensions 720 " },
        { "ctrl+shift+p", kProjectSettings, "320", "Return", "dimensions 320 " },
        { "ctrl+e", "Export Animation", nullptr, "Escape", nullptr },
        { "ctrl+t", "Insert Text", nullptr, "Escape", nullptr },
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(std::string(row.shortcut) + " then " + row.close);
        Keys({ row.shortcut });
        ASSERT_TRUE(WaitForTitle(row.dialog)) << Output();
        EXPECT_TRUE(WaitForKeyboard(row.dialog));
        if (row.typed)
            TypeTo(row.dialog, row.typed);
        KeysTo(row.dialog, row.close);
        EXPECT_TRUE(WaitForNoTitle(row.dialog));
        EXPECT_TRUE(WaitForKeyboard(fMainTitle)) << "the keyboard is not given back to the main window";
        if (row.saved) {
            EXPECT_NE(Saved(fMainTitle, doc).find(row.saved), std::string::npos) << row.saved;
        }
    }
    EXPECT_EQ(Quit(fMainTitle), 0) << Output();
}

// Each row: a dialog opened (Project Settings by its shortcut, Layer Settings by a double click
// in the floating Layers panel), a click in another window of the program, and a shortcut typed
// there (Ctrl+W closes the document, Ctrl+O closes it for the chooser). The shortcut goes to the
// dialog, which stays up; the document stays open behind it.
TEST_F(DialogKeyScenarios, AShortcutTypedBesideAnOpenDialogIsTheDialogs)
{
    Start();
    ASSERT_TRUE(WaitForTitle(kUntitled)) << Output();
    const ScreenBox canvas = Canvas();
    ASSERT_GT(canvas.width, 200);
    ChooseFromMenu(kWindowMenu, kLuaConsoleItem);
    ASSERT_TRUE(WaitForTitle(kConsole)) << Output();
    ChooseFromMenu(kWindowMenu, kLayersItem);
    ASSERT_TRUE(WaitForTitle(kLayers)) << Output();
    // The console and the floating panel side by side, clear of the canvas's middle.
    for (const auto& [title, x] : { std::pair { kConsole, 20 }, std::pair { kLayers, 400 } }) {
        RunProgram({ "xdotool", "windowmove", "--sync", WindowId(title), std::to_string(x), "700" }, "", nullptr);
    }
    const ScreenBox console = ClientBox(kConsole);
    const ScreenBox layers = ClientBox(kLayers);
    ASSERT_GT(console.width, 0);
    ASSERT_GT(layers.width, 0);
    const struct {
        const char* dialog;
        const char* elsewhere; // the window clicked before the shortcut
        const char* shortcut;
    } kRows[] = {
        { kProjectSettings, kConsole, "ctrl+w" },
        { kProjectSettings, kLayers, "ctrl+w" },
        { kLayerSettings, kUntitled, "ctrl+w" },
        { kLayerSettings, kConsole, "ctrl+o" },
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(std::string(row.dialog) + ", " + row.shortcut + " in " + row.elsewhere);
        if (row.dialog == kProjectSettings) {
            Keys({ "ctrl+shift+p" });
        } else {
            const ScreenBox selected = ColourIn(layers, kSelectedRow, "layer-row");
            ASSERT_GT(selected.width, 0) << "no selected row in the floating Layers panel";
            PointerTo(selected.x + selected.width / 2, selected.y + selected.height / 2);
            ClickHere("1", 2);
        }
        ASSERT_TRUE(WaitForTitle(row.dialog)) << Output();
        if (row.elsewhere == kConsole)
            Click(console.x + console.width / 2, console.y + 20);
        else if (row.elsewhere == kLayers)
            Click(layers.x + layers.width / 2, layers.y + layers.height - 40);
        else
            Click(canvas.x + canvas.width / 2, canvas.y + canvas.height / 2);
        Key(row.shortcut);
        // The dialog is still there to be answered, and answers its own Escape.
        EXPECT_TRUE(WindowShown("^" + Escaped(row.dialog) + "$"));
        KeysTo(row.dialog, "Escape");
        EXPECT_TRUE(WaitForNoTitle(row.dialog));
        EXPECT_TRUE(WindowShown("^" + Escaped(kUntitled) + "$")) << "the document behind the dialog was closed";
        ASSERT_TRUE(WaitForTitle(kUntitled)) << Output();
    }
    EXPECT_EQ(Quit(kUntitled), 0) << Output();
}

} // namespace
