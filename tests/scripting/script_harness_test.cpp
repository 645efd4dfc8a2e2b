/*
 * Runs the script harness on small Lua files and checks its exit status and the text it writes.
 * Scripts go to the test directory through WriteScript, their paths are joined with spaces into
 * one argument string, and RunScriptHarness takes that string and gives back a Result to compare.
 * The expected status is 0 when the scripts ran through, 2 when one failed or was stopped even if
 * later ones ran, and 1 for bad usage. Two comparisons take their expected text from an installed
 * lua5.1 running the same file.
 */
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../script_api/harness_run.h"

namespace {

// Names should hold no spaces, because callers put the returned path unquoted into command lines.
// An older file of the same name is overwritten, and the caller removes the file.
std::string WriteScript(const char* name, const char* code)
{
    const std::string path = ::testing::TempDir() + name;
    // The stream is a temporary that ends with this statement, so the text is flushed and the file
    // closed before another program opens it.
    std::ofstream(path) << code;
    return path;
}

TEST(ScriptHarness, WritesTheConsoleLinesOfEveryFileInOrder)
{
    // The doubled backslash leaves \n for Lua to read, so one print gives two lines. Shared is a
    // global that the last file prints, which shows that the files run in the same Lua state.
    const std::string first = WriteScript("harness_first.lua", "print('one\\ntwo')\nShared = 5\n");
    const std::string broken = WriteScript("harness_broken.lua", "print('before'); error('stop')\n");
    const std::string last = WriteScript("harness_last.lua", "print(Shared, QV.Round(2.5))\n");

    Result plain = RunScriptHarness(first + " " + last);
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.output, "one\ntwo\n5\t3\n");

    // Each line of output gets its own prefix, so the single print of one and two needs it twice.
    // The failing file keeps what it printed before the error, and the last file still finds
    // Shared set to 5.
    Result colors = RunScriptHarness("--colors " + first + " " + broken + " " + last);
    EXPECT_EQ(colors.status, 2);
    EXPECT_EQ(colors.output,
        "000000FF one\n000000FF two\n000000FF before\n800000FF " + broken + ":1: stop\n000000FF 5\t3\n");
    for (const std::string& path : { first, broken, last })
        std::remove(path.c_str());
}

