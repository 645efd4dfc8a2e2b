#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "file_seen.h"
#include "plat_file_claim.h"
#include "plat_thread.h"
#include "qv_string.h"

class FileSnapshot;
struct RecoveryCopy;
class VornDoc;
struct PlatMutex;

// The open document's unsaved changes, kept current in the folder of recovery copies while the
// program runs, so that whatever ends it (a crash, SIGKILL, the system's out-of-memory killer, a
// power cut) the work of more than an interval ago is there at the next start.
//
// A change starts the interval; before it has passed (by as long as the last copy took), a
// snapshot of the document's file is taken and a thread of its own writes the file from it, so a
// burst of edits gives one copy, and a document too large to write in the interval is copied as
// often as the writing allows, never twice at once. The writing waits while the window handles
// an event, so that the user's steps do not share the processors with it. A gesture
// under way (a button held) is waited for: the copy holds what it ended in. The copy is claimed
// by this process for as long as it lives, so that another program started meanwhile passes it
// over.
//
// Where the window lets it (TakeAside), the snapshot too is taken on the copy's thread, once the
// user has left the window alone a moment, while the interface thread waits for its next event:
// the handling gate (PassGate) then stops the taking before any input, and waits for it before
// anything else, so that the document is read there alone. A copy that keeps giving way is late
// after a share of its interval: its snapshot, taken aside at the next pause however short, is
// then read to its end while input waits, and written at the program's priority (as every copy is
// on a machine busier than its processors); one that finds no pause is taken on the interface
// thread a little later. One whose snapshot holds that thread
// long is copied less often, so that the snapshots take a small share of its processor time. A
// copy taken during a gesture, or inside a handler that another runs, covers none of the step
// under way (its end may change the document unmarked): another follows once it is over.
class RunningCopy {
public:
    RunningCopy();
    ~RunningCopy();
    RunningCopy(const RunningCopy&) = delete;
    RunningCopy& operator=(const RunningCopy&) = delete;

    // On the interface thread, every second or so: `now` in seconds on a steady clock, the
    // interval in seconds (0 or less: no copies, and the one there goes), `busy` while a gesture
    // is under way. A document that is not changed (saved, or none) has no copy.
    // `sinceInput`: seconds since the user's last input.
    void Tick(VornDoc* document, double now, int32_t interval, bool busy, double sinceInput = 0);
    // Snapshots are taken aside from now on: `handlers` is the mutex the window holds while it
    // handles an event, whose release the taking waits for. Null: in Tick (the default).
    void TakeAside(PlatMutex* handlers) { fHandlers = handlers; }
    // The program's handling gate (plat_handling_gate.h) for the snapshots taken aside.
    static void PassGate(bool input);
    // Whether a snapshot is being taken aside now (`reading`: and reads the document already).
    static bool TakingAside(bool reading = false);
    // The document was saved, closed or discarded: its copy goes, once a copy being written is
    // down.
    void Forget();
    // The document was opened from a kept copy: that copy becomes this program's, and stays until
    // the document's next copy replaces it or the document is saved or closed, so that what it
    // holds outlives an ending before then. One that cannot be taken over stays where it is.
    void Adopt(const VornDoc* document, const RecoveryCopy& kept);
    // Why the last copy could not be written, once: empty when it was, or when that was said.
    QV_String TakeFailure();
    // Whether a copy is being written now.
    bool Writing() const;
    // From a thread other than the interface thread, which is held where it changes nothing (the
    // quit's deadline): a snapshot being taken aside gives way, so that the document is read
    // there alone.
    static void StopTakingAside();
    // From that thread, once the document is kept otherwise: the copy's files go, unless one is
    // still being written a moment later (it would come back). False when they stay.
    bool ForgetFilesUnlessWriting();
    // Waits for the copy being written, if any.
    void Finish();
    // At the quit, with the document changed: when this program's copy holds every change (once
    // the one being written is down, which the quit's deadline waits for), it becomes the copy
    // kept at the quit, offered as such at the next start, and true. Otherwise a copy being written
    // of an earlier state stops at its next part rather than be waited for (the quit writes its
    // own), and false.
    bool KeepAtQuit(const VornDoc* document, const FileSeen& originalSeen);
    // The document's file as its program last read or wrote it, for the notes of the copies.
    void SeeOriginal(const FileSeen& seen) { fOriginalSeen = seen; }
    // The copy's files without extension; empty before the first copy.
    const QV_String& Base() const { return fBase; }
    // When the copy on disk was kept (seconds since 1970); 0 while there is none.
    int64_t KeptAt() const { return fKeptAt; }
    // How many threads wait for each processor, at least 1, which the copies' pace reckons with
    // (a busy machine writes a copy that much more slowly): the load average over the processors
    // unless given.
    void MeasureBusyness(double (*busyness)()) { fBusyness = busyness; }

private:
    // Lets go of every copy of the document: none is kept or due.
    void KeepNone();
    // Where the copy stands; Enter alone moves it from one to another.
    enum class State {
        // No copy holds the document's changes: none made yet, or the last failed or gave way.
        kNone,
        // The writer takes and writes a copy of the changes counted (fCopied).
        kWriting,
        // The copy on disk holds the changes counted.
        kKept,
    };
    // How the writer's copy ended, read once it is done.
    enum class Outcome { kWritten, kGaveWay, kFailed };

