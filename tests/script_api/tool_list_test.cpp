/*
 * Checks how the tool list and the scripts beside it become the registry's ordered tools. Most
 * tests write small scripts and a _tool_list.txt first, then call LoadScripts and read the entries
 * back by index, since the list is read during loading. Listed entries come first in list order,
 * and scripts the list did not load follow in the group "Other". The last test calls the colour
 * scaling directly and explains the shades seen in the others.
 */
#include "image_format_registry.h"
#include "interface_colors.h"
#include "registry_test_support.h"
#include "tool_list_reader.h"

namespace {

using ToolList = RegistryTest;

TEST_F(ToolList, EntriesTakeGroupColourKeyAndKind)
{
    for (const char* name : { "select", "move", "reset" })
        Write(std::string("tool/") + name + ".lua", Table(name));
    // Keywords match in either case and keys are stored in lower case. The colour applies to
    // entries after it, so the first three keep WidgetFill. The spacer is an entry of its own
    // without a path, which makes four tools from three scripts.
    Write("tool/_tool_list.txt",
        "group Draw\nTOOL select V\ntool move m\nspacer\nColor 255 0 0 255\nbutton reset r\n");
    Registry().LoadScripts();

    ASSERT_EQ(Registry().CountTools(), 4);
    EXPECT_EQ(FileOf(Tool(0)), "select.lua");
    EXPECT_EQ(Tool(0).fKey, 'v');
    EXPECT_EQ(FileOf(Tool(1)), "move.lua");
    EXPECT_EQ(Tool(1).fKey, 'm');
    EXPECT_TRUE(Tool(2).fSpacer);
    EXPECT_TRUE(Tool(2).fPath.IsEmpty());
    EXPECT_TRUE(Tool(3).fButton);
    EXPECT_EQ(Tool(3).fKey, 'r');
    for (int32_t i = 0; i < 4; i++)
        EXPECT_EQ(std::string(Tool(i).fGroup.CString()), "Draw") << i;
    for (int32_t i = 0; i < 3; i++)
        EXPECT_TRUE(SameColor(Tool(i).fColor, WidgetFill)) << i;
    // 255 times 0.7 is 178.5, which ends up as 179.
    EXPECT_TRUE(SameColor(Tool(3).fColor, rgb_color { 179, 0, 0, 255 }));
}

TEST_F(ToolList, KeysColoursAndUnfinishedEntries)
{
    for (const char* name : { "a", "b", "c", "select" })
        Write(std::string("tool/") + name + ".lua", Table(name));
    // The fourth integer fails on "tool", which is then read as the keyword.
    Write("tool/_tool_list.txt", "tool a xy\ncolor 300 -5 128 tool b -\nbogus tool c V tool select");
    Registry().LoadScripts();

    ASSERT_EQ(Registry().CountTools(), 4);
    // A key has to be a single character; "xy" leaves the tool without one but still loads it.
    EXPECT_EQ(Tool(0).fKey, 0);
    EXPECT_EQ(FileOf(Tool(1)), "b.lua");
    EXPECT_EQ(Tool(1).fKey, '-');
    // None of 300, -5 and 128 comes through. The shade is 158, 156, 176 scaled by 1.1, as in the
    // ToolColor test. The unknown word "bogus" is skipped and reading resumes at the next keyword.
    EXPECT_TRUE(SameColor(Tool(1).fColor, rgb_color { 174, 172, 194, 255 }));
    EXPECT_EQ(Tool(2).fKey, 'v');
    // The trailing "tool select" without its key loads in the unlisted pass.
    EXPECT_EQ(FileOf(Tool(3)), "select.lua");
    EXPECT_EQ(std::string(Tool(3).fGroup.CString()), "Other");
    EXPECT_TRUE(SameColor(Tool(3).fColor, WidgetFill));
}

TEST_F(ToolList, AnEntryWhoseFileIsMissingSaysSo)
{
    Write("tool/select.lua", Table("select"));
    Write("tool/_tool_list.txt", "tool gone g\ntool select v\n");
    ConsoleCapture console;
    Registry().LoadScripts();
    // The missing entry takes no slot, so select moves up to index 0, and the console gets exactly
    // one line about it.
    ASSERT_EQ(Registry().CountTools(), 1);
    EXPECT_EQ(FileOf(Tool(0)), "select.lua");
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_EQ(console.lines[0].text, "gone.lua: listed in _tool_list.txt but not found");
    EXPECT_EQ(console.lines[0].color, 0xff0000ffu);
}

TEST_F(ToolList, NamesIconsAndCursorsMatchIgnoringCaseAndLoadOnce)
{
    Write("tool/select.lua", Table("select"));
    Write("tool/plain.lua", Table("plain"));
    Write("tool/_tool_list.txt", "tool Select s\ntool plain p\n");
    const std::filesystem::path image
        = std::filesystem::path(CELVANE_TEST_DATA) / "golden" / "brush_strokes.png";
    std::filesystem::copy_file(image, app / "scripts" / "tool" / "Select.png");
    std::filesystem::copy_file(image, app / "scripts" / "tool" / "SELECT_Cursor.png");
    // The image formats have to be registered before LoadScripts, which reads the icon and cursor
    // pictures while loading.
    ImageFormatRegistry::Init();
    Registry().LoadScripts();
    ImageFormatRegistry::Free();

    // Two tools and not three: "Select" in the list and select.lua on disk count as the same
    // script, so the pass over unlisted files does not add it again.
    ASSERT_EQ(Registry().CountTools(), 2);
    EXPECT_EQ(FileOf(Tool(0)), "select.lua");
    EXPECT_EQ(Tool(0).fKey, 's');
    EXPECT_GT(Tool(0).fIcon.Width(), 0);
    EXPECT_GT(Tool(0).fCursorImage.Width(), 0);
    EXPECT_NE(Tool(0).fCursor, nullptr);
    // A tool without pictures still loads; its icon has width -1 and its cursor is null.
    EXPECT_EQ(Tool(1).fIcon.Width(), -1);
    EXPECT_EQ(Tool(1).fCursor, nullptr);
}

TEST_F(ToolList, WithoutAListEveryToolIsOtherInSortedOrder)
{
    Write("tool/b.lua", Table("b"));
    Write("tool/A.lua", Table("A"));
    Write("tool/c.LUA", Table("c"));
    // An ordinary text file is not taken for the list; if it were, b would have the key x.
    Write("tool/notes.txt", "tool b x");
    Registry().LoadScripts();
    ASSERT_EQ(Registry().CountTools(), 3);
    EXPECT_EQ(FileOf(Tool(0)), "A.lua");
    EXPECT_EQ(FileOf(Tool(1)), "b.lua");
    EXPECT_EQ(FileOf(Tool(2)), "c.LUA");
    for (int32_t i = 0; i < 3; i++) {
        EXPECT_EQ(std::string(Tool(i).fGroup.CString()), "Other");
        EXPECT_EQ(Tool(i).fKey, 0);
    }
}

TEST(ToolColor, ScalesInSinglePrecisionAndClamps)
{
    const rgb_color fill { 158, 156, 176, 255 };
    // Results are rounded to the nearest integer: 158, 156 and 176 times 1.1 are 173.8, 171.6 and
    // 193.6.
    const rgb_color lighter = ScaleToolColor(fill, 1.1f);
    EXPECT_TRUE(SameColor(lighter, rgb_color { 174, 172, 194, 255 }));
    EXPECT_TRUE(SameColor(ScaleToolColor(lighter, 0.7f), rgb_color { 122, 120, 136, 255 }));
    // 240 times 1.1 is 264 and stops at 255 instead of wrapping round. Alpha is not scaled, so 7
    // stays 7.
    EXPECT_TRUE(SameColor(ScaleToolColor(rgb_color { 240, 0, 255, 7 }, 1.1f), rgb_color { 255, 0, 255, 7 }));
}

} // namespace
