#include "delayed_progress.h"

#include "generic_progress.h"
#include "plat_time.h"
#include "plat_window.h"
#include "qv_wnd.h"

namespace {

// The bar moves, and the pane answers repaints, this often: about as often as the bar pulses.
constexpr uint32_t kStepMs = 30;

} // namespace

DelayedProgress::DelayedProgress(QV_Wnd* owner, const char* message, uint32_t delayMs)
    : fOwner(owner)
    , fMessage(message ? message : "")
    , fDelayMs(delayMs)
    , fStart(PlatTickCount())
{
}

DelayedProgress::~DelayedProgress()
{
    // Only the pane this made goes: another loop's may have taken its place meanwhile.
    if (fPane && gGenericProgress == fPane)
        GenericProgressUpdate(true, 1);
}

void DelayedProgress::SetMessage(const char* message)
{
    fMessage = message ? message : "";
    if (fPane && gGenericProgress == fPane)
        fPane->SetMessage(fMessage.CString());
}

void DelayedProgress::Report(float fraction)
{
    if (!fOwner || !fOwner->fHwnd)
        return;
    const uint32_t now = PlatTickCount();
    if (!fPane) {
        // Another loop's pane stands already: its loop drives the window.
        if (now - fStart < fDelayMs || gGenericProgress)
            return;
        // A window still being opened shows now, with the pane for all there is of it.
        if (!PlatWindowIsShown(fOwner->fHwnd))
            PlatWindowShow(fOwner->fHwnd);
        fPane = new GenericProgress(fMessage.CString(), fOwner);
        fOwner->AddLayer(fPane);
        if (!fPane->fWindow) {
            // A window full of layers takes no pane; the work goes on without one.
            delete fPane;
            fPane = nullptr;
            fOwner = nullptr;
            return;
        }
    } else if (now - fLastStep < kStepMs) {
        return;
    }
    fLastStep = now;
    GenericProgressUpdate(false, fraction);
    // The pane may have gone with its window while the events were let through.
    if (gGenericProgress != fPane)
        fPane = nullptr;
}