// For strings, numbers, booleans and nil the host's print writes what the stand-alone Lua
// interpreter writes.
TEST(ScriptHarness, PrintsNumbersStringsBooleansAndNilAsLuaDoes)
{
    // The shell's command -v fails when the interpreter is not found; the test is then skipped,
    // since there is nothing to compare with.
    if (std::system("command -v lua5.1 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "lua5.1 is not installed";
    // The values sit where number formatting is easy to get wrong: with Lua's 14 significant
    // digits, 100000000000000 comes out as 1e+14 and 1/3 as 0.33333333333333. NaN is compared with
    // itself, not printed, because its text differs between platforms.
    const std::string path = WriteScript("harness_numbers.lua",
        "print(1, 2.5, -0.1, 1e100, 2^53, 1/3, 'a\\tb', 100000000000000)\n"
        "print(0/0 ~= 0/0, nil, false, 'multi\\nline', 12)\n"
        "for i = 1, 20 do print(i / 7, -i * 1e15) end\n");
    FILE* pipe = popen(("lua5.1 " + path).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string expected;
    char buffer[256];
    size_t n;
    // The buffer is not null-terminated, so exactly the n bytes read are appended; a count of 0
    // ends the loop.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        expected.append(buffer, n);
    pclose(pipe);
    Result outcome = RunScriptHarness(path);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, expected);
    std::remove(path.c_str());
}

// The host's own string matching answers as the library's does, for every kind of pattern item,
// capture, replacement and position; Lua itself judges.
TEST(ScriptHarness, StringMatchingAnswersAsLuaDoes)
{
    if (std::system("command -v lua5.1 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "lua5.1 is not installed";
    // The raw string passes Lua's backslashes and quotes through unchanged, and its lua delimiter
    // is needed because the patterns themselves contain a parenthesis followed by a quote. The
    // show function brackets each value, so an empty capture differs from nil, and counts with
    // select('#') so that trailing nils are not lost.
    const std::string path = WriteScript("harness_patterns.lua", R"lua(
local function show(...) local t = { ... } for i = 1, select('#', ...) do t[i] = '[' .. tostring(t[i]) .. ']' end print(table.concat(t, ' ')) end
local s = "The (quick) brown fox, 12 jumps; over 3.5 lazy dogs!\n\tend"
local patterns = { "%a+", "%d+", "%s", "%p", "%w+%s*", "[%a%d]+", "[^%s]+", "[a-f]+", "[]]", "[^]x]+", "%u%l*", "%x+",
  "%c", "%S+$", "^The", "^quick", "dogs!$", "o.", "o-x", "(%a+) (%a+)", "()(%a+)()", "%((%a+)%)", "%b()", "%f[%w]%w+",
  "%f[%W]", "(o)(.)%1", "(%d)%.(%d)", "x?y?z?", ".-", "a*", "[%]]", "%%", "(h)(e)(l)", "((%a)(%a))", "" }
for _, p in ipairs(patterns) do
  show(p, string.find(s, p)) show(string.find(s, p, 10)) show(string.find(s, p, -8)) show(string.match(s, p))
  local n = 0 for a, b in string.gmatch(s, p) do n = n + 1 if n < 4 then show(a, b) end end
  show(string.gsub(s, p, "<%0>")) show(string.gsub(s, p, "%%", 2))
end
show(string.find("a.b", ".", 1, true), string.find("abc", "b", 99), string.find("", ""), string.find("abc", "", 10))
show(string.gsub("hello world", "(o)", "[%1]"), string.gsub("abc", "%w", { a = 1, b = false }))
show(string.gsub("abc", ".", function(c) if c == "b" then return nil end return c:upper() end))
show(string.gsub("x = 1, y = 2", "(%w+) = (%w+)", "%2 = %1"), string.gsub("abc", "^.", "X"), string.gsub("aaa", "a", "b", 0))
show(string.rep("ab", 3), string.rep("x", 0), string.rep("x", -1), #string.rep("ab", 1000), string.rep(5, 2))
show(string.match("key=val", "(%w+)=(%w*)"), string.match("  trim  ", "^%s*(.-)%s*$"), string.match(12345, "%d%d"))
for _, bad in ipairs({ "[a", "%", "(()", "%1", "a)", "%f", "%fa" }) do show(pcall(string.find, "abc", bad)) end
show(pcall(string.gsub, "abc", "b", false), pcall(string.gsub, "abc", "b", function() return {} end))
show(pcall(string.rep), pcall(string.gmatch, nil, "x"))
)lua");
    // Error output is merged in here, so if the reference run itself fails, its message lands in
    // the expected text and shows up in the mismatch.
    FILE* pipe = popen(("lua5.1 " + path + " 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string expected;
    char buffer[256];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        expected.append(buffer, n);
    pclose(pipe);
    Result outcome = RunScriptHarness(path);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, expected);
    std::remove(path.c_str());
}

// Whatever keeps a script from returning to Lua (a pattern that backtracks without end, a long
// snooze, a handler or finaliser that loops, an error whose message loops) ends at the budget
// with the stopped line, and an error value that is not text gets a line too; each next file runs.
TEST(ScriptHarness, EveryWayOfRunningOnIsStoppedAtTheBudget)
{
    // The line field is the text that must follow the script's own path. The stopped cases end at
    // "at " because the place where the script was stopped is not checked.
    const struct {
        const char* name;
        const char* code;
        const char* line;
    } cases[] = {
        { "harness_pattern.lua", "print(string.find(string.rep('a', 3000), string.rep('a*', 12) .. 'b'))\n",
            ": stopped, it ran longer than 0.15 seconds at " },
        { "harness_snooze.lua", "QV.Snooze(1e300)\n", ": stopped, it ran longer than 0.15 seconds at " },
        { "harness_handler.lua", "xpcall(function() while true do end end, function() while true do end end)\n",
            ": stopped, it ran longer than 0.15 seconds at " },
        { "harness_finaliser.lua",
            "local p = newproxy(true)\ngetmetatable(p).__gc = function() while true do end end\np = nil\ncollectgarbage()\n",
            ": stopped, it ran longer than 0.15 seconds at " },
        { "harness_message.lua", "error(setmetatable({}, { __tostring = function() while true do end end }))\n",
            ": stopped, it ran longer than 0.15 seconds at " },
        { "harness_table.lua", "error({ 1, 2 })\n", ": the script failed with a table value instead of an error message" },
        { "harness_nil.lua", "error(nil)\n", ": the script failed with a nil value instead of an error message" },
    };
    // The budget is in milliseconds: 150 here is the 0.15 seconds in the expected lines.
    std::string arguments = "--budget 150";
    std::string expected;
    std::vector<std::string> paths;
    for (const auto& c : cases) {
        paths.push_back(WriteScript(c.name, c.code));
        // Each case is followed by a harmless script, so paths alternates: case i is at 2 * i and
        // its follower at 2 * i + 1.
        paths.push_back(WriteScript((std::string("next_") + c.name).c_str(), "print('next')\n"));
        arguments += " " + paths[paths.size() - 2] + " " + paths.back();
    }
    Result outcome = RunScriptHarness(arguments);
    EXPECT_EQ(outcome.status, 2);
    size_t at = 0;
    // The search position only moves forward, so the lines must appear in the order of the files.
    // A missing line ends the test at once, as a search from npos could find nothing more.
    for (size_t i = 0; i < std::size(cases); i++) {
        const std::string line = paths[2 * i] + cases[i].line;
        at = outcome.output.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << outcome.output;
        // The leading newline is the end of the failure line, so next must stand on a line of its
        // own after it.
        at = outcome.output.find("\nnext\n", at);
        ASSERT_NE(at, std::string::npos) << outcome.output;
    }
    for (const std::string& path : paths)
        std::remove(path.c_str());
}

// The hostile scripts of the fuzz seeds: each is stopped or refused with its console line, and the
// file after them runs as usual.
TEST(ScriptHarness, HostileScriptsAreStoppedAndTheNextFileRuns)
{
    // The seed scripts are read where they lie; only the script written here is removed at the
    // end.
    const std::string seeds = std::string(CELVANE_FUZZ_SEEDS) + "/scripts/";
    const std::string after = WriteScript("harness_after.lua", "print('after')\n");
    Result outcome = RunScriptHarness("--budget 150 " + seeds + "endless_loop.lua " + seeds
        + "wrong_self_getter.lua " + seeds + "extreme_widget_sizes.lua " + after);
    EXPECT_EQ(outcome.status, 2);
    const std::string stopped = seeds + "endless_loop.lua: stopped, it ran longer than 0.15 seconds at ";
    EXPECT_NE(outcome.output.find(stopped), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("invalid 'self' in accessing variable 'x'"), std::string::npos)
        << outcome.output;
    EXPECT_NE(outcome.output.find("made\n"), std::string::npos) << outcome.output;
    // The text "after\n" is six characters long, so this checks that the output ends with it and
    // nothing follows the last file.
    EXPECT_EQ(outcome.output.substr(outcome.output.size() - 6), "after\n") << outcome.output;
    std::remove(after.c_str());
}

// Covers a missing file, with and without an option, an unknown option, and budgets below and
// above the accepted range.
TEST(ScriptHarness, BadUsageExitsWithOne)
{
    for (const char* arguments : { "", "--colors", "--loud x.lua", "--budget 0 x.lua", "--budget 9999999 x.lua" }) {
        Result outcome = RunScriptHarness(arguments);
        EXPECT_EQ(outcome.status, 1) << arguments;
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix.
        EXPECT_EQ(outcome.output.rfind("script_harness: ", 0), 0u) << arguments;
    }
}

} // namespace
