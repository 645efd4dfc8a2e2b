// The nested loop of modal windows.
#include <vector>

#include "handling_windows.h"
#include "message_ids.h"
#include "modal_wait.h"
#include "plat_handling_gate.h"
#include "plat_mutex.h"
#include "plat_pump.h"
#include "plat_window.h"
#include "qv_app.h"
#include "qv_message.h"
#include "qv_wnd.h"

std::vector<uint32_t>& QV_HandlingWindows()
{
    static std::vector<uint32_t> handling;
    return handling;
}

namespace {

// The windows whose handlers wait for a modal loop to end, besides its parent: while it runs
// they take no input, or a click would raise them over it and a key would run their commands
// again inside the one that waits (a second export over the first's question). Answers the
// windows it disabled, to be enabled again when the loop ends.
std::vector<uint32_t> DisableWaitingWindows(PlatWindow* modal, PlatWindow* parent)
{
    std::vector<uint32_t> disabled;
    for (const uint32_t id : QV_HandlingWindows()) {
        PlatWindow* window = PlatWindowFromId(id);
        if (!window || window == modal || window == parent || !PlatWindowIsEnabled(window))
            continue;
        PlatWindowEnable(window, false);
        disabled.push_back(id);
    }
    return disabled;
}

void EnableAgain(const std::vector<uint32_t>& windows)
{
    for (const uint32_t id : windows)
        PlatWindowEnable(PlatWindowFromId(id), true);
}

} // namespace

int32_t QV_Wnd::RunModal()
{
    if (!fHwnd)
        return 0;
    fInModal = true;
    fModalDone = false;
    fModalDestroy = true;
    fModalResult = 0;
    int32_t result = 0;
    int32_t* outerResultOut = fModalResultOut;
    fModalResultOut = &result;

    Watch watch(this);
    QV_Wnd* parent = fParent;
    Watch parentWatch(parent);
    // The caller runs inside the parent's window procedure, which holds the
    // parent's mutex: worker threads that update the parent may go on while
    // the loop runs. Only a mutex that was released here is taken back, so
    // a loop run from outside any procedure leaves no hold behind.
    bool released = false;
    if (parent) {
        parent->fModalsHosted++;
        PlatWindowEnable(parent->fHwnd, false);
        released = PlatMutexUnlock(parent->fWndMutex);
    }

    const std::vector<uint32_t> waitingWindows = DisableWaitingWindows(fHwnd, parent ? parent->fHwnd : nullptr);
    PlatWindowSetModal(fHwnd, true);
    Show();
    QV_ModalWaitScope waiting;
    while (!watch.Gone() && !fModalDone) {
        // The system's quit leaves no window waiting for an answer: each loop ends as cancelled
        // (a dialog hears its Cancel), and the main loop then quits.
        if (QV_QuitSignalled()) {
            PlatPassHandlingGate(true);
            QV_Message cancel(MSG_CANCEL);
            HandleMessage(&cancel);
            if (!watch.Gone() && !fModalDone)
                EndModal(true, MSG_CANCEL);
            break;
        }
        // 0: a quit, which ends this loop only; -1: nothing can arrive.
        if (PlatPumpMessage() <= 0)
            break;
    }

    EnableAgain(waitingWindows);
    if (parent && !parentWatch.Gone()) {
        parent->fModalsHosted--;
        if (released)
            PlatMutexLock(parent->fWndMutex);
        PlatWindowEnable(parent->fHwnd, true);
        PlatWindowFocus(parent->fHwnd);
    }
    if (watch.Gone())
        return result;
    fModalResultOut = outerResultOut;
    PlatWindowSetModal(fHwnd, false);
    const bool destroy = fModalDestroy;
    fInModal = false;
    if (destroy)
        PlatWindowDestroy(fHwnd);
    else
        PlatWindowFocus(fHwnd);
    return result;
}

void QV_Wnd::EndModal(bool destroy, int32_t result)
{
    fModalResult = result;
    fModalDone = true;
    fModalDestroy = destroy;
    if (fModalResultOut)
        *fModalResultOut = result;
    // Wakes a loop that waits for events.
    PlatWindowInvalidate(fHwnd);
}
