// Windows taken away from outside, as a window manager or another client takes them: destroyed
// (xdotool windowclose), closed by the window manager (wmctrl's close, as its title bar's close
// button does), withdrawn (windowunmap) and minimised. Whatever the window and the means, the program goes on: a modal
// window comes back to be answered or goes as cancelled, nothing of a gone window stays on the
// screen, the main window takes the next click, and Ctrl+Q quits.
#include "desktop_scenario.h"

namespace {

const char* kUntitled = "Untitled.celv - Celvane";

enum class Opened { kMenu, kKeys };

// A window of the program and how it opens from the main window.
struct WindowRow {
    const char* title;
    Opened how;
    int menu; // menu bar index and item, for kMenu
    int item;
    const char* keys; // for kKeys
    bool modal; // the main window waits for its answer
    bool toolWindow = false; // minimised, the window manager takes the main window down with it
};

const WindowRow kWindows[] = {
    { "Actions", Opened::kMenu, 7, 4, nullptr, false, true },
    { "Content Library", Opened::kMenu, 7, 5, nullptr, false, true },
    { "Lua Console", Opened::kMenu, 7, 6, nullptr, false, true },
    { "Celvane Batch Export", Opened::kMenu, 0, 15, nullptr, false },
    { "Preferences", Opened::kMenu, 1, 13, nullptr, true },
    { "Project Settings", Opened::kKeys, 0, 0, "ctrl+shift+p", true },
    { "Export Animation", Opened::kKeys, 0, 0, "ctrl+e", true },
    { "Save As", Opened::kKeys, 0, 0, "ctrl+s", true },
    { "Celvane Pomra", Opened::kMenu, 8, 6, nullptr, true },
};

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
        for (const MeansRow& means : kMeans) {
            if (!(window.toolWindow && means.command.back() == "windowminimize"))
                cases.push_back({ &window, &means });
        }
    }
    return cases;
}

class OutsideClose : public DesktopScenario, public ::testing::WithParamInterface<OutsideCase> {
protected:
    void Open(const WindowRow& row)
    {
        if (row.how == Opened::kMenu)
            ChooseFromMenu(row.menu, row.item);
        else
            Keys({ row.keys });
    }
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
        RunProgram({ "xdotool", "search", "--name", "^" + Escaped(kUntitled) + "$", "windowactivate" }, "", nullptr);
        WaitForTitle(kUntitled);
    }
};

// The window taken away by one means: it goes (or, put out of sight, it is out of sight or back
// to be answered); where it stood the screen shows again what it showed before it opened; the
// main window takes a click and Ctrl+Q quits without a question.
TEST_P(OutsideClose, LeavesTheProgramWorking)
{
    const WindowRow& row = *GetParam().window;
    const MeansRow& means = *GetParam().means;
    if (means.command[0] == "wmctrl" && !HasProgram("wmctrl"))
        GTEST_SKIP() << "wmctrl is not installed (tools/install-deps.sh test brings it)";
    Start();
    ASSERT_TRUE(WaitForTitle(kUntitled)) << Output();
    Canvas();
    const std::string before = Screenshot("before-open");
    Open(row);
    ASSERT_TRUE(WaitForTitle(row.title)) << Output();
    ScreenBox box;
    ASSERT_TRUE(WindowBox(row.title, box));
    ASSERT_NO_FATAL_FAILURE(Apply(row, means));
    if (!means.takesAway) {
        ASSERT_TRUE(WaitUntil([&] { return !WindowShown("^" + Escaped(row.title) + "$"); }, 3000) || row.modal)
            << "the window stayed in sight";
        BringBackTheMainWindow();
    }
    if (means.takesAway) {
        ASSERT_TRUE(WaitForNoTitle(row.title)) << Output();
    } else if (row.modal) {
        // A question nobody can see would hold the main window: it comes back to be answered,
        // at the latest when the main window is clicked.
        if (!WaitForTitle(row.title, 3000))
            ClickInWindow(kUntitled, 300, 300);
        ASSERT_TRUE(WaitForTitle(row.title)) << "the modal window stayed out of sight\n" << Output();
        KeysTo(row.title, "Escape");
        ASSERT_TRUE(WaitForNoTitle(row.title)) << Output();
    }
    // Nothing of the window stays painted where it stood.
    const long area = static_cast<long>(box.width) * box.height;
    long left = 0;
    WaitUntil([&] { return (left = BoxDiffers(before, Screenshot("after"), box)) < area / 10; });
    EXPECT_LT(left, area / 10) << "a picture of the window stayed on the screen";
    ExpectTakesAClick(kUntitled);
    EXPECT_EQ(Quit(kUntitled), 0) << Output();
}

std::string CaseName(const ::testing::TestParamInfo<OutsideCase>& info)
{
    std::string name = std::string(info.param.window->title) + "_" + info.param.means->name;
    for (char& c : name) {
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Windows, OutsideClose, ::testing::ValuesIn(AllCases()), CaseName);

} // namespace
