#pragma once

#include <string>

#include "eps_parser.h"

// Ghostscript's reading of an EPS file written again as an EPS file of plain paths, flat
// colours and pictures, its text as outlines: what the reader follows whole.
enum class EPSFlattening { kDone, kMissing, kFailed, kTimedOut, kStopped };

// Flattens the file at source into out. Ghostscript runs without a shell, in SAFER mode (it may
// read only the file it is given and write only out), without a terminal, for at most
// limitSeconds; progress is told while it runs.
EPSFlattening FlattenEPS(const std::string& source, const std::string& out, int32_t limitSeconds,
    ImportProgress progress);

// Asked while Ghostscript runs: true to stop it (the user stopped the import). None by default.
extern bool (*gEPSFlattenStopped)();
