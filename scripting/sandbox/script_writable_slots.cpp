#include "script_writable_slots.h"

#include "script_sandbox.h"

namespace {

using F = ScriptWriteFate;
constexpr uint8_t kInterface = kInterfaceScripts;

const ScriptWritable kWritable[] = {
    // What every script shares: a layer step's change by plain assignment is put back.
    { "_G: the libraries, modules and functions it held before the step", "_G", kEveryScript, F::kPutBack, nullptr },
    { "_G: a layer script's own globals, and plain values any script sets", "_G", kEveryScript, F::kOwn, nullptr },
    { "the Lua libraries' tables (string, table, math, os, io, coroutine, debug, package)", "string", kEveryScript,
        F::kPutBack, nullptr },
    { "package.loaded, package.loaders, package.preload, package.path", "package.loaders", kEveryScript,
        F::kPutBack, nullptr },
    { "a module a layer script requires", nullptr, kEveryScript, F::kOwn, nullptr },
    { "the bindings' library (tolua)", "tolua", kEveryScript, F::kPutBack, nullptr },
    { "the program's modules (QV, VORN, QV.GUI) and the shared utilities' tables", "QV", kEveryScript,
        F::kPutBack, nullptr },
    { "the metatable of strings and what it holds", "getmetatable('')", kEveryScript, F::kPutBack, nullptr },
    { "the metatable of files and its methods", "getmetatable(io.stdout)", kEveryScript, F::kPutBack, nullptr },
    // What only a library function writes: layer code is refused at the write.
    { "the metatables of nil, booleans, numbers, functions, threads and light userdata (debug.setmetatable)",
        nullptr, kInterface, F::kRefused, "debug.setmetatable" },
    { "the collector's pause, step multiplier and stopping (collectgarbage)", nullptr, kInterface, F::kRefused,
        "collectgarbage" },
    { "the default input and output files (io.input, io.output)", nullptr, kInterface, F::kRefused,
        "io.input io.output" },
    { "a shared table or its metatable through rawset, setmetatable, table.insert, table.remove, table.sort",
        nullptr, kInterface, F::kRefused, "rawset setmetatable table.insert table.remove table.sort" },
    // What the writer makes is its own.
    { "a script's own tables, their metatables, and a newproxy's metatable", "getmetatable(newproxy(true))",
        kEveryScript, F::kOwn, nullptr },
    { "an object's peer (tolua.setpeer with a table, or obj.field = value)", "(function() local v = QV.Vector2:new_local() v.mine = 1 return tolua.getpeer(v) end)()",
        kEveryScript, F::kOwn, nullptr },
    { "the environment of a function made from the script's own code (setfenv)", nullptr, kEveryScript, F::kOwn, nullptr },
    { "the environment of the running thread (setfenv(0, ...))", nullptr, kInterface, F::kRefused, nullptr },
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
