// Alt+F5 as a script writer uses it: scripts added to the application folder while the program
// runs are there once the keys are pressed, without a restart.
#include <filesystem>
#include <fstream>

#include "celvane_session.h"

namespace {

const char* kUntitled = "Untitled.celv - Celvane";

class ScriptReloadScenarios : public CelvaneSession {
protected:
    // A button that writes the file its environment names, as proof that it was loaded and run.
    void AddButton(const std::filesystem::path& scripts)
    {
        std::ofstream(scripts / "tool" / "touch.lua")
            << "TouchButton = {}\nScriptName = \"TouchButton\"\n"
               "function TouchButton:UILabel() return \"Touch\" end\n"
               "function TouchButton:Run(si)\n"
               "  local file = io.open(os.getenv(\"CELVANE_TOUCH_FILE\"), \"a\")\n"
               "  if file then file:write(\"touched\\n\") file:close() end\n"
               "end\n";
        std::ofstream(scripts / "tool" / "_tool_list.txt", std::ios::app) << "group Added\nbutton touch k\n";
    }
    // A folder of menu scripts, which the Scripts menu shows as a sub-menu.
    void AddMenuFolder(const std::filesystem::path& scripts)
    {
        std::filesystem::create_directories(scripts / "menu" / "Added");
        std::ofstream(scripts / "menu" / "Added" / "note.lua")
            << "NoteScript = {}\nScriptName = \"NoteScript\"\n"
               "function NoteScript:UILabel() return \"Note\" end\n"
               "function NoteScript:Run(si) end\n";
    }
    // The Scripts menu opened, its picture taken, and closed again.
    std::string ScriptsMenuShot(const std::string& name, const ScreenBox& main, int& x, int& y, int& line)
    {
        OpenMenu(main, 5, 0, x, y, line);
        const std::string shot = Screenshot(name);
        KeysTo(kUntitled, "Escape");
        return shot;
    }
};

// Before Alt+F5 the key of a button added to the tool list does nothing and the Scripts menu has
// its one script; after it the button runs, the tools palette shows it and the menu holds the new
// folder beside the script.
TEST_F(ScriptReloadScenarios, AltF5LoadsANewMenuFolderAndANewTool)
{
    UseTestScripts();
    const std::filesystem::path scripts = fRoot.File("app/scripts");
    const std::string touched = fRoot.File("touched.txt");
    fExtraEnv.push_back("CELVANE_TOUCH_FILE=" + touched);
    Start();
    ASSERT_TRUE(WaitForTitle(kUntitled)) << Output();
    DismissMissingPictureAlerts();
    ScreenBox main;
    ASSERT_TRUE(WindowBox(kUntitled, main));

    int x = 0, y = 0, line = 0;
    const std::string menuBefore = ScriptsMenuShot("menu-before", main, x, y, line);
    // Rows 1 and 2 of the menu, below its one script before the reload.
    const ScreenBox added { x - 26, y + line / 2, 120, line * 2 };
    const std::string before = Screenshot("before");

    AddButton(scripts);
    AddMenuFolder(scripts);
    KeysTo(kUntitled, "k");
    EXPECT_FALSE(std::filesystem::exists(touched)) << "a tool not yet loaded ran";

    KeysTo(kUntitled, "alt+F5");
    // The tools palette, docked at the window's top left below the tool's options, is built
    // again with the new group and its button; the canvas it uncovered on its way is drawn
    // again as it was.
    const ScreenBox palette { main.x, main.y + 70, 110, 200 };
    const ScreenBox canvas { main.x + 200, main.y + 150, 600, 400 };
    const auto reloaded = [&](const std::string& shot) {
        return BoxDiffers(before, shot, palette) > 50 && BoxDiffers(before, shot, canvas) <= 20;
    };
    const std::string after = ShotWhen("after", reloaded);
    EXPECT_GT(BoxDiffers(before, after, palette), 50) << "the tools palette did not change";
    EXPECT_LE(BoxDiffers(before, after, canvas), 20) << "the canvas is not drawn after the reload";
    KeysTo(kUntitled, "k");
    EXPECT_TRUE(WaitUntil([&] { return fRoot.Get("touched.txt") == "touched\n"; })) << Output();

    const std::string menuAfter = ScriptsMenuShot("menu-after", main, x, y, line);
    EXPECT_GT(BoxDiffers(menuBefore, menuAfter, added), 20) << "the Scripts menu has no new entry";
    EXPECT_EQ(Quit(kUntitled), 0) << Output();
}

} // namespace
