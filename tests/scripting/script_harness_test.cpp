#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "../script_api/harness_run.h"

namespace {

std::string WriteScript(const char* name, const char* code)
{
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path) << code;
    return path;
}

TEST(ScriptHarness, WritesTheConsoleLinesOfEveryFileInOrder)
{
    const std::string first = WriteScript("harness_first.lua", "print('one\\ntwo')\nShared = 5\n");
    const std::string broken = WriteScript("harness_broken.lua", "print('before'); error('stop')\n");
    const std::string last = WriteScript("harness_last.lua", "print(Shared, QV.Round(2.5))\n");

    Result plain = RunScriptHarness(first + " " + last);
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.output, "one\ntwo\n5\t3\n");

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
    if (std::system("command -v lua5.1 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "lua5.1 is not installed";
    const std::string path = WriteScript("harness_numbers.lua",
        "print(1, 2.5, -0.1, 1e100, 2^53, 1/3, 'a\\tb', 100000000000000)\n"
        "print(0/0 ~= 0/0, nil, false, 'multi\\nline', 12)\n"
        "for i = 1, 20 do print(i / 7, -i * 1e15) end\n");
    FILE* pipe = popen(("lua5.1 " + path).c_str(), "r");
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

// The hostile scripts of the fuzz seeds: each is stopped or refused with its console line, and the
// file after them runs as usual.
TEST(ScriptHarness, HostileScriptsAreStoppedAndTheNextFileRuns)
{
    const std::string seeds = std::string(CELVANE_FUZZ_SEEDS) + "/scripts/";
    const std::string after = WriteScript("harness_after.lua", "print('after')\n");
    Result outcome = RunScriptHarness("--budget 150 " + seeds + "endless_loop.lua " + seeds
        + "wrong_self_getter.lua " + seeds + "extreme_widget_sizes.lua " + after);
    EXPECT_EQ(outcome.status, 2);
    const std::string stopped = seeds + "endless_loop.lua: stopped, it ran longer than 0.15 seconds at ";
    EXPECT_NE(outcome.output.find(stopped), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find(":3: invalid 'self' in accessing variable 'x'"), std::string::npos)
        << outcome.output;
    EXPECT_NE(outcome.output.find("made\n"), std::string::npos) << outcome.output;
    EXPECT_EQ(outcome.output.substr(outcome.output.size() - 6), "after\n") << outcome.output;
    std::remove(after.c_str());
}

TEST(ScriptHarness, BadUsageExitsWithOne)
{
    for (const char* arguments : { "", "--colors", "--loud x.lua", "--budget 0 x.lua", "--budget 9999999 x.lua" }) {
        Result outcome = RunScriptHarness(arguments);
        EXPECT_EQ(outcome.status, 1) << arguments;
        EXPECT_EQ(outcome.output.rfind("script_harness: ", 0), 0u) << arguments;
    }
}

} // namespace
