#include <string>

extern "C" {
#include <lguest.h>
}

#include "lua_layer_code.h"
#include "script_sandbox.h"
#include "script_test_support.h"
#include "script_writable_slots.h"

// Whatever a script writes wherever it reaches, the program's own code goes on without a crash:
// the bindings and the Lua libraries never read a table a script could have written.
namespace {

// The C functions of every class the bindings registered, by class name, as the test sees them
// (scripts see only the stand-ins, which cannot be walked): { name = { functions } }.
int ClassFunctions(lua_State* state)
{
    lua_newtable(state);
    const int result = lua_gettop(state);
    lua_pushnil(state);
    while (lua_next(state, LUA_REGISTRYINDEX)) {
        if (lua_type(state, -2) == LUA_TSTRING && lua_istable(state, -1)) {
            lua_pushvalue(state, -1);
            lua_rawget(state, LUA_REGISTRYINDEX);
            const bool named = lua_rawequal(state, -1, -3);
            lua_pop(state, 1);
            if (named) {
                const int table = lua_gettop(state);
                lua_newtable(state);
                int count = 0;
                // The class's own functions and those of its field tables.
                for (const char* part : { "", ".get", ".set", ".geti", ".seti" }) {
                    if (*part) {
                        lua_getfield(state, table, part);
                        if (!lua_istable(state, -1)) {
                            lua_pop(state, 1);
                            continue;
                        }
                    } else {
                        lua_pushvalue(state, table);
                    }
                    const int from = lua_gettop(state);
                    lua_pushnil(state);
                    while (lua_next(state, from)) {
                        if (lua_isfunction(state, -1))
                            lua_rawseti(state, from - 1, ++count);
                        else
                            lua_pop(state, 1);
                    }
                    lua_pop(state, 1);
                }
                lua_pushvalue(state, -3);
                lua_insert(state, -2);
                lua_rawset(state, result);
            }
        }
        lua_pop(state, 1);
    }
    return 1;
}

// Walks every table reached from the globals (through pairs, getmetatable and
// debug.getmetatable, peers and environments, the objects of every class, files), writes each
// hostile value into each of its slots and into the slots the bindings and libraries read, with
// an assignment and with rawset, then makes an object of every class and calls every binding
// and file function with it and with each hostile value.
const char kWalk[] = R"lua(
local classFunctions = ...
local pairs, ipairs, pcall, rawset, type, next, print = pairs, ipairs, pcall, rawset, type, next, print
local getmetatable, dgetmetatable, getfenv, getpeer = getmetatable, debug.getmetatable, getfenv, tolua.getpeer
local setpeer, newproxy, setmetatable, error, gsub = tolua.setpeer, newproxy, setmetatable, error, string.gsub
local tmpfile, collectgarbage = io.tmpfile, collectgarbage
local function failing() error("hostile", 0) end
local failingEvents = { __index = failing, __newindex = failing, __call = failing, __tostring = failing,
  __concat = failing, __eq = failing, __lt = failing, __le = failing, __len = failing, __gc = failing,
  __add = failing, __unm = failing }
local hostileProxy = newproxy(true)
for k, v in pairs(failingEvents) do getmetatable(hostileProxy)[k] = v end
local hostile = { 12345, "x", false, failing, setmetatable({}, failingEvents), hostileProxy, -1 / 0 }
local sensitive = { "tolua_ubox", ".get", ".set", ".geti", ".seti", ".collector", ".call", "__index",
  "__newindex", "__gc", "__close", "__call", "__metatable", "__mode", "__add", 1, 2, "loaders", "path" }

-- What every class makes and what every binding is, before anything is written.
local functions, classTables = {}, {}
for name, fs in pairs(classFunctions) do
  for _, f in pairs(fs) do functions[#functions + 1] = f end
  classTables[name] = QV[gsub(gsub(name, "^const ", ""), "^QV_", "")] or false
end
local files = { io.stdout, tmpfile() }
local closeFile = getmetatable(io.stdout).close
for _, name in ipairs({ "close", "flush", "lines", "read", "seek", "setvbuf", "write" }) do
  functions[#functions + 1] = getmetatable(files[1])[name]
end
-- Not those that take a file's name: the hostile values would name files to make.
for _, name in ipairs({ "close", "flush", "read", "type", "write", "tmpfile" }) do
  functions[#functions + 1] = io[name]
end
for name, f in pairs(tolua) do functions[#functions + 1] = f end
for name, f in pairs(QV) do
  -- Snooze waits as long as it is asked, the whole budget.
  if type(f) == "function" and name ~= "Snooze" then functions[#functions + 1] = f end
end
-- Each class's every function called with its class table: the constructors make objects.
local function makeObjects()
  local made = {}
  for name, fs in pairs(classFunctions) do
    for _, f in pairs(fs) do
      local ok, object = pcall(f, classTables[name])
      if type(object) == "userdata" then made[#made + 1] = object end
    end
  end
  return made
end
local objects = makeObjects()

-- The walk.
local seen, queue, tables = {}, {}, {}
local function reach(value)
  if (type(value) == "table" or type(value) == "userdata" or type(value) == "function") and not seen[value] then
    seen[value] = true
    queue[#queue + 1] = value
  end
end
reach(_G)
reach(getmetatable(""))
for _, o in ipairs(objects) do reach(o) end
for _, f in ipairs(files) do reach(f) end
local i = 1
while queue[i] do
  local v = queue[i]
  i = i + 1
  if type(v) == "table" then
    tables[#tables + 1] = v
    for k, x in next, v do reach(k) reach(x) end
  end
  if type(v) == "function" then
    local ok, env = pcall(getfenv, v)
    reach(env)
  end
  if type(v) == "userdata" then
    local ok, peer = pcall(getpeer, v)
    reach(peer)
  end
  local ok, mt = pcall(getmetatable, v)
  reach(mt)
  ok, mt = pcall(dgetmetatable, v)
  reach(mt)
end

-- The writes.
local slots = 0
for _, value in ipairs(hostile) do
  for _, t in ipairs(tables) do
    local keys = {}
    for k in next, t do keys[#keys + 1] = k end
    for _, k in ipairs(sensitive) do keys[#keys + 1] = k end
    for _, k in ipairs(keys) do
      pcall(function() t[k] = value end)
      pcall(rawset, t, k, value)
      slots = slots + 1
    end
  end
  for _, o in ipairs(objects) do pcall(setpeer, o, value) end
  for _, f in ipairs(files) do pcall(setpeer, f, value) end

  -- Every binding, with what it was made for and with the hostile value.
  objects = makeObjects()
  files[#files + 1] = tmpfile()
  for _, f in ipairs(functions) do
    for _, o in ipairs(objects) do
      pcall(f, o)
      pcall(f, o, value, value)
    end
    for _, file in ipairs(files) do pcall(f, file, value) end
    pcall(f, value, value)
  end
  for _, file in ipairs(files) do pcall(closeFile, file) end
  pcall(closeFile, tmpfile())
end
-- The hostile finalisers raise their errors in the collection that runs them.
pcall(collectgarbage)
return "walked " .. #tables .. " tables, " .. slots .. " slots, " .. #functions .. " functions"
)lua";

TEST_F(HostTest, HostileValuesWrittenWhereverAScriptReachesCrashNothing)
{
    host.SetTimeBudget(600000);
    lua_pushcfunction(host.fState, ClassFunctions);
    lua_setglobal(host.fState, "ClassFunctions");
    // What it says is left where no global it overwrote (print, tostring, _ALERT) is needed.
    Run((std::string("local rawset, pcall, tostring, G = rawset, pcall, tostring, _G ")
        + "local walk, problem = loadstring([==[" + kWalk + "]==]) "
        + "local ok, said = pcall(walk or error, ClassFunctions()) "
        + "rawset(G, 'Walked', ok and said or 'the walk failed: ' .. tostring(problem or said))")
            .c_str());
    lua_getglobal(host.fState, "Walked");
    const std::string said = lua_isstring(host.fState, -1) ? lua_tostring(host.fState, -1) : "";
    lua_pop(host.fState, 1);
    EXPECT_EQ(said.rfind("walked ", 0), 0u) << said;
}

// A write of a new key into each table the writable list names succeeds exactly when the list
// says a script of the kind may write it: a menu script, and layer code (whose writes are told
// apart by the Lua core, as when a layer step runs).
TEST_F(HostTest, TheWritableListSaysWhichTablesAScriptWrites)
{
    int32_t count = 0;
    const ScriptWritable* rows = ScriptWritableTable(count);
    for (const uint8_t kind : { uint8_t(kInterfaceScripts), uint8_t(kLayerScripts) }) {
        for (int32_t i = 0; i < count; i++) {
            if (!rows[i].fExample)
                continue;
            const std::string code = std::string("local t = ") + rows[i].fExample
                + " local wrote = pcall(function() t.written_by_a_script = 1 end) and t.written_by_a_script == 1 "
                  "pcall(function() t.written_by_a_script = nil end) return wrote and 1 or 0";
            int wrote = -1;
            std::string failed;
            {
                LayerGuestMode guest(host.fState);
                if (kind == kInterfaceScripts)
                    lua_setguestmode(host.fState, 0);
                if (luaL_loadstring(host.fState, code.c_str()) == 0 && lua_pcall(host.fState, 0, 1, 0) == 0)
                    wrote = int(lua_tointeger(host.fState, -1));
                else if (lua_isstring(host.fState, -1))
                    failed = lua_tostring(host.fState, -1);
                lua_pop(host.fState, 1);
            }
            EXPECT_EQ(wrote, (rows[i].fWriters & kind) != 0 ? 1 : 0) << rows[i].fSlot << " by " << int(kind) << failed;
        }
    }
}

} // namespace
