// A menu script's import of a drawing Ghostscript never ends: the window shows the import's pane
// while it runs, and Escape or a press on the pane stops it within moments; the script hears that
// it was stopped and goes on.
#include <sstream>
#include <string>

#include "celvane_session.h"
#include "red_square.h"

namespace {

const char* kSquare = "square.celv - Celvane";
constexpr int kScriptsMenu = 5;
// Far below Ghostscript's own minute: a stop not taken waits that long.
constexpr int kStopMs = 20000;

class ScriptImportScenarios : public CelvaneSession {
protected:
    // Lines the script has written so far.
    int LinesSaid() const
    {
        const std::string said = fRoot.Get("imports.txt");
        int lines = 0;
        for (char c : said)
            lines += c == '\n' ? 1 : 0;
        return lines;
    }
    // Until the centre of the window differs from the shot taken before the script ran: the
    // import's pane is up.
    bool PaneShows(const std::string& before, const ScreenBox& main)
    {
        const ScreenBox centre { main.x + main.width / 2 - 150, main.y + main.height / 2 - 30, 300, 60 };
        bool shown = false;
        ShotWhen("pane", [&](const std::string& shot) { return shown = BoxDiffers(before, shot, centre) > 500; }, kStopMs);
        return shown;
    }
};

TEST_F(ScriptImportScenarios, AnEndlessImportIsStoppedByEscapeOrThePane)
{
    UseTestScripts();
    const std::string spinning = fRoot.File("work/spin.eps");
    fRoot.Put("work/spin.eps",
        "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n/tri { moveto lineto lineto closepath } def\n"
        "{ 1 pop } loop\n10 10 90 10 50 90 tri fill\n%%EOF\n");
    // Three imports of the drawing, each in a protected call: what each came to, a line each.
    fRoot.Put("app/scripts/menu/mark.lua",
        "Mark = {}\nScriptName = \"Mark\"\n"
        "function Mark:UILabel() return \"Mark\" end\n"
        "function Mark:Run(si)\n"
        "  for i = 1, 3 do\n"
        "    local ok, why = pcall(function() si:ImportEPS('" + spinning + "') end)\n"
        "    local file = io.open('" + fRoot.File("imports.txt") + "', 'a')\n"
        "    file:write(tostring(ok), ' ', tostring(why), '\\n') file:close()\n"
        "  end\n"
        "end\n");
    WriteRedSquareDocument(fRoot.File("work/square.celv"));
    Start({ fRoot.File("work/square.celv") });
    ASSERT_TRUE(WaitForTitle(kSquare)) << Output();
    ScreenBox main;
    ASSERT_TRUE(WindowBox(kSquare, main));
    const std::string before = Screenshot("before");
    ChooseMenuItem(main, kScriptsMenu, 0);

    // The first by Escape, the second by a press on the pane, the third by Escape again.
    for (int import = 0; import < 3; import++) {
        SCOPED_TRACE(import);
        ASSERT_TRUE(PaneShows(before, main)) << "no pane while the script's import runs: " << Output();
        // The click goes out whole: its release waits in the queue while the next import runs.
        if (import == 1) {
            PointerTo(main.x + main.width / 2, main.y + main.height / 2);
            RunProgram({ "xdotool", "click", "1" }, "", nullptr);
        } else {
            KeysTo(kSquare, "Escape");
        }
        ASSERT_TRUE(WaitUntil([&] { return LinesSaid() > import; }, kStopMs)) << "not stopped: " << Output();
    }
    // Each heard that it was stopped, naming the file.
    std::istringstream said(fRoot.Get("imports.txt"));
    const std::string stopped = "ImportEPS: the import of \"" + spinning + "\" was stopped; nothing of it was imported";
    int lines = 0;
    for (std::string line; std::getline(said, line); lines++) {
        EXPECT_EQ(line.rfind("false ", 0), 0u) << line;
        EXPECT_NE(line.find(stopped), std::string::npos) << line;
    }
    EXPECT_EQ(lines, 3);
    // The window takes input again: the menu opens and closes.
    int x = 0, y = 0, line = 0;
    OpenMenu(main, kScriptsMenu, 0, x, y, line);
    KeysTo(kSquare, "Escape");
    KeysTo(kSquare, "ctrl+q");
    if (WaitForTitle(kAppName, 3000))
        KeysTo(kAppName, "n");
    EXPECT_EQ(WaitForExit(), 0) << Output();
}

} // namespace
