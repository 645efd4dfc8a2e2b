#pragma once

#include <cstdint>

// The hash that indexes names read from files (settings, interface texts): SipHash-1-3 under a key
// drawn afresh in every run, folded to 32 bits. Names that a file chose to share the slots of a
// plain hash share them in one run only by chance, never by design, so an index keyed by it is
// read in time linear in its names whatever they are.
uint32_t KeyedNameHash(const char* name);
