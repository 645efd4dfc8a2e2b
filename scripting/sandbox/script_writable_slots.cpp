#include "script_writable_slots.h"

#include "script_sandbox.h"

namespace {

using F = ScriptWriteFate;
constexpr uint8_t kInterface = kInterfaceScripts;

const ScriptWritable kWritable[] = {
    // What menu, tool and utility scripts share: layer code reads it and is refused every write.
    { "_G: the libraries, modules, functions and values menu, tool and utility scripts share", "_G", kInterface,
        F::kRefused, "rawset setmetatable" },
    { "the Lua libraries' tables (string, table, math, os, io, coroutine, debug, package)", "string", kInterface,
        F::kRefused, "rawset table.insert table.remove table.sort" },
    { "package.loaded, package.loaders, package.preload, package.path", "package.loaders", kInterface,
        F::kRefused, "rawset table.insert table.remove table.sort" },
    { "the bindings' library (tolua)", "tolua", kInterface, F::kRefused, "rawset" },
    { "the program's modules (QV, VORN, QV.GUI) and the shared utilities' tables", "QV", kInterface,
        F::kRefused, "rawset setmetatable package.seeall" },
    { "the metatable of strings and what it holds", "getmetatable('')", kInterface, F::kRefused,
        "rawset debug.setmetatable" },
    { "the metatable of files and its methods", "getmetatable(io.stdout)", kInterface, F::kRefused, "rawset" },
    { "the metatables of nil, booleans, numbers, functions, threads and light userdata (debug.setmetatable)",
        nullptr, kInterface, F::kRefused, "debug.setmetatable" },
    { "the collector's pause, step multiplier and stopping (collectgarbage)", nullptr, kInterface, F::kRefused,
        "collectgarbage" },
    { "the default input and output files (io.input, io.output), and closing them (io.close, file:close)",
        nullptr, kInterface, F::kRefused, "io.input io.output io.close file:close" },
    { "a file another script opened, the default input and output among them: writing it, reading it, moving in it "
      "(the program's standard output and error, and the empty standard input, are every script's)",
        nullptr, kInterface, F::kRefused, "io.write io.read file:write file:read file:lines() file:seek file:setvbuf" },
    { "any other table, metatable or file layer code did not make", nullptr, kInterface, F::kRefused,
        "rawset setmetatable table.insert table.remove table.sort debug.setmetatable io.close file:close" },
    // What the writer makes is its own.
    { "the layer scripts' globals (their own table, which reads through to _G)", nullptr, kLayerScripts, F::kOwn,
        nullptr },
    { "the layer scripts' package (their global `package`) and its loaded, preload and loaders tables", nullptr,
        kLayerScripts, F::kOwn, nullptr },
    { "a module layer code loads: its own, never the one a menu or tool script's require gives", nullptr,
        kEveryScript, F::kOwn, nullptr },
    { "a script's own tables, their metatables, and a newproxy's metatable", "getmetatable(newproxy(true))",
        kEveryScript, F::kOwn, nullptr },
    { "an object's peer (tolua.setpeer with a table, or obj.field = value)", "(function() local v = QV.Vector2:new_local() v.mine = 1 return tolua.getpeer(v) end)()",
        kEveryScript, F::kOwn, nullptr },
    { "the environment of a function made from the script's own code (setfenv)", nullptr, kEveryScript, F::kOwn, nullptr },
    { "the environment of the running thread (setfenv(0, ...))", nullptr, kInterface, F::kRefused, nullptr },
    // Refused by the Lua core at the resume (lguest.h).
    { "a coroutine another script made: resuming it (coroutine.resume, a coroutine.wrap function)", nullptr,
        kInterface, F::kRefused, nullptr },
    { "a class's static variables, through their setters", nullptr, kEveryScript, F::kOwn, nullptr },
    // What the bindings and the libraries read without looking: no script writes it.
    { "a class table (QV.Vector2): its methods, events, field tables, collector and userdata cache",
        "QV.Vector2", 0, F::kRefused, nullptr },
    { "the metatable of an object of the program", "getmetatable(QV.Vector2:new_local())", 0, F::kRefused, nullptr },
    { "the metatable of a module of the program", nullptr, 0, F::kRefused, nullptr },
    { "the peer of anything but an object of the program, or a peer that is no table", nullptr, 0, F::kRefused, nullptr },
    { "the io library's environment (how files close, the default files)", nullptr, 0, F::kRefused, nullptr },
    { "the environment of a library function", nullptr, 0, F::kRefused, nullptr },
    { "the registry", nullptr, 0, F::kRefused, nullptr },
};

} // namespace

const ScriptWritable* ScriptWritableTable(int32_t& count)
{
    count = int32_t(sizeof kWritable / sizeof kWritable[0]);
    return kWritable;
}
