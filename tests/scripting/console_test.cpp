/*
 * Checks how the console splits, keeps, queues and colours its lines, and how a script's print and
 * _ALERT reach it. Lines go into a static store that outlasts a test, so the test that counts them
 * clears it first. The script tests read the text back through Output and the colour from the
 * fixture's captured lines.
 */
#include <thread>

#include "script_test_support.h"

namespace {

TEST(LuaConsole, SplitsTextsAtNewlines)
{
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // A newline ends a line instead of separating two, so "x\n" is one line, yet an empty text
    // still prints one empty line. Only the newline counts: a carriage return stays in the text.
    const Case cases[] = {
        { "a\nb", { "a", "b" } },
        { "x\n", { "x" } },
        { "\n", { "" } },
        { "\n\nz", { "", "", "z" } },
        { "a\nbc", { "a", "bc" } },
        { "", { "" } },
        { "r\r\n", { "r\r" } },
    };
    for (const Case& c : cases) {
        CapturedLines captured;
        QV_LuaConsole::Print(c.text, kPrintColor);
        EXPECT_EQ(captured.Texts(), c.lines) << c.text;
    }
}

TEST(LuaConsole, KeepsTheLast128Lines)
{
    QV_LuaConsole::ClearLines();
    // One print more than the store holds: "1" drops out, index 0 is the oldest line left, and an
    // index past the end gives null.
    for (int i = 1; i <= 129; i++)
        QV_LuaConsole::Print(std::to_string(i).c_str(), kPrintColor);
    QVi_ConsoleLines& lines = QV_LuaConsole::Lines();
    ASSERT_EQ(lines.Count(), 128);
    EXPECT_STREQ(lines.Line(0)->fText.CString(), "2");
    EXPECT_STREQ(lines.Line(127)->fText.CString(), "129");
    EXPECT_EQ(lines.Line(128), nullptr);
    QV_LuaConsole::ClearLines();
    EXPECT_EQ(lines.Count(), 0);
}

TEST(LuaConsole, PrintsOfOtherThreadsWaitForTheInterfaceThread)
{
    QV_LuaConsole::OnInterfaceThread();
    CapturedLines captured;
    std::thread worker([] { QV_LuaConsole::Print("from a rendering thread\nsecond", 0xff0000ffu); });
    worker.join();
    // The worker has been joined, so its lines are already waiting and the check does not race
    // with it.
    EXPECT_TRUE(captured.lines.empty());
    // A print on the interface thread first delivers what is waiting, so the worker's lines come
    // before its own.
    QV_LuaConsole::Print("interface", kPrintColor);
    ASSERT_EQ(captured.lines.size(), 3u);
    EXPECT_EQ(captured.lines[0].text, "from a rendering thread");
    EXPECT_EQ(captured.lines[0].color, 0xff0000ffu);
    EXPECT_EQ(captured.lines[1].text, "second");
    EXPECT_EQ(captured.lines[2].text, "interface");
}

TEST(LuaConsole, ColourValuesHoldRedInTheLowByte)
{
    // From the top byte down the value holds alpha, blue, green and red: 0xff000080 is opaque with
    // red 128.
    const rgb_color dark = ColorFromValue(0xff000080);
    EXPECT_EQ(dark.r, 128);
    EXPECT_EQ(dark.g, 0);
    EXPECT_EQ(dark.b, 0);
    EXPECT_EQ(dark.a, 255);
    EXPECT_EQ(ColorValue(rgb_color { 255, 0, 0, 255 }), 0xff0000ffu);
}

using LuaPrintTest = HostTest;

TEST_F(LuaPrintTest, PrintJoinsItsValuesWithTabsAsLuaDoes)
{
    EXPECT_EQ(Output("print(1, nil, 'a', true, 2, false)"), "1\tnil\ta\ttrue\t2\tfalse");
    EXPECT_EQ(Output("print(nil, 'x')"), "nil\tx");
    EXPECT_EQ(Output("print()"), "");
    // A table or function without __tostring adds neither text nor a tab.
    EXPECT_EQ(Output("print(1.5, {}, print)"), "1.5");
    // A value that says how it prints is printed so, and an error saying it is the print's.
    EXPECT_EQ(Output("print(setmetatable({}, {__tostring = function() return 'named' end}), 2)"), "named\t2");
    EXPECT_NE(Output("print(setmetatable({}, {__tostring = function() error('z') end}))").find(":1: z"),
        std::string::npos);
    EXPECT_NE(Output("print(setmetatable({}, {__tostring = function() return {} end}))").find("must return a string"),
        std::string::npos);
    EXPECT_EQ(Output("print('one\\ntwo')"), "one\ntwo");
    // A string is cut at an embedded zero byte, but the values after it are still printed.
    EXPECT_EQ(Output("print('cut\\0off', 3)"), "cut\t3");
    EXPECT_EQ(captured.lines.back().color, kPrintColor);
}

TEST_F(LuaPrintTest, AlertPrintsEachArgumentInDarkRed)
{
    // Each argument gets a line of its own, and false gets none.
    EXPECT_EQ(Output("_ALERT('first', false, 7)"), "first\n7");
    EXPECT_EQ(captured.lines.back().color, 0xff000080u);
}

} // namespace
