#pragma once

#include <cstdint>
#include <string>

#include "eps_flatten.h"
#include "eps_left_out.h"

#include "eps_parser.h"

class M_Mesh;
class QV_IoStream;
struct PathBuilder;

// Reads the paths and flat colours of an EPS or older Illustrator drawing into the builder's
// mesh: a token scanner over the file, not a PostScript interpreter.
void ParseEPSFile(PathBuilder& builder, QV_IoStream* stream, int32_t docHeight, ImportProgress progress);

// What reading a drawing came to, said by TellEPSReading: an ending that cut it short, what
// was read and what was left out. Made anywhere; told on the interface thread, where the
// alert's words are looked up.
struct EPSReading {
    enum Ending { kNone, kTooNew, kTooBig };
    // Where a file cut short ends: among its header comments, before any operator; inside a
    // path, which is dropped unpainted; or after the paths it painted.
    enum Cut { kWhole, kInHeader, kInPath, kBeforeEnd };
    Ending ending = kNone;
    Cut cut = kWhole;
    // The file read, for what is said of it; empty for a stream that is no file.
    std::string path;
    // Why the file holds no drawing at all, said instead of the rest.
    std::string refused;
    // A bounding box line that was passed over as damaged, as written.
    std::string damagedBox;
    // The error Ghostscript stopped at, in its own words ("/undefined in foo"), when it did.
    std::string interpreterError;
    // Why the drawing could not be handed to Ghostscript (its copy in the temporary folder could
    // not be written), when it could not.
    std::string handOverFailure;
    bool stopped = false; // the user stopped it: nothing to say
    bool unpainted = false;
    bool gotPoints = false;
    bool gotShapes = false;
    EPSLeftOut leftOut;
};

// Reads the drawing into the mesh without a word (on any thread: progress is told from it).
EPSReading ReadEPS(QV_IoStream* stream, M_Mesh* mesh, int32_t docHeight, ImportProgress progress);
// The alert for what the reading came to, if any.
void TellEPSReading(const EPSReading& reading);

// The reader the document's EPS import calls: a builder for the mesh at frame 0. A file that
// draws in ways the reader does not follow is flattened by Ghostscript first and that read.
void ReadEPSIntoMesh(QV_IoStream* stream, M_Mesh* mesh, int32_t docHeight, ImportProgress progress);

// Shows the reader's alerts (three lines and OK); the main window's alert unless replaced.
extern void (*gEPSAlert)(const char* line1, const char* line2, const char* line3);

// What flattens a drawing the reader cannot follow (Ghostscript unless replaced; null to import
// only what the reader reads itself).
extern EPSFlattening (*gEPSFlatten)(const std::string& source, const std::string& out, int32_t limitSeconds,
    ImportProgress progress);
// What tells whether a flattened drawing showed text, which came in as outlines (Ghostscript's
// text device unless replaced; null: a file with text operators is taken to show text).
extern bool (*gEPSShowsText)(const std::string& source, const std::string& out, int32_t limitSeconds);