    // Moves to the state, doing what entering it does.
    void Enter(State next);
    // Joins a writer that ended and moves on by its outcome.
    void Collect();
    // A copy that could not be written: the reason is to be said unless it was just said.
    void Failed(const QV_String& reason);
    // `late`: the copy has given way long enough (see Tick); the writing then gives way to the
    // user's work for `mostGivingWay` seconds at most.
    // `midStep`: a gesture or an outer handler is under way, so the copy covers none of its step.
    void Start(VornDoc* document, bool aside, bool late, double mostGivingWay, bool midStep);
    // Names this program's copy in the folder of copies (fBase), once; false with the reason.
    bool MakeBase(QV_String& reason);
    // Starts the writer's thread, which takes the snapshot first when `aside`; false when no
    // thread could be started.
    bool Launch(VornDoc* document, bool aside, const QV_String& comment);
    // The writer's thread: the copy taken (when aside) and written, its outcome then told.
    void Write(VornDoc* document, bool aside, const QV_String& comment, const QV_String& base, const RecoveryCopy& facts);
    // On the writer's thread: the snapshot taken once the handler that started it has returned;
    // false when it gave way (`gaveWay`) or memory ran out.
    bool TakeAsideNow(VornDoc* document, const QV_String& comment, bool& gaveWay);
    // On the writer's thread, between parts of the file: waits while the user is at work in the
    // window, as a copy waits for a drag, up to a few seconds a copy in all.
    void GiveWayToWork(double& waited) const;

    // The writer's thread and what it hands back, read once it is done.
    struct Job {
        PlatThread thread;
        std::atomic<bool> done { true };
        // Someone waits for the copy being written: it gives way no more.
        std::atomic<bool> hurry { false };
        // The copy is not wanted any more: its writing ends at its next part, leaving nothing.
        std::atomic<bool> stop { false };
        // Set before the thread starts: whether the copy is written at the program's priority
        // (late, or the machine busier than its processors), and how long its writing may give
        // way to the user's work in all.
        bool ownPriority = false;
        double mostGivingWay = 0;
        Outcome outcome = Outcome::kWritten;
        QV_String reason;
        // How long the copy took from its start to its files on disk, and when it was kept.
        double seconds = 0;
        int64_t keptAt = 0;
        // What it writes, owned until it is joined.
        std::unique_ptr<FileSnapshot> snapshot;
    };
    // When the copies come.
    struct Pace {
        // When the changes not in the copy are due to be; 0 while none waits.
        double dueAt = 0;
        // When the copy being written was due, for another try when it gave way.
        double triedDue = 0;
        // How long the last copy took to be written (0 before the first), and how much of the
        // interface thread's processor time its snapshot took there.
        double copySeconds = 0;
        double snapshotSeconds = 0;
    };
    // What is said of copies that could not be written.
    struct Said {
        // The last failure, until it is said; the last copy failed, which was said: the same
        // trouble is not said again until one succeeds.
        QV_String unsaid;
        bool failing = false;
    };
    // The document copied, and its change count in the copy being written or written last;
    // `midStep` when that copy was taken during a gesture or inside another handler, half-way
    // through a step, so that it holds none of the step's changes for sure.
    struct Copied {
        const VornDoc* document = nullptr;
        uint64_t changes = 0;
        bool midStep = false;
    };

    State fState = State::kNone;
    Job fJob;
    Pace fPace;
    Said fSaid;
    Copied fCopied;
    PlatMutex* fHandlers = nullptr;
    double (*fBusyness)() = nullptr;
    // The copy's files without extension, and the claim that makes them this program's.
    QV_String fBase;
    PlatFileClaim fClaim;
    FileSeen fOriginalSeen;
    int64_t fKeptAt = 0;
};
