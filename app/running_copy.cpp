#include "running_copy.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "file_snapshot.h"
#include "grouplayer.h"
#include "meshlayer.h"
#include "plat_crash_note.h"
#include "plat_handling_gate.h"
#include "plat_machine.h"
#include "plat_mutex.h"
#include "plat_quit_signals.h"
#include "plat_time.h"
#include "qv_path.h"
#include "recovery_copy.h"
#include "vorn_app.h"
#include "vorndoc.h"

namespace {

// How often the window looks: a change is seen up to a look after it is made, and its copy starts
// up to a look after it is due, so it waits two looks less than the interval, so that its copy is
// written within the interval of it.
constexpr double kLookSeconds = 1.0;
// A copy starts this much sooner than the last one took to be written: a busy machine writes one
// more slowly than the last.
constexpr double kCopyMargin = 1.5;
// A snapshot holds the interface thread: copies of a document whose snapshot is long come at
// most as often as keeps that hold to this share of the thread's processor time (the clock's
// would count the other programs' turns on a busy machine, and put the copies off for minutes).
constexpr double kSnapshotShare = 0.02;
// A snapshot is taken aside once the user has left the window alone this long: short, so that
// it gets through in the pauses between one gesture and the next.
constexpr double kQuietSeconds = 0.25;
// A copy that has given way for this share of its interval since it was due is late: a snapshot
// taken aside then is read to its end while input waits for it, and the file is written at the
// program's own priority, giving way to the user's work for a step or two only, so that a user
// who pauses briefly between gestures, on a machine many times busier than its processors, has
// the work on disk within half an interval more. One that finds no quiet moment for half a share
// more is taken aside all the same, and in the handler another half after that.
constexpr double kLateShare = 0.25;
// How often a wait for the taking looks for input, and the taking for the handler's end.
constexpr uint32_t kLookMs = 4;
// The writing waits while the window handles an event or input came this recently...
constexpr uint32_t kWorkMs = 250;
// ...for as long as the user's work costs the program this much processor time at most in all, so
// that a long task does not hold the copy back for good, and no longer than until the copy is
// late, but for a step or two of the user's. Weighed by the processor time rather than the clock,
// a step that a busy machine stretches is still waited for to its end: the writing does not take
// the program's processors from it half-way.
constexpr double kMostGivingWaySeconds = 10.0;
constexpr double kLeastGivingWaySeconds = 2.0;
// A wait that costs the program next to nothing (a handler waiting for something else) counts by
// the clock, at this share.
constexpr double kGivingWayClockShare = 0.125;

// How many parts of the file have their text made at once by a copy written at the program's
// priority: more would take memory for little.
constexpr int32_t kMostWritingRuns = 4;

// What a busy machine takes to copy a document, guessed before its first copy from its size:
// a share for each layer and each point (what most of a file is), from the copies of the blob
// documents of the benchmarks on a loaded machine, rounded up.
constexpr double kCopySecondsPerPoint = 10e-6;
constexpr double kCopySecondsPerLayer = 200e-6;

void CountPoints(VornLayer* layer, int64_t& points, int64_t& layers)
{
    layers++;
    if (auto* mesh = dynamic_cast<MeshLayer*>(layer))
        points += mesh->Mesh()->GetNumPoints();
    else if (auto* group = dynamic_cast<GroupLayer*>(layer)) {
        for (int32_t i = 0; i < group->CountLayers(); i++)
            CountPoints(group->Layer(i), points, layers);
    }
}

double GuessedCopySeconds(VornDoc& document)
{
    int64_t points = 0, layers = 0;
    for (int32_t i = 0; i < document.CountLayers(); i++)
        CountPoints(document.Layer(i), points, layers);
    return double(points) * kCopySecondsPerPoint + double(layers) * kCopySecondsPerLayer;
}

// How many threads wait for each processor, at least 1: the recent load average over the
// processors.
double MachineBusyness()
{
    double load[1] = { 0 };
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    if (getloadavg(load, 1) != 1 || processors <= 0)
        return 1;
    return std::max(1.0, load[0] / double(processors));
}

// The one snapshot taken aside at a time. `reading` once it reads the document, which input
// then stops unless it `insists` (a late copy); before, anything stops it.
struct AsideTaking {
    std::mutex lock;
    std::condition_variable ended;
    bool taking = false;
    bool reading = false;
    bool insists = false;
    std::atomic<bool> giveWay { false };
};

AsideTaking& Aside()
{
    static AsideTaking aside;
    return aside;
}

} // namespace

