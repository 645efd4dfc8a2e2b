/*
 * Renders one export on a worker thread while a window shows a progress bar and a preview that can
 * be dragged. Opened builds the views, prepares the output and starts the worker; RenderThread
 * steps the run and leaves progress, a copied frame and the result under fShared; Poll, driven by
 * a timer, picks them up on the window's thread and closes the window at the end. The run draws
 * into fFrameImage and the view reads only fShownImage, so painting waits at most for a copy.
 * Closing stops the worker before the window's data is freed.
 */
#include "anim_wnd.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "app_prefs.h"
#include "dialog_ids.h"
#include "export_formats.h"
#include "export_run.h"
#include "export_windows.h"
#include "follow_flags.h"
#include "interface_colors.h"
#include "plat_window.h"
#include "qv_alert.h"
#include "qv_app.h"
#include "qv_graphics.h"
#include "qv_layer.h"
#include "qv_message.h"
#include "qv_progress_bar.h"
#include "qv_wnd_kind.h"
#include "render_settings.h"
#include "shell_open.h"
#include "view_fill.h"
#include "vorn_wnd.h"
#include "vorndoc.h"

namespace {

constexpr float kPollSeconds = 0.1f;

// The offset that shows the middle of an image larger than the view, else 0.
int32_t StartOffset(int32_t image, int32_t view)
{
    // For an image of 500 in a view of 300 this gives -(199 / 2) = -99. An image of 301 still
    // counts as fitting and gives 0.
    return image > view + 1 ? -((image - view - 1) / 2) : 0;
}

// Both images must have four bytes per pixel. Once the worker runs, the caller holds fShared,
// because the view may be reading the target. If the source has no pixels, the target keeps its
// old picture.
void CopyPixels(QV_BaseImage& to, const QV_BaseImage& from)
{
    QV_PixelBuffer source;
    if (from.GetPixelBuffer(source) != 0)
        return;
    if (to.Allocate(source.width, source.height, 32) != 0)
        return;
    // Copied row by row, as the two buffers may have different row lengths in memory.
    for (int32_t y = 0; y < source.height; y++)
        std::memcpy(to.buffer.pixels + y * to.buffer.rowBytes, source.pixels + y * source.rowBytes, size_t(source.width) * 4);
}

} // namespace

AnimView::AnimView(QV_BaseImage* image, std::mutex* imageLock, int32_t left, int32_t top, int32_t right, int32_t bottom)
    : QV_View(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM)
    , fDragging(false)
    , fLastX(0)
    , fLastY(0)
    , fOffsetX(0)
    , fOffsetY(0)
    , fImage(image)
    , fImageLock(imageLock)
{
    MoveTo(left, top);
    ResizeTo(right - left + 1, bottom - top + 1);
    const QV_Rect bounds = Bounds();
    if (image && image->Width() > 0) {
        fOffsetX = StartOffset(image->Width(), (bounds.right - bounds.left + 1));
        fOffsetY = StartOffset(image->Height(), (bounds.bottom - bounds.top + 1));
    }
}

// Takes the image lock itself, so a caller must not already hold it, and the lock must exist even
// when the image is null.
void AnimView::Draw()
{
    QV_Graphics* graphics = FillViewBounds(this, WindowBackground);
    if (!graphics)
        return;
    const QV_Rect bounds = Bounds();
    std::lock_guard<std::mutex> guard(*fImageLock);
    QV_PixelBuffer pixels;
    if (!fImage || fImage->GetPixelBuffer(pixels) != 0)
        return;
    const int32_t viewWidth = (bounds.right - bounds.left + 1);
    const int32_t viewHeight = (bounds.bottom - bounds.top + 1);
    int32_t x;
    if (pixels.width > viewWidth + 1) {
        // With an image of 500 in a view of 300 the offset stays between -199 and 0, so dragging
        // cannot pull the image off its edges. The bound is worked out anew on each draw and so
        // follows a resized window.
        fOffsetX = std::clamp(fOffsetX, viewWidth + 1 - pixels.width, 0);
        x = fOffsetX;
    } else {
        // A smaller image is centred and ignores the drag offset: 100 in a view of 300 starts at
        // 149 - 50 = 99.
        x = (viewWidth - 1) / 2 - pixels.width / 2;
    }
    int32_t y;
    if (pixels.height > viewHeight + 1) {
        fOffsetY = std::clamp(fOffsetY, viewHeight + 1 - pixels.height, 0);
        y = fOffsetY;
    } else {
        y = (viewHeight - 1) / 2 - pixels.height / 2;
    }
    graphics->DrawImage(&pixels, float(x), float(y));
}

