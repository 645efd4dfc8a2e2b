// Windows taken away from outside, as a window manager or another client takes them: destroyed
// (xdotool windowclose), closed by the window manager (wmctrl's close, as its title bar's close
// button does), withdrawn (windowunmap) and minimised. Whatever the window and the means, the program goes on: a modal
// window comes back to be answered or goes as cancelled, nothing of a gone window stays on the
// screen, the main window takes the next click, and Ctrl+Q quits.
#include <filesystem>

#include "desktop_scenario.h"
#include "red_square.h"

namespace {

const char* kUntitled = "Untitled.celv - Celvane";
// The selected row of the Layers panel.
const char* kNoDocument = "Celvane";
const char* kSelectedRow = "rgb(114,121,184)";

enum class Opened {
    kMenu, // from the main window's menu bar
    kKeys, // by a shortcut in the main window
    kAtStart, // by the start itself (the row's settings, and a start file)
    kLayerSettings, // by a double click on the Layers panel's selected row
    kCodecDialog, // by an export to a movie, before its frames are written
    kRunningExport, // by an export to a long movie, its frames being written
};

// What a start of the kAtStart rows has to ask about or show.
enum class StartFile { kNone, kDamaged, kKeptCopy, kScriptedDocument };

// A window of the program and how it opens from the main window.
struct WindowRow {
    const char* title;
    Opened how;
    int menu; // menu bar index and item, for kMenu
    int item;
    const char* keys; // for kKeys
    bool modal; // the main window waits for its answer
    bool toolWindow = false; // owned by the main window and kept in front of it
    const char* settings = ""; // more lines of the user settings
    StartFile start = StartFile::kNone;
    const char* mainTitle = kUntitled;
    bool runs = false; // work goes on in it while it shows
    const char* afterTitle = nullptr; // the main window's once the window went, when no longer mainTitle
};

constexpr const char* kWelcomeOn = "\"WelcomeScreen\" \"TRUE\"\n";
// A long export of large empty frames as an uncompressed movie: still running seconds after it starts.
constexpr const char* kLongMovie = "\"ProjWidth\" \"640\"\n\"ProjHeight\" \"480\"\n\"ProjFPS\" \"24.000000\"\n"
                                   "\"ProjStart\" \"1\"\n\"ProjEnd\" \"20000\"\n\"PreferredFormat\" \"5\"\n";

const WindowRow kWindows[] = {
    { "Actions", Opened::kMenu, 7, 4, nullptr, false, true },
    { "Content Library", Opened::kMenu, 7, 5, nullptr, false, true },
    { "Lua Console", Opened::kMenu, 7, 6, nullptr, false, true },
    { "Layers", Opened::kMenu, 7, 1, nullptr, false, true },
    { "Celvane Batch Export", Opened::kMenu, 0, 15, nullptr, false },
    { "Preferences", Opened::kMenu, 1, 13, nullptr, true },
    { "Project Settings", Opened::kKeys, 0, 0, "ctrl+shift+p", true },
    { "Layer Settings", Opened::kLayerSettings, 0, 0, nullptr, true },
    { "Insert Text", Opened::kKeys, 0, 0, "ctrl+t", true },
    { "Export Animation", Opened::kKeys, 0, 0, "ctrl+e", true },
    { "Save As", Opened::kKeys, 0, 0, "ctrl+s", true },
    // The document the chooser would replace stays until another is opened.
    { "Open", Opened::kKeys, 0, 0, "ctrl+o", true },
    { "Celvane Pomra", Opened::kMenu, 8, 7, nullptr, true },
    { "Installed Scripts", Opened::kMenu, 8, 8, nullptr, true },
    { "Celvane Pomra", Opened::kMenu, 8, 5, nullptr, true, false, "", StartFile::kNone, kUntitled },
    { "Celvane Pomra", Opened::kAtStart, 0, 0, nullptr, true, false, kWelcomeOn },
    { "Celvane Pomra", Opened::kAtStart, 0, 0, nullptr, true, false, "", StartFile::kDamaged, kUntitled, false,
        kNoDocument },
    { "Celvane Pomra", Opened::kAtStart, 0, 0, nullptr, true, false, kWelcomeOn, StartFile::kKeptCopy },
    { "Celvane Pomra", Opened::kAtStart, 0, 0, nullptr, true, false, kWelcomeOn, StartFile::kScriptedDocument,
        "square.celv - Celvane" },
    { "Compression", Opened::kCodecDialog, 0, 0, nullptr, true, false, kLongMovie },
    { "Untitled.celv", Opened::kRunningExport, 0, 0, nullptr, false, false, kLongMovie, StartFile::kNone, kUntitled,
        true },
};

// What each row is called in the cases' names.
const char* RowName(const WindowRow& row)
{
    if (row.how == Opened::kAtStart) {
        switch (row.start) {
        case StartFile::kNone:
            return "Welcome at start";
        case StartFile::kDamaged:
            return "Alert";
        case StartFile::kKeptCopy:
            return "Recovery offer";
        case StartFile::kScriptedDocument:
            return "Script consent";
        }
    }
    if (row.how == Opened::kMenu && row.menu == 8 && row.item == 5)
        return "Welcome";
    if (row.how == Opened::kMenu && row.menu == 8 && row.item == 7)
        return "About";
    if (row.how == Opened::kRunningExport)
        return "Export running";
    return row.title;
}

// The means: a command given the window's title last.
struct MeansRow {
    const char* name;
    std::vector<std::string> command;
    bool takesAway; // the window is meant to go (otherwise it is only put out of sight)
};

const MeansRow kMeans[] = {
    { "destroyed", { "xdotool", "search", "--onlyvisible", "--name", "windowclose" }, true },
    { "closed by the window manager", { "wmctrl", "-F", "-c" }, true },
    { "withdrawn", { "xdotool", "search", "--onlyvisible", "--name", "windowunmap" }, false },
    { "minimised", { "xdotool", "search", "--onlyvisible", "--name", "windowminimize" }, false },
};

struct OutsideCase {
    const WindowRow* window;
    const MeansRow* means;
};

std::vector<OutsideCase> AllCases()
{
    std::vector<OutsideCase> cases;
    for (const WindowRow& window : kWindows) {
        for (const MeansRow& means : kMeans)
            cases.push_back({ &window, &means });
    }
    return cases;
}

class OutsideClose : public DesktopScenario, public ::testing::WithParamInterface<OutsideCase> {
protected:
    // Starts the program as the row needs it; false when it did not come up.
    void StartFor(const WindowRow& row)
    {
        PutSettings(std::string("\"VornVersion\" \"20090526\"\n") + row.settings);
        std::vector<std::string> args;
        switch (row.start) {
        case StartFile::kNone:
            break;
        case StartFile::kDamaged:
            fRoot.Put("work/damaged.celv", "this is not a document\n");
            args.push_back(fRoot.File("work/damaged.celv"));
            break;
        case StartFile::kKeptCopy: {
            WriteRedSquareDocument(fRoot.File("work/square.celv"));
            ASSERT_TRUE(KeepRedSquareRecoveryCopy(fRoot.File("config"), fRoot.File("work/square.celv")));
            break;
        }
        case StartFile::kScriptedDocument:
            fRoot.Put("marker.lua", "function LayerScript(info) end\n");
            WriteRedSquareDocument(fRoot.File("work/square.celv"), fRoot.File("marker.lua"));
            args.push_back(fRoot.File("work/square.celv"));
            break;
        }
        fMainTitle = row.mainTitle;
        // Start passes the splash screen, which shares the title of what the start shows after it.
        Start(args);
        if (row.how == Opened::kAtStart)
            return;
        ASSERT_TRUE(WaitForTitle(fMainTitle)) << Output();
        Canvas();
    }
    void Open(const WindowRow& row)
    {
        switch (row.how) {
        case Opened::kMenu:
            ChooseFromMenu(row.menu, row.item);
            break;
        case Opened::kKeys:
            Keys({ row.keys });
            break;
        case Opened::kAtStart:
            break;
        case Opened::kLayerSettings: {
            ScreenBox main;
            ASSERT_TRUE(WindowBox(fMainTitle, main));
            const ScreenBox selected = ColourIn(main, kSelectedRow, "layer-row");
            ASSERT_GT(selected.width, 0) << "no selected row in the Layers panel";
            PointerTo(selected.x + selected.width / 2, selected.y + selected.height / 2);
            ClickHere("1", 2);
            break;
        }
        case Opened::kCodecDialog:
        case Opened::kRunningExport:
            ExportAs(Movie(), fMainTitle);
            if (row.how == Opened::kRunningExport) {
                ASSERT_TRUE(WaitForTitle("Compression")) << Output();
                KeysTo("Compression", "Return");
            }
            break;
        }
    }
    std::string Movie() { return fRoot.File("work/long.avi"); }
    void Apply(const WindowRow& row, const MeansRow& means)
    {
        std::vector<std::string> command = means.command;
        if (command[0] == "wmctrl") {
            command.push_back(row.title);
        } else {
            // xdotool's search, then its action on what it found.
            command.insert(command.end() - 1, "^" + Escaped(row.title) + "$");
        }
        ASSERT_EQ(RunProgram(command, "", nullptr), 0) << command[0];
    }
    // A window manager may minimise the owner with the window: brought back as a task bar's
    // button brings it.
    void BringBackTheMainWindow()
    {
        RunProgram({ "xdotool", "search", "--name", "^" + Escaped(fMainTitle) + "$", "windowactivate" }, "", nullptr);
        WaitForTitle(fMainTitle);
    }
    // Ctrl+Q in the main window: it asks nothing, unless work still runs in a window only put
    // out of sight, which it offers to stop.
    int QuitStopping(bool stillRuns)
    {
        KeysTo(fMainTitle, "ctrl+q");
        if (!stillRuns)
            return WaitForExit();
        // Work that ended before the key was taken lets the program quit without a question,
        // which a busy machine may take long to show: whichever comes first.
        int status = 0;
        bool ended = false;
        WaitUntil([&] {
            ended = waitpid(fPid, &status, WNOHANG) == fPid;
            return ended || WindowShown("^" + Escaped(kAppName) + "$");
        });
        if (ended) {
            fPid = 0;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        KeysTo(kAppName, "y");
        return WaitForExit();
    }
};

// The window taken away by one means: it goes (or, put out of sight, it is out of sight or back
// to be answered); where it stood the screen shows again what it showed before it opened (for a
// window of the start, no longer the window's own picture); the main window takes a click and
// Ctrl+Q quits without a question. Work that ran in a window that went stops, its file written.
TEST_P(OutsideClose, LeavesTheProgramWorking)
{
    const WindowRow& row = *GetParam().window;
    const MeansRow& means = *GetParam().means;
    if (means.command[0] == "wmctrl" && !HasProgram("wmctrl"))
        GTEST_SKIP() << "wmctrl is not installed (tools/install-deps.sh test brings it)";
    ASSERT_NO_FATAL_FAILURE(StartFor(row));
    // What stood under the window, unless the start or the window itself changes it.
    const std::string before = row.how == Opened::kAtStart || row.afterTitle ? "" : Screenshot("before-open");
    ASSERT_NO_FATAL_FAILURE(Open(row));
    ASSERT_TRUE(WaitForTitle(row.title)) << Output();
    ScreenBox box;
    ASSERT_TRUE(WindowBox(row.title, box));
    const std::string shown = Screenshot("shown");
    ASSERT_NO_FATAL_FAILURE(Apply(row, means));
    if (row.afterTitle)
        fMainTitle = row.afterTitle;
    if (!means.takesAway) {
        ASSERT_TRUE(WaitUntil([&] { return !WindowShown("^" + Escaped(row.title) + "$"); }, 3000) || row.modal)
            << "the window stayed in sight";
        BringBackTheMainWindow();
    }
    if (means.takesAway) {
        // Closed as by its own close box, a window at work first asks whether to stop it.
        if (row.runs && means.command[0] == "wmctrl") {
            ASSERT_TRUE(WaitForTitle(kAppName)) << "no question before the work was stopped\n" << Output();
            KeysTo(kAppName, "y");
        }
        ASSERT_TRUE(WaitForNoTitle(row.title)) << Output();
    } else if (row.modal) {
        // A question nobody can see would hold the main window: it comes back to be answered,
        // at the latest when the main window is clicked.
        if (!WaitForTitle(row.title, 3000))
            ClickInWindow(fMainTitle, 300, 300);
        // One that waits for another window than the main one (the codec dialog, for the
        // export's window) is brought back from the task bar.
        if (!WaitForTitle(row.title, 3000)) {
            RunProgram({ "xdotool", "search", "--name", "^" + Escaped(row.title) + "$", "windowactivate" }, "",
                nullptr);
        }
        ASSERT_TRUE(WaitForTitle(row.title)) << "the modal window stayed out of sight\n" << Output();
        KeysTo(row.title, "Escape");
        ASSERT_TRUE(WaitForNoTitle(row.title)) << Output();
    }
    ASSERT_TRUE(WaitForTitle(fMainTitle)) << Output();
    // A tool window minimised with its owner comes back with it, alive: nothing to look for
    // where it stands.
    if (!means.takesAway && !row.modal && WindowShown("^" + Escaped(row.title) + "$")) {
        ExpectTakesAClick(fMainTitle);
        EXPECT_EQ(QuitStopping(row.runs), 0) << Output();
        return;
    }
    // Nothing of the window stays painted where it stood.
    const long area = static_cast<long>(box.width) * box.height;
    long left = 0;
    if (!before.empty()) {
        WaitUntil([&] { return (left = BoxDiffers(before, Screenshot("after"), box)) < area / 10; });
    } else {
        WaitUntil([&] { return (left = area - BoxDiffers(shown, Screenshot("after"), box)) < area / 2; });
    }
    EXPECT_LT(left, before.empty() ? area / 2 : area / 10) << "a picture of the window stayed on the screen";
    if (row.runs && means.takesAway) {
        // Stopped with the window, not left running unseen: the movie so far is written.
        EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(Movie()); })) << "the export's movie was lost";
    }
    ExpectTakesAClick(fMainTitle);
    EXPECT_EQ(QuitStopping(row.runs && !means.takesAway), 0) << Output();
}

std::string CaseName(const ::testing::TestParamInfo<OutsideCase>& info)
{
    std::string name = std::string(RowName(*info.param.window)) + "_" + info.param.means->name;
    for (char& c : name) {
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Windows, OutsideClose, ::testing::ValuesIn(AllCases()), CaseName);

} // namespace
