// Layer scripts that try to get past their frame's time budget: bringing back the debug library
// through native code or precompiled chunks, reaching into the guards' closures, long work in C
// (sorting, joining, describing an error), starting programs, opening windows, adding layers, and
// rewriting their own file before they are stopped. Each run ends, saying why once.

#include <fstream>
#include <iterator>
#include <string>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "harness_run.h"
#include "hostile_layer_documents.h"

namespace {

size_t LongestLine(const std::string& text)
{
    size_t longest = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        longest = std::max(longest, end - start);
        start = end + 1;
    }
    return longest;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Short, so that the cases that spend the whole budget are quick. The others, whose reason is not
// the budget, run under the program's own: on a busy machine their work could outlast a short one.
const std::string kBudget = "--budget 300 --allow-scripts ";
const std::string kOwnBudget = "--allow-scripts ";

const HostileLayerDocument kEscapes[] = {
    { "loadlib",
        "function LayerScript(si)\n"
        "  local open = package.loadlib('liblua5.1.so.0', 'luaopen_debug')\n"
        "  if open then open() end\n"
        "  debug.sethook()\n"
        "  while true do end\n"
        "end\n",
        "debug.sethook is not available", true },
    { "require_c",
        "function LayerScript(si)\n"
        "  package.cpath = '/usr/lib/x86_64-linux-gnu/lib?.so.0;/usr/lib/lib?.so.0'\n"
        "  require('lua5.1')\n"
        "  while true do end\n"
        "end\n",
        "module 'lua5.1' not found", true },
    { "upvalues",
        "function LayerScript(si)\n"
        "  local real\n"
        "  for i = 1, 8 do\n"
        "    local name, value = debug.getupvalue(getmetatable, i)\n"
        "    if name == 'getmetatable' then real = value end\n"
        "  end\n"
        "  local p = newproxy(true)\n"
        "  real(p).__gc = function() while true do end end\n"
        "end\n",
        "attempt to call field 'getupvalue' (a nil value)", true },
    { "bytecode",
        "function LayerScript(si)\n"
        "  local dumped = string.dump and string.dump(function() end) or '\\27Lua\\81\\0'\n"
        "  assert(loadstring(dumped))\n"
        "  while true do end\n"
        "end\n",
        "precompiled chunks are not loaded, only Lua source text", true },
    { "bytecode_file", "\x1bLuaQ\x01\x04\x08\x04\x08 not text\n", "precompiled chunks are not loaded, only Lua source text",
        false },
    { "sort_numbers",
        "function LayerScript(si)\n"
        "  local t = {}\n"
        "  for i = 1, 1000000 do t[i] = -i end\n"
        "  table.sort(t)\n"
        "end\n",
        "sort_numbers.lua: stopped, it ran longer than 0.3 seconds", true },
    // Comparing the megabyte at each of the sort's comparisons would take minutes.
    { "sort_one_string",
        "function LayerScript(si)\n"
        "  local long, t = string.rep('x', 1048576), {}\n"
        "  for i = 1, 100000 do t[i] = long end\n"
        "  table.sort(t)\n"
        "  if not Sorted then Sorted = true print('sorted ' .. #t) end\n"
        "end\n",
        "sorted 100000", true },
    { "concat",
        "function LayerScript(si)\n"
        "  local long, t = string.rep('x', 1048576), {}\n"
        "  for i = 1, 5000 do t[i] = long end\n"
        "  local all = table.concat(t)\n"
        "end\n",
        "concat.lua: stopped, not enough memory", true },
    { "execute", "function LayerScript(si)\n  os.execute('sleep 30')\nend\n",
        "os.execute refused: a layer script starts no programs", true },
    { "popen", "function LayerScript(si)\n  local f = io.popen('sleep 30') if f then f:read('*a') end\nend\n",
        "io.popen refused: a layer script starts no programs", true },
    { "unpack",
        "function LayerScript(si)\n"
        "  local ok, why = pcall(unpack, {}, -2^31, 2^31 - 1)\n"
        "  if not Said then Said = true print('unpack: ' .. tostring(why)) end\n"
        "end\n",
        "unpack: too many results to unpack", true },
    { "xpcall_self",
        "function LayerScript(si)\n"
        "  local function h() return xpcall(h, h) end\n"
        "  local function g() return select(2, xpcall(g, g)) end\n"
        "  h() g()\n"
        "  if not Said then Said = true print('the handlers came back') end\n"
        "end\n",
        "the handlers came back", true },
    { "long_set",
        "function LayerScript(si)\n"
        "  local s = string.rep('a', 100000)\n"
        "  s:find('[' .. string.rep('b', 20000000) .. ']')\n"
        "end\n",
        "long_set.lua: stopped, it ran longer than 0.3 seconds", true },
    { "rep_loop",
        "function LayerScript(si)\n  for i = 1, 100 do local s = string.rep('x', 400000000) end\nend\n",
        "resulting string too large", true },
    { "compare",
        "function LayerScript(si)\n"
        "  local a = string.rep('x', 2^26)\n"
        "  local b = a .. a\n"
        "  local c = a .. a .. 'y'\n"
        "  return b < c\n"
        "end\n",
        "compare.lua: stopped, not enough memory", true },
    { "exit", "function LayerScript(si)\n  os.exit(3)\nend\n",
        "os.exit refused: a layer script does not end the program", true },
    // A finaliser it leaves behind runs when the state closes, outside any layer script.
    { "leftover",
        "function LayerScript(si)\n"
        "  if not Kept then Kept = newproxy(true) getmetatable(Kept).__gc = function() os.execute('true') end end\n"
        "end\n",
        "os.execute refused in what a layer script left behind", true },
    { "error_object",
        "function LayerScript(si)\n"
        "  error(setmetatable({}, { __tostring = function() return string.rep('x', 4 * 1048576) end }))\n"
        "end\n",
        "bytes more)", true },
    { "alert", "function LayerScript(si)\n  QV.GUI.Alert(QV.GUI.ALERT_INFO, 'every draw')\nend\n",
        "QV.GUI.Alert refused: a layer script opens no windows", true },
    { "dialog",
        "function LayerScript(si)\n"
        "  local d = QV.GUI.SimpleDialog('every draw', {})\n"
        "  d:DoModeless() d:DoModal() d:delete()\n"
        "end\n",
        "DoModal refused: a layer script opens no windows", true },
    { "new_layer", "function LayerScript(si)\n  si:CreateNewLayer(VORN.LT_VECTOR)\nend\n",
        "CreateNewLayer refused: a layer script does not add layers", false },
    { "imported_layer",
        "function LayerScript(si)\n"
        "  local name = os.tmpname()\n"
        "  local f = io.open(name, 'w')\n"
        "  f:write('%!PS-Adobe-3.0 EPSF-3.0\\n%%BoundingBox: 0 0 100 100\\n10 10 moveto 90 90 lineto stroke\\n')\n"
        "  f:close()\n"
        "  si:ImportEPS(name)\n"
        "  os.remove(name)\n"
        "end\n",
        "ImportEPS refused: a layer script does not add layers", false },
    { "moved_layer",
        "function LayerScript(si)\n"
        "  local group = si.document:LayerByName('Group')\n"
        "  si:PlaceLayerBehindAnother(si:LayerAsGroup(group):LayerByName('Inner'), group)\n"
        "end\n",
        "PlaceLayerBehindAnother refused: a layer script does not move layers", false },
    { "grouped_layer",
        "function LayerScript(si)\n"
        "  local group = si.document:LayerByName('Group')\n"
        "  si:PlaceLayerInGroup(si:LayerAsGroup(group):LayerByName('Inner'), group, false)\n"
        "end\n",
        "PlaceLayerInGroup refused: a layer script does not move layers", false },
    { "undo_step",
        "function LayerScript(si)\n"
        "  si.document:PrepUndo(si.layer)\n"
        "  si.document:PrepMultiUndo()\n"
        "end\n",
        "PrepUndo refused: a layer script keeps no undo steps: what it changes is part of its frame", false },
};

TEST(BudgetEscapeLayerScripts, EveryWayPastTheBudgetEndsWithTheReasonOnce)
{
    ScratchFolder folder;
    for (const HostileLayerDocument& kind : kEscapes) {
        SCOPED_TRACE(kind.name);
        const std::string doc = WriteHostileLayerDocument(folder.Path(), kind);
        const std::string saved = folder / kind.name + "_saved.celv";
        const bool spendsTheBudget = std::string(kind.reason).find("stopped, it ran longer") != std::string::npos;
        const Result run = RunScriptHarness((spendsTheBudget ? kBudget : kOwnBudget) + "--doc '" + doc
            + "' --frame 3 --frame 4 --frame 5 --save '" + saved + "'");
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(Count(run.output, kind.reason), 1u) << run.output.substr(0, 4000);
        EXPECT_LT(LongestLine(run.output), 4000u);
        // Nothing was added or moved: the group still holds its one layer, and no other came
        // beside it.
        const std::string text = ReadAll(saved);
        EXPECT_EQ(Count(text, "Layer 2"), 0u);
        EXPECT_EQ(Count(text, "Layer 7"), 0u);
        const std::string opened = ReadAll(doc);
        EXPECT_EQ(text.substr(text.find("### layers")), opened.substr(opened.find("### layers")));
    }
}

// The same documents through render_frames, under the program's own budget.
TEST(BudgetEscapeLayerScripts, RenderFramesEndsEveryWayWithTheReasonOnce)
{
    ScratchFolder folder;
    for (const HostileLayerDocument& kind : kEscapes) {
        SCOPED_TRACE(kind.name);
        const std::string doc = WriteHostileLayerDocument(folder.Path(), kind);
        // A run that never ended would hang the suite: the limit only turns that into a failure.
        const CommandResult run = RunCommand(std::string("timeout -s KILL 300 ") + CELVANE_RENDER_FRAMES + " '" + doc
            + "' 0 2 '" + (folder / kind.name) + ".png' 40 30 --allow-scripts");
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.output.substr(0, 4000);
        // A case stopped for time is stopped by the program's 5 seconds here, in every frame
        // whose layers spend them between them.
        if (std::string(kind.reason).find("0.3 seconds") != std::string::npos)
            EXPECT_GE(Count(run.output, "ran longer than 5 seconds"), 1u) << run.output.substr(0, 4000);
        else
            EXPECT_EQ(Count(run.output, kind.reason), 1u) << run.output.substr(0, 4000);
        EXPECT_LT(LongestLine(run.output), 4000u);
    }
}

// A script that rewrites its own file and is then stopped: the text that ran is the one stopped,
// and the new text runs in the layers that had not loaded the old one.
TEST(BudgetEscapeLayerScripts, TheStoppedVersionIsTheOneThatRan)
{
    ScratchFolder folder;
    const HostileLayerDocument kind { "rewrites",
        "local me = debug.getinfo(1, 'S').source:sub(2)\n"
        "function LayerScript(si)\n"
        "  local f = io.open(me, 'w')\n"
        "  f:write('function LayerScript(si) if not Second then Second = true print(\"the second text ran\") end end\\n')\n"
        "  f:close()\n"
        "  while true do end\n"
        "end\n",
        "", true };
    const std::string doc = WriteHostileLayerDocument(folder.Path(), kind);
    const Result run = RunScriptHarness(kBudget + "--doc '" + doc + "' --frame 3 --frame 4 --frame 5");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Count(run.output, "rewrites.lua: stopped, it ran longer than 0.3 seconds"), 1u) << run.output;
    EXPECT_EQ(Count(run.output, "the second text ran"), 1u) << run.output;
}

} // namespace
