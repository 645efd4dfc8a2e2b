/*
 * Runs small Lua chunks in a script host and compares what they print, to pin down which library
 * functions are cut back and which still work as in plain Lua. Tests that need a script on disk
 * write it with File, which leaves its path in the Lua global P for the next chunk. Expected
 * strings hold tabs because print puts one between values. One Lua state serves a whole test, so a
 * changed package.path or P stays in force for the chunks after it.
 */
#include <cstdio>
#include <fstream>
#include <string>

#include "script_file_check.h"
#include "script_test_support.h"

namespace {

class TrimmedLibraries : public HostTest {
protected:
    // Removes the written files even when an expectation failed, as the fixture is destroyed
    // either way.
    ~TrimmedLibraries() override
    {
        for (const std::string& path : files)
            std::remove(path.c_str());
    }

    // Each call points P at the newest file; earlier ones stay on disk until the test ends and can
    // still be required by name.
    std::string File(const char* name, const std::string& content)
    {
        const std::string path = ::testing::TempDir() + name;
        // Binary mode keeps zeros and line ends as given. The unnamed stream closes at the end of
        // this statement, so the content is on disk before Lua opens it.
        std::ofstream(path, std::ios::binary) << content;
        files.push_back(path);
        lua_pushstring(host.fState, path.c_str());
        lua_setglobal(host.fState, "P");
        return path;
    }