void RunningCopy::PassGate(bool input)
{
    AsideTaking& aside = Aside();
    std::unique_lock<std::mutex> hold(aside.lock);
    if (!aside.taking)
        return;
    // One not reading yet may wait for the very mutex this thread holds (a handler pumping
    // events): it gives way rather than be waited for.
    if ((input && !aside.insists) || !aside.reading)
        aside.giveWay.store(true);
    const uint32_t signals = PlatQuitSignalsCaught();
    while (aside.taking) {
        if (!aside.giveWay.load() && !aside.insists && PlatInputWaiting(signals))
            aside.giveWay.store(true);
        aside.ended.wait_for(hold, std::chrono::milliseconds(kLookMs));
    }
}

bool RunningCopy::TakingAside(bool reading)
{
    const std::lock_guard<std::mutex> hold(Aside().lock);
    return Aside().taking && (Aside().reading || !reading);
}

bool RunningCopy::TakeAsideNow(VornDoc* document, const QV_String& comment, bool& gaveWay)
{
    AsideTaking& aside = Aside();
    bool held = false;
    while (!aside.giveWay.load() && !(held = PlatMutexLock(fHandlers, kLookMs))) { }
    bool taken = false;
    if (held) {
        bool reading = false;
        {
            const std::lock_guard<std::mutex> hold(aside.lock);
            reading = !aside.giveWay.load();
            aside.reading = reading;
        }
        if (reading)
            taken = fJob.snapshot->Take(document, comment.CString(), &aside.giveWay);
        PlatMutexUnlock(fHandlers);
    }
    {
        const std::lock_guard<std::mutex> hold(aside.lock);
        gaveWay = !taken && aside.giveWay.load();
        aside.taking = false;
        aside.reading = false;
        aside.insists = false;
        aside.giveWay.store(false);
    }
    aside.ended.notify_all();
    return taken;
}

void RunningCopy::GiveWayToWork(double& waited) const
{
    if (!fHandlers)
        return;
    double spent = PlatProcessCpuSeconds();
    auto looked = std::chrono::steady_clock::now();
    while (waited < fJob.mostGivingWay && !fJob.hurry.load()) {
        // The mutex is only looked at: a handler that wants it meanwhile waits no longer than that.
        bool working = PlatMsSinceInput() < kWorkMs;
        if (!working && PlatMutexLock(fHandlers, 0))
            PlatMutexUnlock(fHandlers);
        else
            working = true;
        if (!working)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(kLookMs * 4));
        // This thread sleeps meanwhile: what the process spent is the user's work.
        const double spentNow = PlatProcessCpuSeconds();
        const auto now = std::chrono::steady_clock::now();
        waited += std::max(spentNow - spent, kGivingWayClockShare * std::chrono::duration<double>(now - looked).count());
        spent = spentNow;
        looked = now;
    }
}

void RunningCopy::StopTakingAside()
{
    AsideTaking& aside = Aside();
    std::unique_lock<std::mutex> hold(aside.lock);
    if (!aside.taking)
        return;
    aside.giveWay.store(true);
    aside.ended.wait(hold, [&aside] { return !aside.taking; });
}

bool RunningCopy::ForgetFilesUnlessWriting()
{
    // A snapshot that just gave way ends its job a moment later.
    for (int32_t looks = 0; Writing() && looks < 50; looks++)
        std::this_thread::sleep_for(std::chrono::milliseconds(kLookMs));
    if (Writing())
        return false;
    if (!fBase.IsEmpty()) {
        RecoveryCopy copy;
        copy.copyPath = RecoveryCopyPath(fBase);
        copy.notePath = fBase + ".note";
        ForgetRecoveryCopy(copy);
    }
    return true;
}

RunningCopy::RunningCopy()
    : fBusyness(MachineBusyness)
{
}

RunningCopy::~RunningCopy()
{
    // The copy itself stays: a program that ends without closing its document (the system's quit,
    // a lost display) has kept its work by other means, or has none kept but this.
    Finish();
}

