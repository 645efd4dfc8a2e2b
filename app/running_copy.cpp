#include "running_copy.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <unistd.h>

#include "document_copy.h"
#include "plat_crash_note.h"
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

} // namespace

RunningCopy::RunningCopy() = default;

RunningCopy::~RunningCopy()
{
    // The copy itself stays: a program that ends without closing its document (the system's quit,
    // a lost display) has kept its work by other means, or has none kept but this.
    fWriter.Join();
}

bool RunningCopy::Writing() const
{
    return fWriter.Started() && !fDone.load();
}

void RunningCopy::Finish()
{
    if (!fWriter.Started())
        return;
    fWriter.Join();
    Collect();
}

void RunningCopy::Collect()
{
    if (!fWriter.Started() || !fDone.load())
        return;
    fWriter.Join();
    fSnapshot.reset();
    if (fWritten) {
        fFailing = false;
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

void RunningCopy::Tick(VornDoc* document, double now, int32_t interval, bool busy)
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
    Start(document);
}

void RunningCopy::Start(VornDoc* document)
{
    fDueAt = 0;
    // Counted first: a change made while the copy is written is not in it.
    fCopied = document->Changes();
    fHasCopy = true;
    QV_String reason;
    if (fBase.IsEmpty()) {
        const QV_String folder = MakeRecoveryFolder(reason);
        if (!folder.IsEmpty()) {
            char stem[64];
            std::snprintf(stem, sizeof(stem), "%lld-%ld-running", static_cast<long long>(std::time(nullptr)),
                static_cast<long>(getpid()));
            QV_Path base(folder);
            base.Append(stem);
            fBase = base;
            // A crash that leaves a moment says, beside the copy, what ended the program.
            PlatNoteCrashesAt(RecoveryCrashPath(fBase).CString());
        }
    }
    std::string problem;
    if (!fBase.IsEmpty() && !fClaim.Held() && !fClaim.Take(RecoveryClaimPath(fBase).CString(), &problem))
        reason = QV_String("it could not be marked as this program's: ") + problem.c_str();
    auto snapshot = std::make_unique<DocumentSnapshot>();
    const QV_String comment = QV_String("Created in Vorn version ") + kAppVersion + ", kept while it was worked on";
    const auto taking = std::chrono::steady_clock::now();
    if (reason.IsEmpty() && !snapshot->Take(document, comment.CString()))
        reason = "there was not enough memory to take it";
    fSnapshotSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - taking).count();
    if (fBase.IsEmpty() || !reason.IsEmpty()) {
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
    fReason = "";
    fDone.store(false);
    const QV_String base = fBase;
    const DocumentSnapshot* taken = fSnapshot.get();
    // The snapshot is read back into a document of the writer's own, which is written as a file:
    // the live document is not touched off the interface thread.
    const bool started = fWriter.Start(
        "recovery copy",
        [this, base, facts, taken] {
            QV_String why;
            fWritten = WriteRecoveryFiles(base, *taken, facts, why);
            fReason = why;
            fDone.store(true);
        },
        PlatThreadPriority::BelowNormal);
    if (!started) {
        fDone.store(true);
        fSnapshot.reset();
        Failed("no thread could be started to write it");
    }
}