    std::vector<std::string> files;
};

// What would bring back the hook, the guards' originals or memory access is not there.
TEST_F(TrimmedLibraries, NoWayBackToTheHookOrTheGuardsOriginals)
{
    // pairs promises no order, so the names are sorted before they are compared.
    EXPECT_EQ(Output("local names = {} for name in pairs(debug) do names[#names + 1] = name end\n"
                     "table.sort(names) print(table.concat(names, ' '))"),
        "getinfo getmetatable getregistry sethook setmetatable traceback");
    // One search covers both printed lines: neither pcall may report success.
    EXPECT_EQ(Output("print(pcall(debug.sethook)) print(pcall(debug.getregistry))").find("true"), std::string::npos);
    EXPECT_EQ(Output("print(package.loadlib('liblua5.1.so.0', 'luaopen_debug'))"),
        "nil\tpackage.loadlib is not available: scripts load no native code\tabsent");
    // Tests only the start of the output, since the rest of require's message lists the places
    // tried. The 2 is the number of loaders, where stock Lua 5.1 has four, and setting
    // package.cpath must not make the library load.
    EXPECT_EQ(Output("package.cpath = '/usr/lib/x86_64-linux-gnu/lib?.so.0' print(#package.loaders, pcall(require, 'lua5.1'))")
                  .rfind("2\tfalse\tmodule 'lua5.1' not found:", 0),
        0u);
    EXPECT_EQ(Output("print(string.dump)"), "nil");
    EXPECT_EQ(Output("print(debug.traceback('here'):sub(1, 4), debug.getinfo(1, 'l').currentline)"), "here\t1");
}

TEST_F(TrimmedLibraries, PrecompiledChunksAreRefusedEveryWayIn)
{
    // The length is given because the bytes contain zeros, at which a plain C string would end.
    // The first byte, escape, is how Lua tells a precompiled chunk from text; the Lua literals
    // below write it as '\27', in decimal.
    const std::string binary = std::string("\x1bLuaQ\x00\x01\x04\x08\x04\x08\x00", 12) + "rest";
    const std::string path = File("trimmed_binary.lua", binary);
    const std::string refusal = ": precompiled chunks are not loaded, only Lua source text";
    EXPECT_EQ(Output("print(loadstring('\\27Lua'))"), "nil\tloadstring" + refusal);
    // The reader hands over its piece once; its second call returns nothing, which ends the chunk.
    EXPECT_EQ(Output("local sent print(load(function() if not sent then sent = true return '\\27Lua' end end))"),
        "nil\tload" + refusal);
    EXPECT_EQ(Output("print(loadfile(P))"), "nil\t" + path + refusal);
    // dofile raises the refusal where loadfile returns it after nil, hence the pcall.
    EXPECT_EQ(Output("print(pcall(dofile, P))"), "false\t" + path + refusal);
    // After a first line of '#', as a script run as a program would start.
    File("trimmed_hash.lua", "#!/usr/bin/lua\n" + binary);
    EXPECT_NE(Output("print(loadfile(P))").find(refusal), std::string::npos);
    const std::string folder = ::testing::TempDir();
    // P names the other file by now, but trimmed_binary.lua is still in the folder. require wraps
    // the refusal in text of its own, so the test searches for it instead of comparing the whole
    // line.
    EXPECT_NE(Output(("package.path = '" + folder + "?.lua' print(pcall(require, 'trimmed_binary'))").c_str()).find(refusal),
        std::string::npos);
    // The host's own way of running a file must refuse the chunk too, not just the functions
    // scripts can call.
    EXPECT_EQ(host.DoFile(path.c_str()), kScriptFailed);
}

TEST_F(TrimmedLibraries, SourceTextStillLoadsAsBefore)
{
    EXPECT_EQ(Output("print(loadstring('return 1 + 1')(), loadstring('x x', 'name'))"),
        "2\tnil\t[string \"name\"]:1: '=' expected near 'x'");
    // The pieces are joined into "return 3"; the nil after them ends the chunk.
    EXPECT_EQ(Output("local parts = { 'return ', '3', nil } local i = 0\n"
                     "print(load(function() i = i + 1 return parts[i] end)())"),
        "3");
    const std::string path = File("trimmed_hash_text.lua", "#!/usr/bin/lua\nerror('here')");
    EXPECT_EQ(Output("print(pcall(dofile, P))"), "false\t" + path + ":2: here");
    File("trimmed_module.lua", "return { answer = 42 }");
    const std::string folder = ::testing::TempDir();
    EXPECT_EQ(Output(("package.path = '" + folder + "?.lua' print(require('trimmed_module').answer)").c_str()), "42");
}

// What text editors save: a mark of UTF-8 before the first line loads as the text it stands
// before, with any line ends; UTF-16, with either byte order and with its mark or without, is
// refused in words rather than as a stray symbol on line 1.
TEST_F(TrimmedLibraries, WhatEditorsSaveLoadsOrIsSaid)
{
    const std::string text = "-- a script\nlocal x = 41\nreturn x + 1\n";
    const struct {
        const char* name;
        std::string bytes;
    } marked[] = {
        { "trimmed_mark.lua", "\xEF\xBB\xBF" + text },
        { "trimmed_mark_crlf.lua", "\xEF\xBB\xBF-- a script\r\nlocal x = 41\r\nreturn x + 1" },
        { "trimmed_mark_hash.lua", "\xEF\xBB\xBF#!/usr/bin/lua\n" + text },
    };
    // Each file returns 41 + 1, so 42 shows that it was parsed and run to its end.
    for (const auto& c : marked) {
        SCOPED_TRACE(c.name);
        File(c.name, c.bytes);
        EXPECT_EQ(Output("print(dofile(P))"), "42");
        EXPECT_EQ(Output("print(loadfile(P)())"), "42");
    }
    std::string wide;
    // Puts a zero after each ASCII byte, which is UTF-16 with the low byte first: 'a' becomes 61
    // 00 in hexadecimal.
    for (char c : text)
        wide += std::string(1, c) + '\0';
    const struct {
        const char* name;
        std::string bytes;
    } utf16[] = {
        { "trimmed_le.lua", wide },
        { "trimmed_le_mark.lua", "\xFF\xFE" + wide },
        { "trimmed_be.lua", "\0" + wide.substr(0, wide.size() - 1) },
        { "trimmed_be_mark.lua", "\xFE\xFF\0" + wide.substr(0, wide.size() - 1) },
    };
    for (const auto& c : utf16) {
        SCOPED_TRACE(c.name);
        const std::string path = File(c.name, c.bytes);
        // The loader puts the path before the refusal while CheckScriptFile gives the bare words,
        // so a change of wording must be made for both.
        EXPECT_EQ(Output("print(loadfile(P))"), "nil\t" + path + ": it is written in UTF-16; scripts are read as UTF-8 text");
        EXPECT_EQ(CheckScriptFile(path).refusal, "it is written in UTF-16; scripts are read as UTF-8 text");
    }
}

TEST_F(TrimmedLibraries, SortAndConcatKeepTheirBehaviour)
{
    // In the thousand-element case, 7919 shares no factor with 1000, so the values are 0 to 999,
    // each once, in scrambled order (919, 838, 757 and so on). The contradictory comparison checks
    // only the length, as no order is right there. A concat range from 3 to 2 is empty and gives
    // an empty string, not an error.
    const struct {
        const char* code;
        const char* printed;
    } cases[] = {
        { "local t = { 5, 3, 9, 1, 7, 3 } table.sort(t) print(table.concat(t, ','))", "1,3,3,5,7,9" },
        { "local t = { 'b', 'a', 'c' } table.sort(t, function(a, b) return a > b end) print(table.concat(t))", "cba" },
        { "local t = {} for i = 1, 1000 do t[i] = (i * 7919) % 1000 end table.sort(t)\n"
          "local ok = true for i = 2, #t do ok = ok and t[i - 1] <= t[i] end print(ok, #t)",
            "true\t1000" },
        // An order that contradicts itself still ends.
        { "local t = { 1, 2, 3, 4, 5 } table.sort(t, function() return true end) print(#t)", "5" },
        { "print(pcall(table.sort, { 1, 'x' }))", "false\tattempt to compare number with string" },
        { "print(table.concat({ 1, 2.5, 'x' }, '-'), table.concat({ 'a', 'b', 'c', 'd' }, '', 2, 3))", "1-2.5-x\tbc" },
        { "print(table.concat({}), table.concat({ 'a' }, ',', 3, 2), table.concat({ 'a' }, ','))", "\t\ta" },
        { "print(pcall(table.concat, { 'a', {} }))", "false\tinvalid value (at index 2) in table for 'concat'" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Output(c.code), c.printed) << c.code;
}

} // namespace
