#pragma once

#include <cstdint>

// The document format version this program writes and reads as its own. Copies and undo
// snapshots in memory streams are written and read back in it too.
constexpr int32_t kCurrentFormatVersion = 19;
// Files of the versions below this one (down to 8) are of the older generation: they open
// through the converter and are never written.
constexpr int32_t kFirstCurrentGeneration = 11;
constexpr int32_t kOldestFormatVersion = 8;

// A document read from a file of the older generation and not saved since: its version is the
// file's until the first save (8 to 10).
constexpr bool IsOlderGeneration(int32_t version)
{
    return version >= kOldestFormatVersion && version < kFirstCurrentGeneration;
}