void RunningCopy::Enter(State next)
{
    switch (next) {
    case State::kNone:
        break;
    case State::kWriting:
        // Tried again, due as it was, should it give way.
        fPace.triedDue = fPace.dueAt;
        fPace.dueAt = 0;
        fJob.outcome = Outcome::kFailed;
        fJob.reason = "";
        fJob.seconds = 0;
        fJob.hurry.store(false);
        fJob.stop.store(false);
        fJob.done.store(false);
        break;
    case State::kKept:
        fSaid.failing = false;
        break;
    }
    fState = next;
}

bool RunningCopy::Writing() const
{
    return fState == State::kWriting && !fJob.done.load();
}

void RunningCopy::Finish()
{
    if (fState != State::kWriting)
        return;
    // A snapshot being taken aside may wait for a mutex the caller holds.
    if (fHandlers)
        PassGate(true);
    fJob.hurry.store(true);
    fJob.thread.Join();
    Collect();
}

bool RunningCopy::KeepAtQuit(const VornDoc* document, const FileSeen& originalSeen)
{
    Collect();
    const bool holdsAll = document && document == fCopied.document && fState != State::kNone
        && document->Changes() == fCopied.changes && !fCopied.midStep;
    if (!holdsAll) {
        fJob.stop.store(true);
        Finish();
        return false;
    }
    if (fState == State::kWriting) {
        // Cut short, the copy would be worth nothing.
        const PlatQuitDeadlineHold hold;
        Finish();
    }
    if (fState != State::kKept || fBase.IsEmpty())
        return false;
    RecoveryCopy copy;
    copy.copyPath = RecoveryCopyPath(fBase);
    copy.notePath = fBase + ".note";
    RecoveryCopy facts;
    facts.name = document->Name();
    facts.original = document->Path();
    facts.originalSeen = originalSeen;
    facts.keptAt = int64_t(std::time(nullptr));
    facts.version = document->fVersion;
    // Its note says so: the next start offers it as the work kept when the program was ended.
    if (!MoveRecoveryCopy(copy, fBase, facts))
        return false;
    KeepNone();
    return true;
}

void RunningCopy::Collect()
{
    if (fState != State::kWriting || !fJob.done.load())
        return;
    fJob.thread.Join();
    fJob.snapshot.reset();
    if (fJob.seconds > 0)
        fPace.copySeconds = fJob.seconds;
    switch (fJob.outcome) {
    case Outcome::kWritten:
        fKeptAt = fJob.keptAt;
        Enter(State::kKept);
        break;
    case Outcome::kGaveWay:
        Enter(State::kNone);
        if (fPace.dueAt == 0)
            fPace.dueAt = fPace.triedDue;
        break;
    case Outcome::kFailed:
        Failed(fJob.reason);
        break;
    }
}

void RunningCopy::Failed(const QV_String& reason)
{
    // Tried again after the interval; the same trouble is said once.
    Enter(State::kNone);
    if (!fSaid.failing)
        fSaid.unsaid = reason;
    fSaid.failing = true;
}

QV_String RunningCopy::TakeFailure()
{
    Collect();
    QV_String said = fSaid.unsaid;
    fSaid.unsaid = "";
    return said;
}

// No copy is this document's any more: the crash report names none, and the next change starts
// anew.
void RunningCopy::KeepNone()
{
    PlatNoteCrashesAt(nullptr);
    fClaim.Release();
    fBase = "";
    fKeptAt = 0;
    fCopied.document = nullptr;
    fPace.dueAt = 0;
    Enter(State::kNone);
}

void RunningCopy::Forget()
{
    Finish();
    // The copy of a document saved or closed meanwhile is no longer anyone's concern.
    fSaid.unsaid = "";
    if (!fBase.IsEmpty()) {
        RecoveryCopy copy;
        copy.copyPath = RecoveryCopyPath(fBase);
        copy.notePath = fBase + ".note";
        ForgetRecoveryCopy(copy);
    }
    KeepNone();
}

