#pragma once

#include <cstdint>

// What becomes of what layer code writes.
enum class ScriptWriteFate : uint8_t {
    // The writer's own (its globals, its tables, a peer it gives an object): kept.
    kOwn,
    // Refused at the write with an error naming what: layer code writes only what it made (plain
    // assignment is refused by the Lua core, lguest.h; library functions by fRefusedBy), and a
    // piece no script writes is refused to every script, or out of every script's reach.
    kRefused,
};

struct ScriptWritable {
    // What is written, as a script names it.
    const char* fSlot;
    // A Lua expression giving one such table in a fresh state with the program's modules open,
    // or null when the piece is no table (the collector's settings) or none is there to begin
    // with. A write of a new key there succeeds exactly when fWriters is not 0.
    const char* fExample;
    // The kinds of script that may write it (ScriptKind bits).
    uint8_t fWriters;
    // What becomes of layer code's write of it, at the write: kept as its own or refused.
    ScriptWriteFate fLayerCodeWrite;
    // The library functions, separated by spaces, through which the piece is written besides
    // plain assignment, and which refuse layer code the write (when layer scripts are not among
    // fWriters); InstallLayerWriteRefusals puts the refusals in by this column.
    const char* fRefusedBy;
};

// Every table and piece of state a script can reach and write, and those it reaches and may
// not write, with who may write each and what is left of a layer script's writes. The Lua
// libraries' functions themselves are in ScriptReachTable.
const ScriptWritable* ScriptWritableTable(int32_t& count);