void AnimView::Refresh()
{
    Draw();
    QV_View::Refresh();
}

void AnimView::MouseDown(int32_t x, int32_t y, int32_t, int32_t, QV_Message*)
{
    fDragging = true;
    fLastX = x;
    fLastY = y;
}

void AnimView::MouseMoved(int32_t x, int32_t y, int32_t, QV_Message*)
{
    if (!fDragging)
        return;
    // The sum may run past the edge here; the Refresh below draws at once, and Draw brings it back
    // into range.
    fOffsetX += x - fLastX;
    fOffsetY += y - fLastY;
    fLastX = x;
    fLastY = y;
    Refresh();
}

void AnimView::MouseUp(int32_t, int32_t, int32_t, int32_t, QV_Message*)
{
    fDragging = false;
}

// Takes ownership of the settings and renders a copy of the document, which the window also owns;
// both are deleted in the destructor.
AnimWnd::AnimWnd(VornDoc* source, RenderSettings* settings, VornWnd* mainWindow, int32_t left, int32_t top,
    int32_t right, int32_t bottom)
    : QV_Wnd(kNormalWindow, source ? source->Name().CString() : "", true, nullptr, left, top, right, bottom)
    , fClosing(false)
    , fTimer(0)
    , fCopy(CopyDocument(source))
    , fSettings(settings)
    , fMainWindow(mainWindow)
    , fFinished(false)
    , fContent(nullptr)
    , fBar(nullptr)
    , fView(nullptr)
    , fProgress(0)
    , fFrameShown(true)
    , fThreadEnded(false)
    , fCompleted(false)
    , fHasOutput(false)
{
    // Done before Show, since Opened works with the run and its first picture. When no frame can
    // be allocated the image is freed, and Opened then starts no render because the width is not
    // positive.
    if (fCopy && fSettings) {
        fRun = std::make_unique<ExportRun>(fCopy, *fSettings, &fFrameImage);
        if (!fRun->AllocateFrame())
            fFrameImage.Free();
        else
            CopyPixels(fShownImage, fFrameImage);
    }
    RegisterExportWindow(this);
    Center();
    Show();
}

AnimWnd::~AnimWnd()
{
    // The finished file is opened only here, after the worker has stopped. Failure and Abandon
    // clear fHasOutput to prevent it.
    if (fHasOutput && fSettings && !fSettings->fPath.IsEmpty())
        ShellOpen(fSettings->fPath.CString());
    // The run goes first because it was built on the copy and the settings.
    fRun.reset();
    delete fCopy;
    delete fSettings;
}

