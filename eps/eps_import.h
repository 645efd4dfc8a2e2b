#pragma once

// What the document's EPS import calls (installed with SetEPSParser), and what tools and tests
// put in place of the reader's alerts and of Ghostscript.

#include <cstdint>
#include <string>

#include "eps_parser.h"

class M_Mesh;
class QV_IoStream;

// The reader the document's EPS import calls: a builder for the mesh at frame 0. A file that
// draws in ways the reader does not follow is flattened by Ghostscript first and that read.
void ReadEPSIntoMesh(QV_IoStream* stream, M_Mesh* mesh, int32_t docHeight, ImportProgress progress);

// Shows the reader's alerts (three lines and OK); the main window's alert unless replaced.
extern void (*gEPSAlert)(const char* line1, const char* line2, const char* line3);

// How Ghostscript's flattening of a drawing the reader cannot follow ended.
enum class EPSFlattening { kDone, kMissing, kFailed, kTimedOut, kStopped };

// What flattens a drawing the reader cannot follow (Ghostscript unless replaced; null to import
// only what the reader reads itself).
extern EPSFlattening (*gEPSFlatten)(const std::string& source, const std::string& out, int32_t limitSeconds,
    ImportProgress progress);
// What tells whether a flattened drawing showed text, which came in as outlines (Ghostscript's
// text device unless replaced; null: a file with text operators is taken to show text).
extern bool (*gEPSShowsText)(const std::string& source, const std::string& out, int32_t limitSeconds);
