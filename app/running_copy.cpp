#include "running_copy.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <unistd.h>

#include "document_copy.h"
#include "plat_crash_note.h"
#include "plat_handling_gate.h"
#include "plat_mutex.h"
#include "plat_quit_signals.h"
#include "qv_path.h"
#include "recovery_copy.h"
#include "vorn_app.h"
#include "vorndoc.h"

namespace {

// How often the window looks: a change waits this much less than the interval, so that its copy
// is written within the interval of it.
constexpr double kLookSeconds = 1.0;
// A snapshot holds the interface thread: copies of a document whose snapshot is long come at
// most as often as keeps that hold to this share of the time.
constexpr double kSnapshotShare = 0.02;
// A snapshot is taken aside once the user has left the window alone this long.
constexpr double kQuietSeconds = 1.0;
// How often a wait for the taking looks for input, and the taking for the handler's end.
constexpr uint32_t kLookMs = 4;

// The one snapshot taken aside at a time. `reading` once it reads the document, which input
// then stops; before, anything stops it.
struct AsideTaking {
    std::mutex lock;
    std::condition_variable ended;
    bool taking = false;
    bool reading = false;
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
    if (input || !aside.reading)
        aside.giveWay.store(true);
    const uint32_t signals = PlatQuitSignalsCaught();
    while (aside.taking) {
        if (!aside.giveWay.load() && PlatInputWaiting(signals))
            aside.giveWay.store(true);
        aside.ended.wait_for(hold, std::chrono::milliseconds(kLookMs));
    }
}

bool RunningCopy::TakingAside()
{
    const std::lock_guard<std::mutex> hold(Aside().lock);
    return Aside().taking;
}

bool RunningCopy::TakeAsideNow(VornDoc* document, DocumentSnapshot& snapshot, const char* comment)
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
            taken = snapshot.Take(document, comment, &aside.giveWay);
        PlatMutexUnlock(fHandlers);
    }
    {
        const std::lock_guard<std::mutex> hold(aside.lock);
        fGaveWay = !taken && aside.giveWay.load();
        aside.taking = false;
        aside.reading = false;
        aside.giveWay.store(false);
    }
    aside.ended.notify_all();
    return taken;
}

RunningCopy::RunningCopy() = default;

RunningCopy::~RunningCopy()
{
    // The copy itself stays: a program that ends without closing its document (the system's quit,
    // a lost display) has kept its work by other means, or has none kept but this.
    Finish();
}

bool RunningCopy::Writing() const
{
    return fRunning && !fDone.load();
}

void RunningCopy::Finish()
{
    if (!fRunning)
        return;
    // A snapshot being taken aside may wait for a mutex the caller holds.
    if (fHandlers)
        PassGate(true);
    fWriter.Join();
    Collect();
}

void RunningCopy::Collect()
{
    if (!fRunning || !fDone.load())
        return;
    fWriter.Join();
    fRunning = false;
    fSnapshot.reset();
    if (fWritten) {
        fFailing = false;
        return;
    }
    if (fGaveWay) {
        // Tried again, due as it was.
        fHasCopy = false;
        if (fDueAt == 0)
            fDueAt = fTriedDue;
        return;
    }
    Failed(fReason);
}

void RunningCopy::Failed(const QV_String& reason)
{
    // Tried again after the interval; the same trouble is said once.
    fHasCopy = false;
    if (!fFailing)
        fUnsaid = reason;
    fFailing = true;
}

QV_String RunningCopy::TakeFailure()
{
    Collect();
    QV_String said = fUnsaid;
    fUnsaid = "";
    return said;
}

void RunningCopy::Forget()
{
    Finish();
    // The copy of a document saved or closed meanwhile is no longer anyone's concern.
    fUnsaid = "";
    if (!fBase.IsEmpty()) {
        RecoveryCopy copy;
        copy.copyPath = fBase + ".celv";
        copy.notePath = fBase + ".note";
        ForgetRecoveryCopy(copy);
    }
    PlatNoteCrashesAt(nullptr);
    fClaim.Release();
    fBase = "";
    fDocument = nullptr;
    fHasCopy = false;
    fDueAt = 0;
}