void RunningCopy::Tick(VornDoc* document, double now, int32_t interval, bool busy, double sinceInput)
{
    Collect();
    if (interval <= 0 || !document || !document->fDirty) {
        if (fCopied.document || !fBase.IsEmpty())
            Forget();
        return;
    }
    if (document != fCopied.document) {
        Forget();
        fCopied.document = document;
    }
    // A copy taken half-way through a gesture, or inside a handler run by another (a dialog, a
    // script that lets events through), holds the document in the middle of a step whose end may
    // change it without marking it again (a tool marks its drag at the press): it covers none of
    // that step, and another follows once the step is over (not while it lasts: a dialog left
    // open would have the whole document written again and again for nothing).
    const bool nested = PlatHandlersRunning() > 1;
    const bool stepOpen = busy || nested;
    if (fState != State::kNone && document->Changes() == fCopied.changes && (!fCopied.midStep || stepOpen)) {
        fPace.dueAt = 0;
        return;
    }
    // Started as long before the interval ends as the last copy took to be written (the first,
    // as long as one of the document's size is guessed to take), so that it is on disk within
    // the interval of the change. A machine busier now than its processors writes it that much
    // more slowly.
    if (fPace.dueAt == 0) {
        const double busyness = fBusyness ? fBusyness() : 1.0;
        const double copying = std::max(fPace.copySeconds, GuessedCopySeconds(*document) * busyness);
        fPace.dueAt = now
            + std::max(double(interval) - 2 * kLookSeconds - kCopyMargin * copying,
                fPace.snapshotSeconds / kSnapshotShare);
    }
    // A gesture is waited for as long as a pause is (a release the window never saw must not hold
    // the copies back for good, nor a user who keeps a button down through long steps on a busy
    // machine): then the copy holds the document between two of its steps.
    const double lateAt = fPace.dueAt + kLateShare * interval;
    if (now < fPace.dueAt || (busy && now < lateAt + kLateShare * interval / 2) || Writing())
        return;
    // Never aside inside another handler (a modal loop, a long task that lets some events
    // through): that handler may go on with the document without passing the gate.
    // Aside once the window is left alone a moment, or, late, after half a share of the interval
    // more of waiting for that; a copy that keeps giving way or waits for a handler for another
    // half is taken here.
    if (fHandlers && (nested || sinceInput < kQuietSeconds) && now < lateAt + kLateShare * interval / 2)
        return;
    Start(document, fHandlers && !nested && now < lateAt + kLateShare * interval, now >= lateAt,
        std::clamp(lateAt - now, kLeastGivingWaySeconds, kMostGivingWaySeconds), stepOpen);
}

bool RunningCopy::MakeBase(QV_String& reason)
{
    if (fBase.IsEmpty()) {
        const QV_String folder = MakeRecoveryFolder(reason);
        if (folder.IsEmpty())
            return false;
        char stem[64];
        std::snprintf(stem, sizeof(stem), "%lld-%ld-running", static_cast<long long>(std::time(nullptr)),
            static_cast<long>(getpid()));
        QV_Path base(folder);
        base.Append(stem);
        fBase = base;
        // A crash that leaves a moment says, beside the copy, what ended the program.
        PlatNoteCrashesAt(RecoveryCrashPath(fBase).CString());
    }
    std::string problem;
    if (!fClaim.Held() && !fClaim.Take(RecoveryClaimPath(fBase).CString(), &problem)) {
        reason = QV_String("it could not be marked as this program's: ") + problem.c_str();
        return false;
    }
    return true;
}

void RunningCopy::Adopt(const VornDoc* document, const RecoveryCopy& kept)
{
    Forget();
    QV_String reason;
    RecoveryCopy facts = kept;
    // Found at the next start, it is one whose program did not end normally.
    facts.whileRunning = true;
    if (!document || !MakeBase(reason) || !MoveRecoveryCopy(kept, fBase, facts)) {
        // Left where it was, and offered again at the next start; nothing here is removed, as
        // the name made for it may be its own.
        PlatNoteCrashesAt(nullptr);
        fClaim.Release();
        fBase = "";
        return;
    }
    fCopied.document = document;
    fCopied.changes = document->Changes();
    fCopied.midStep = false;
    fKeptAt = kept.keptAt;
    Enter(State::kKept);
}

