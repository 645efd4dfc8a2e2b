#pragma once

// What the drawing import calls: a reading off the interface thread, which a flag may stop,
// and what it came to, told later on the interface thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "eps_parser.h"

class EPSLeftOut;
class M_Mesh;
class QV_IoStream;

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

    // What the reading left out and how it read the drawing: the reader's own record.
    EPSLeftOut& LeftOut() { return fLeftOut.Get(); }
    const EPSLeftOut& LeftOut() const { return fLeftOut.Get(); }

private:
    // Holds the record, whose class only the reader knows, and copies it with the reading.
    class Record {
    public:
        Record();
        Record(const Record& other);
        Record& operator=(const Record& other);
        ~Record();
        EPSLeftOut& Get() const { return *fValue; }

    private:
        std::unique_ptr<EPSLeftOut> fValue;
    };
    Record fLeftOut;
};

// Reads the drawing into the mesh without a word (on any thread: progress is told from it).
EPSReading ReadEPS(QV_IoStream* stream, M_Mesh* mesh, int32_t docHeight, ImportProgress progress);
// The alert for what the reading came to, if any.
void TellEPSReading(const EPSReading& reading);

// An import read off the interface thread stops, Ghostscript's part and the reader's, once the
// flag given for its thread is set (the user stopped it). A thread without one never stops.
void SetEPSStopFlag(const std::atomic<bool>* stop);