void AnimWnd::Opened()
{
    const QV_Rect client = Bounds();
    fContent = new QV_Layer(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
    fContent->MoveTo(0, 0);
    fContent->ResizeTo((client.right - client.left + 1), (client.bottom - client.top + 1));
    fBar = new QV_ProgressBar((client.right - client.left + 1), FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT);
    fBar->MoveTo(0, 0);
    fContent->AddView(fBar);
    const int32_t barBottom = fBar->FrameInLayer().bottom;
    // The view shares fShownImage and its lock with the worker, which has not started yet, so the
    // view's constructor can read the image without locking.
    fView = new AnimView(&fShownImage, &fShared, 0, barBottom + 1, client.right, client.bottom);
    fContent->AddView(fView);
    AddLayer(fContent);

    if (!fRun || fFrameImage.Width() <= 0 || fWorker.Running() || fFinished)
        return;
    const ExportKind kind = KindOfFormat(fSettings->fFormat);
    if (kind == ExportKind::Movie) {
        fRun->PreDraw();
        // A nonzero result ends the export before any frame is rendered. A cancelled codec choice
        // closes the window without a message, since the user made that decision.
        const int32_t result = fRun->OpenMovie(this, false);
        if (result != 0) {
            if (result == -2)
                Alert(this, ALERT_WARNING,
                    Localize("/Windows/Animation/IncompaticleCompression=The compression method you chose "
                             "does not appear to be compatible"),
                    Localize("/Windows/Animation/IncompatibleCompression2=with Celvane. Please choose "
                             "another type of movie compression."),
                    nullptr, Localize("/Strings/OK=OK"), nullptr, nullptr);
            else if (result != kExportCodecCancelled) {
                const QV_String reason = fRun->MovieFailure();
                Alert(this, ALERT_WARNING, "The movie could not be written:", fSettings->fPath.CString(),
                    reason.IsEmpty() ? nullptr : reason.CString(), Localize("/Strings/OK=OK"), nullptr,
                    nullptr);
            }
            fFinished = true;
            // The window goes after a moment, as it would when the render ends.
            fTimer = AddTimer(1.0f, this, kAnimClose);
            return;
        }
    } else if (kind == ExportKind::SWF) {
        // An SWF export shows no preview: the window shrinks to the width of the bar and one row
        // more than its height.
        ResizeTo((fBar->Bounds().right + 1), (fBar->Bounds().bottom + 1) + 1);
        fRun->PrepareSWF();
    }
    fHasOutput = fRun->Prepared();
    // Everything the worker needs must be ready by now; from here on fRun and fFrameImage are the
    // worker's until it ends.
    if (!fWorker.Start([this] { RenderThread(); }, PlatThreadPriority::BelowNormal)) {
        fFinished = true;
        return;
    }
    AddTimer(kPollSeconds, this, kAnimPoll);
}

void AnimWnd::RenderThread()
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastShown = Clock::now();
    int32_t shownFrame = fRun->OutputFrame();
    bool completed = false;
    // There are two ways out: Step returning false means the render ran to its end, while a stop
    // request leaves completed false.
    while (fWorker.MayGoOn()) {
        if (!fRun->Step()) {
            completed = true;
            break;
        }
        const int32_t frame = fRun->OutputFrame();
        // At most one repaint every 100 ms, and only of a finished frame.
        if (frame != shownFrame && Clock::now() - lastShown >= std::chrono::milliseconds(100)) {
            // Held only for the copy, not during Step, so the window can paint while a frame is
            // being rendered.
            std::lock_guard<std::mutex> guard(fShared);
            fProgress = fRun->Progress();
            CopyPixels(fShownImage, fFrameImage);
            fFrameShown = false;
            shownFrame = frame;
            lastShown = Clock::now();
        }
    }
    QV_String failure;
    if (fRun->Failed())
        failure = fRun->FailureText();
    QV_String reason;
    // An abandoned run is dropped; any other, even one stopped early, goes through Finish. Finish
    // stands first in the condition so that it also runs after a failed step, but its reason
    // counts only when no earlier failure is known.
    if (fAbandoned.load())
        fRun->Abandon();
    else if (!fRun->Finish(true, reason) && failure.IsEmpty())
        failure = reason;
    // The results and fThreadEnded are published under one lock, so Poll cannot see the end
    // without the texts that belong to it.
    std::lock_guard<std::mutex> guard(fShared);
    fProgress = fRun->Progress();
    fCompleted = completed && failure.IsEmpty();
    fFailure = failure;
    fLeftOut = fRun->LeftOut();
    fThreadEnded = true;
}

