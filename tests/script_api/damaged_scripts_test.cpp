// Damaged files in the scripts folders: each is said once with its file and what is wrong, the
// good scripts around them still load, and nothing hangs.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "../support/ordinary_user.h"
#include "harness_run.h"

namespace {

namespace fs = std::filesystem;

// The folders are made first because a stream does not create them. Binary mode keeps each byte as
// given, and the temporary stream closes the file before the function returns.
void Write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The script takes exactly three lines, on which the line numbers in the expected messages rest.
std::string MenuScript(const std::string& name)
{
    return "ScriptName = '" + name + "'\n" + name + " = {}\n" + "function " + name + ":UILabel() return '"
        + name + "' end\n";
}

// Lines of the listing that are a loaded script, without their details.
std::string Loaded(const std::string& output, const std::string& kind)
{
    std::string names;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        // The tab is compared too, so a message that merely starts with the same word is passed
        // over.
        if (line.compare(0, kind.size() + 1, kind + "\t") != 0)
            continue;
        // Finds the third tab of the line; the label is the field after it. If no fourth tab
        // follows, the length comes out huge and substr stops at the end of the line.
        const size_t label = line.find('\t', line.find('\t', kind.size() + 1) + 1);
        names += line.substr(label + 1, line.find('\t', label + 1) - label - 1) + " ";
    }
    return names;
}

TEST(DamagedScripts, EachIsSaidOnceAndTheOthersLoad)
{
    ScratchFolder root;
    const fs::path menu = fs::path(root.Path()) / "app" / "scripts" / "menu";
    const fs::path tool = fs::path(root.Path()) / "app" / "scripts" / "tool";
    const std::string good = MenuScript("Good");
    Write(menu / "A_Good.lua", good);
    // Dropping 8 characters leaves the third line ending in "return 'Go", inside an open string.
    Write(menu / "Cut.lua", good.substr(0, good.size() - 8));
    // The length is given because the text holds NUL bytes, at which a plain C string would end.
    // The literal is split since a hex escape would otherwise take the E as another digit.
    Write(menu / "Binary.lua",
        std::string("\x7f"
                    "ELF\x02\x01\x01\0\0\0",
            10)
            + "ScriptName = 'X'\n");
    Write(menu / "Compiled.lua", "\x1bLua\x51");
    Write(menu / "Nul.lua", std::string("ScriptName = 'Nul'\n\0Nul = {}\n", 29));
    Write(menu / "Empty.lua", "");
    Write(menu / "Latin.lua", MenuScript("Latin") + "-- caf\xe9\n");
    fs::create_directories(menu / "Folder.lua");
    Write(menu / "Locked.lua", MenuScript("Locked"));
    {
        // Past the size a script may have by one byte: a comment line repeated.
        std::ofstream huge(menu / "Huge.lua", std::ios::binary);
        huge << "ScriptName = 'Huge'\n";
        // With its newline a line has 1024 bytes, and 16384 of them make 16 MB. The ScriptName
        // line takes the file over the limit, and the message rounds the size up to 17 MB.
        const std::string line(1023, '-');
        for (int i = 0; i < 16 * 1024; i++)
            huge << line << '\n';
    }
    Write(tool / "pen.lua", "Pen = {} ScriptName = 'Pen'\n");
    fs::create_directories(tool / "_tool_list.txt");
    Write(tool / "Nul.lua", std::string("Tool = {}\0", 10));
    ordinary_user::OpenToEveryone(root.Path());
    // Done after the other setup, so that no earlier step can change it back. The superuser could
    // read the file all the same, which is why the harness runs as an ordinary user.
    fs::permissions(menu / "Locked.lua", fs::perms::none);

    const std::string m = menu.string() + "/";
    // The messages come in the order of the file names, not of their writing, with the menu
    // scripts before the tool list and the tools.
    const std::string expected = "The menu script " + m
        + "Binary.lua could not be loaded: it holds bytes that are not text (a control byte at line 1).\n"
          "The menu script "
        + m
        + "Compiled.lua could not be loaded: it is a compiled chunk, not Lua source text.\n"
          "The menu script "
        + m
        + "Cut.lua could not be loaded: its text stops in the middle of a statement at line 3; the file "
          "may be cut short.\n"
          "The menu script "
        + m + "Empty.lua could not be loaded: the file is empty.\n" + "The menu script " + m
        + "Folder.lua could not be loaded: it is a folder, not a script.\n" + "The menu script " + m
        + "Huge.lua could not be loaded: it is 17 MB, more than the 16 MB a script file may hold.\n"
        + "The menu script " + m
        + "Latin.lua was loaded, but its text is not UTF-8 from line 4, so its names and messages may show "
          "wrongly.\n"
          "The menu script "
        + m + "Locked.lua could not be loaded: you are not allowed to read it.\n" + "The menu script " + m
        + "Nul.lua could not be loaded: it holds bytes that are not text (a NUL byte at line 2).\n"
        + "The tool list " + tool.string()
        + "/_tool_list.txt could not be read: it is a folder, not a tool list; its tools are shown under Other.\n"
          "The tool script "
        + tool.string()
        + "/Nul.lua could not be loaded: it holds bytes that are not text (a NUL byte at line 1).\n";

    const std::string app = (fs::path(root.Path()) / "app").string() + "/";
    std::string said;
    std::string why;
    const std::string harness = ordinary_user::ReachableProgram(SCRIPT_HARNESS, false, root / "bin", why);
    // Without a reachable harness nothing is run, and why holds the reason for the skip below.
    const bool ran = !harness.empty()
        && ordinary_user::Run(
            [&]() { return RunScriptHarness("--app " + app + " --list", harness).output; }, said, why);
    // Stands before the skip so that the file becomes readable again on either way out.
    fs::permissions(menu / "Locked.lua", fs::perms::owner_read | fs::perms::owner_write);
    if (!ran)
        GTEST_SKIP() << "loading as an ordinary user: " << why;
    // What comes before the first menu line of the listing must match in full, so a repeated or
    // additional message fails the test too.
    EXPECT_EQ(said.substr(0, said.find("menu\t")), expected);
    EXPECT_EQ(Loaded(said, "menu"), "Good Latin ");
    // The tool still loads although its list cannot be read, and no message names it.
    EXPECT_EQ(Count(said, "Pen"), 1u) << said;
}

} // namespace