void RunningCopy::Start(VornDoc* document, bool aside, bool late, double mostGivingWay, bool midStep)
{
    QV_String reason;
    if (!MakeBase(reason)) {
        fPace.dueAt = 0;
        Failed(reason);
        return;
    }
    if (aside) {
        const std::lock_guard<std::mutex> hold(Aside().lock);
        // Another document's snapshot is being taken: this one waits for the next look.
        if (Aside().taking)
            return;
        Aside().taking = true;
        Aside().reading = false;
        Aside().insists = late;
        Aside().giveWay.store(false);
    }
    // Counted first: a change made while the copy is written is not in it.
    fCopied.changes = document->Changes();
    fCopied.midStep = midStep;
    fJob.snapshot = std::make_unique<FileSnapshot>();
    const QV_String comment = QV_String("Created in Vorn version ") + kAppVersion + ", kept while it was worked on";
    if (aside) {
        fPace.snapshotSeconds = 0;
    } else {
        const double taking = PlatThreadCpuSeconds();
        const bool taken = fJob.snapshot->Take(document, comment.CString());
        fPace.snapshotSeconds = PlatThreadCpuSeconds() - taking;
        if (!taken) {
            const QV_String reason = fJob.snapshot->Failure().c_str();
            fJob.snapshot.reset();
            fPace.dueAt = 0;
            Failed(reason);
            return;
        }
    }
    // On a machine busier than its processors a lowered priority yields to every other program
    // there, not only to the user's steps (which the writing waits for anyway): a write of a
    // second's work would take several times as long.
    fJob.ownPriority = late || (fBusyness && fBusyness() > 1.0);
    fJob.mostGivingWay = mostGivingWay;
    if (!Launch(document, aside, comment)) {
        if (aside) {
            const std::lock_guard<std::mutex> hold(Aside().lock);
            Aside().taking = false;
            Aside().insists = false;
        }
        Failed("no thread could be started to write it");
    }
}

bool RunningCopy::Launch(VornDoc* document, bool aside, const QV_String& comment)
{
    RecoveryCopy facts;
    facts.name = document->Name();
    facts.original = document->Path();
    facts.originalSeen = fOriginalSeen;
    facts.keptAt = int64_t(std::time(nullptr));
    facts.version = document->fVersion;
    facts.whileRunning = true;
    Enter(State::kWriting);
    fJob.keptAt = facts.keptAt;
    const QV_String base = fBase;
    // The file is written from the snapshot as it stands: the live document is read off the
    // interface thread only while that thread waits for events.
    if (fJob.thread.Start(
            "recovery copy", [this, document, aside, comment, base, facts] { Write(document, aside, comment, base, facts); },
            aside || fJob.ownPriority ? PlatThreadPriority::Normal : PlatThreadPriority::BelowNormal))
        return true;
    fJob.done.store(true);
    fJob.snapshot.reset();
    return false;
}

void RunningCopy::Write(VornDoc* document, bool aside, const QV_String& comment, const QV_String& base, const RecoveryCopy& facts)
{
    const auto started = std::chrono::steady_clock::now();
    if (aside) {
        bool gaveWay = false;
        if (!TakeAsideNow(document, comment, gaveWay)) {
            if (gaveWay)
                fJob.outcome = Outcome::kGaveWay;
            else
                fJob.reason = fJob.snapshot->Failure().c_str();
            fJob.done.store(true);
            return;
        }
        // Taken, the writing gives way to the program's own work, unless the copy is late or the
        // machine busy.
        if (!fJob.ownPriority)
            PlatLowerThisThreadPriority();
    }
    double waited = 0;
    QV_String why;
    // At the program's priority on a busy machine, the text is made on several threads at once,
    // each given its share of the processors; a copy below it keeps to its own thread.
    const int32_t runs = fJob.ownPriority ? std::clamp(PlatUsableProcessors(), 1, kMostWritingRuns) : 1;
    const bool written = WriteRecoveryFiles(
        base, *fJob.snapshot, facts, why, [this, &waited] { GiveWayToWork(waited); }, runs, &fJob.stop);
    fJob.reason = why;
    fJob.outcome = written ? Outcome::kWritten : fJob.stop.load() ? Outcome::kGaveWay : Outcome::kFailed;
    fJob.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    fJob.done.store(true);
}
