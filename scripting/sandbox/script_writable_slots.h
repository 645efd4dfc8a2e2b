#pragma once

#include <cstdint>

// What becomes of what a layer script writes, once its step ends.
enum class ScriptWriteFate : uint8_t {
    // Shared by every kind of script: put back as it was when the step began, with one console
    // line naming it.
    kPutBack,
    // The writer's own (its globals, its tables, a peer it gives an object): kept.
    kOwn,
    // No script writes it: the write is refused, or the slot is out of every script's reach.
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
    ScriptWriteFate fAfterLayerStep;
    // The library functions, separated by spaces, through which alone the piece is written and
    // which refuse layer code the write (when layer scripts are not among fWriters); null when
    // plain assignment writes it. InstallLayerWriteRefusals puts the refusals in by this column.
    const char* fRefusedBy;
};

// Every table and piece of state a script can reach and write, and those it reaches and may
// not write, with who may write each and what is left of a layer script's writes. The Lua
// libraries' functions themselves are in ScriptReachTable.
const ScriptWritable* ScriptWritableTable(int32_t& count);