void RunningCopy::Tick(VornDoc* document, double now, int32_t interval, bool busy, double sinceInput)
{
    Collect();
    if (interval <= 0 || !document || !document->fDirty) {
        if (fDocument || !fBase.IsEmpty())
            Forget();
        return;
    }
    if (document != fDocument) {
        Forget();
        fDocument = document;
    }
    if (fHasCopy && document->Changes() == fCopied) {
        fDueAt = 0;
        return;
    }
    if (fDueAt == 0)
        fDueAt = now + std::max(double(interval) - kLookSeconds, fSnapshotSeconds / kSnapshotShare);
    // A gesture is waited for one interval more at most: a release the window never saw must not
    // hold the copies back for good.
    if (now < fDueAt || (busy && now < fDueAt + interval) || Writing())
        return;
    // Never aside inside another handler (a modal loop, a long task that lets some events
    // through): that handler may go on with the document without passing the gate.
    const bool nested = PlatHandlersRunning() > 1;
    // Aside once the window is left alone a moment, or after an interval of waiting for that; a
    // copy that has kept giving way for another interval, or waits for a handler, is taken here.
    if (fHandlers && (nested || sinceInput < kQuietSeconds) && now < fDueAt + interval)
        return;
    Start(document, fHandlers && !nested && now < fDueAt + 2 * interval);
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
    fDocument = document;
    fCopied = document->Changes();
    fHasCopy = true;
}

void RunningCopy::Start(VornDoc* document, bool aside)
{
    fTriedDue = fDueAt;
    fDueAt = 0;
    // Counted first: a change made while the copy is written is not in it.
    fCopied = document->Changes();
    fHasCopy = true;
    QV_String reason;
    const bool named = MakeBase(reason);
    auto snapshot = std::make_unique<DocumentSnapshot>();
    const QV_String comment = QV_String("Created in Vorn version ") + kAppVersion + ", kept while it was worked on";
    if (aside && named) {
        const std::lock_guard<std::mutex> hold(Aside().lock);
        if (Aside().taking) {
            // Another document's snapshot is being taken: this one waits for the next look.
            fHasCopy = false;
            fDueAt = fTriedDue;
            return;
        }
        Aside().taking = true;
        Aside().reading = false;
        Aside().giveWay.store(false);
        fSnapshotSeconds = 0;
    } else if (named) {
        aside = false;
        const auto taking = std::chrono::steady_clock::now();
        if (!snapshot->Take(document, comment.CString()))
            reason = snapshot->Failure().c_str();
        fSnapshotSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - taking).count();
    }
    if (!named || !reason.IsEmpty()) {
        Failed(reason);
        return;
    }
    RecoveryCopy facts;
    facts.name = document->Name();
    facts.original = document->Path();
    facts.keptAt = int64_t(std::time(nullptr));
    facts.version = document->fVersion;
    facts.whileRunning = true;
    fSnapshot = std::move(snapshot);
    fWritten = false;
    fGaveWay = false;
    fReason = "";
    fDone.store(false);
    const QV_String base = fBase;
    DocumentSnapshot* taken = fSnapshot.get();
    // The snapshot is read back into a document of the writer's own, which is written as a file:
    // the live document is read off the interface thread only while that thread waits for events.
    const bool started = fWriter.Start(
        "recovery copy",
        [this, base, facts, taken, aside, document, comment] {
            if (aside) {
                if (!TakeAsideNow(document, *taken, comment.CString())) {
                    if (!fGaveWay)
                        fReason = taken->Failure().empty() ? "there was not enough memory to take it"
                                                            : taken->Failure().c_str();
                    fDone.store(true);
                    return;
                }
                // Taken, the writing gives way to the program's own work.
                PlatLowerThisThreadPriority();
            }
            QV_String why;
            fWritten = WriteRecoveryFiles(base, *taken, facts, why);
            fReason = why;
            fDone.store(true);
        },
        aside ? PlatThreadPriority::Normal : PlatThreadPriority::BelowNormal);
    fRunning = started;
    if (!started) {
        if (aside) {
            const std::lock_guard<std::mutex> hold(Aside().lock);
            Aside().taking = false;
        }
        fDone.store(true);
        fSnapshot.reset();
        Failed("no thread could be started to write it");
    }
}