void AnimWnd::Poll()
{
    bool ended = false;
    bool repaint = false;
    QV_String failure;
    QV_String leftOut;
    {
        std::lock_guard<std::mutex> guard(fShared);
        if (fBar)
            fBar->fValue = fProgress;
        repaint = !fFrameShown;
        fFrameShown = true;
        // True for one poll only. fFinished is set before any alert appears, so a poll that
        // arrives while one is up does not report the end again.
        ended = fThreadEnded && !fFinished;
        if (ended) {
            fFinished = true;
            failure = fFailure;
            leftOut = fLeftOut;
        }
    }
    // The lock has been released by now; Refresh calls Draw, which takes the same mutex and would
    // deadlock otherwise.
    if (repaint && fView)
        fView->Refresh();
    if (!ended)
        return;
    if (KindOfFormat(fSettings->fFormat) == ExportKind::Movie && fHasOutput) {
        gPrefs.previousExportedMovie = fSettings->fPath.CString();
        KeepPreferences();
    }
    if (!failure.IsEmpty()) {
        fHasOutput = false;
        Alert(this, ALERT_WARNING, "The export failed:", failure.CString(), nullptr, Localize("/Strings/OK=OK"),
            nullptr, nullptr);
    } else if (!leftOut.IsEmpty()) {
        // The file is written and plays; what it lacks would otherwise be found only in a player.
        Alert(this, ALERT_WARNING, "The file was written without all of the animation:", leftOut.CString(),
            nullptr, Localize("/Strings/OK=OK"), nullptr, nullptr);
    }
    bool completed;
    {
        std::lock_guard<std::mutex> guard(fShared);
        // A failed export closes the window too, once its alert has been answered. A render that
        // was merely stopped does not, and fClosing prevents a second destroy when closing is
        // already under way.
        completed = fCompleted || !failure.IsEmpty();
    }
    if (completed && !fClosing)
        PlatWindowDestroy(fHwnd);
}

void AnimWnd::HandleMessage(QV_Message* message)
{
    if (!message) {
        QV_Wnd::HandleMessage(message);
        return;
    }
    switch (message->fWhat) {
    case kAnimPoll:
        Poll();
        return;
    case kAnimClose:
        // Sent by the timer that Opened sets when the movie could not be opened. The timer is
        // removed before the window it points to is destroyed.
        if (fTimer)
            RemoveTimer(fTimer);
        fTimer = 0;
        PlatWindowDestroy(fHwnd);
        return;
    default:
        QV_Wnd::HandleMessage(message);
    }
}

bool AnimWnd::QuitRequested()
{
    if (!QV_Wnd::QuitRequested())
        return false;
    // Only a running render is worth a question; otherwise the quit goes ahead at once.
    if (fFinished || !fWorker.Running())
        return true;
    // A render that ends while the question is up leaves nothing to ask about: the quit goes on.
    const int32_t answer = AlertUntil(this, [this] { return fFinished || !fWorker.Running(); }, 1, ALERT_WARNING,
        Localize("/Windows/Animation/RenderingInProgress=Rendering in progress."),
        Localize("/Windows/Animation/AreYouSure=Are you sure you want to quit?"), nullptr,
        Localize("/Strings/No=No"), Localize("/Strings/Yes=Yes"), nullptr);
    // The buttons count from 0, so 1 is Yes. The same 1 is passed above as the answer for a render
    // that ends by itself.
    return answer == 1;
}

// Callers need the worker to be out of RenderThread when this returns: Abandon goes on to use
// fRun, and the destructor frees it.
void AnimWnd::StopRenderThread()
{
    fWorker.Stop();
}

void AnimWnd::Abandon()
{
    // Set before the stop, because the worker reads the flag right after its loop. In the other
    // order it could still see false and finish the file.
    fAbandoned.store(true);
    StopRenderThread();
    // A render that never started, or one whose worker had already ended.
    if (fRun)
        fRun->Abandon();
    fHasOutput = false;
}

void AnimWnd::Closed()
{
    // Set first, so that a late Poll does not destroy the window again.
    fClosing = true;
    StopRenderThread();
    {
        std::lock_guard<std::mutex> guard(fShared);
        // Picks up a result that no poll has fetched, such as a render that ended just before the
        // window closed. Testing fThreadEnded first also guards fSettings: a worker has run only
        // if there were settings.
        if (fThreadEnded && !fFinished && KindOfFormat(fSettings->fFormat) == ExportKind::Movie && fHasOutput)
            gPrefs.previousExportedMovie = fSettings->fPath.CString();
        if (fThreadEnded && !fFailure.IsEmpty())
            fHasOutput = false;
    }
    KeepPreferences();
    // Pairs with the registration in the constructor; the main window is told last, when the
    // worker has stopped and the preferences are stored.
    UnregisterExportWindow(this);
    if (fMainWindow)
        fMainWindow->WindowClosed(this);
}
