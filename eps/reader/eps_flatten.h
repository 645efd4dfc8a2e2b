#pragma once

#include <cstdint>
#include <string>

#include "eps_import.h"
#include "eps_parser.h"

// Flattens the file at source into out: Ghostscript's reading of it written again as an EPS
// file of plain paths, flat colours and pictures, its text as outlines, which the reader follows
// whole. Ghostscript runs without a shell, in SAFER mode (it may
// read only the file it is given and write only out), without a terminal, for at most
// limitSeconds; progress is told while it runs. What Ghostscript prints goes to the file out
// with ".said" added, for the reason of a failure (EPSInterpreterError).
EPSFlattening FlattenEPS(const std::string& source, const std::string& out, int32_t limitSeconds,
    ImportProgress progress);

// Whether Ghostscript's drawing of the file at source shows any character on its page (out:
// a scratch file beside the flattening's). False when it shows none, or cannot be asked.
bool EPSShowsText(const std::string& source, const std::string& out, int32_t limitSeconds);

// The whole-point bounding box the file's header comments give (llx lly urx ury); false when
// they give none, give it at the end, or give one that is no page.
bool EPSHeaderBox(const std::string& source, double* box);

// The error Ghostscript printed in the file it printed to ("Error: /undefined in foo" gives
// "/undefined in foo"); empty when it printed none.
std::string EPSInterpreterError(const std::string& saidPath);

// Whether the flag SetEPSStopFlag gave this thread is set.
bool EPSReadingStopped();
