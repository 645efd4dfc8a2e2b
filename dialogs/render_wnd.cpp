/*
 * Shows one frame of a document in a tool window while a worker thread renders it, then lets the
 * user save or copy the result. The window builds a layer and the layer builds the view, whose
 * DrawDirect starts the worker on a private copy of the document. The worker renders into
 * fRenderImage and copies it to fImage under fShared, the mutex that painting, saving and copying
 * also take. A timer message makes the view's Poll repaint new pixels and post the outcome to the
 * window, which then enables the buttons or shows the failure. The worker has to be stopped before
 * the view's document copy is deleted.
 */
#include "render_wnd.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "dialog_ids.h"
#include "export_run.h"
#include "export_windows.h"
#include "file_dialogs.h"
#include "follow_flags.h"
#include "image_file.h"
#include "image_format_registry.h"
#include "interface_colors.h"
#include "plat_beep.h"
#include "plat_window.h"
#include "qv_alert.h"
#include "qv_app.h"
#include "qv_button.h"
#include "qv_graphics.h"
#include "qv_keys.h"
#include "qv_menu.h"
#include "qv_message.h"
#include "qv_popup_menu.h"
#include "qv_raster3d.h"
#include "qv_wnd_kind.h"
#include "render_job.h"
#include "render_settings.h"
#include "vorn_wnd.h"
#include "vorndoc.h"

namespace {

// Copies the area both images share, four bytes a pixel, and does nothing when either has no pixel
// buffer. It goes row by row because the two images may have different rowBytes. It takes no lock
// itself, so RenderFrames holds fShared around each call.
void CopyPixels(QV_BaseImage& to, const QV_BaseImage& from)
{
    QV_PixelBuffer source;
    QV_PixelBuffer target;
    if (from.GetPixelBuffer(source) != 0 || to.GetPixelBuffer(target) != 0)
        return;
    const int32_t width = std::min(source.width, target.width);
    const int32_t height = std::min(source.height, target.height);
    for (int32_t y = 0; y < height; y++)
        std::memcpy(target.pixels + y * target.rowBytes, source.pixels + y * source.rowBytes, size_t(width) * 4);
}

} // namespace

// Answers false without a usable result when the image has no buffer, is not 32 bits deep, or out
// cannot be allocated. The source pointers are taken before out is allocated, so out has to be a
// different image.
bool FlattenImage(const QV_BaseImage& image, rgb_color back, QV_BaseImage& out)
{
    QV_PixelBuffer source;
    if (image.GetPixelBuffer(source) != 0 || source.depth != 32)
        return false;
    if (out.Allocate(source.width, source.height, 32) != 0)
        return false;
    QV_PixelBuffer target;
    out.GetPixelBuffer(target);
    for (int32_t y = 0; y < source.height; y++) {
        const uint8_t* from = source.pixels + y * source.rowBytes;
        uint8_t* to = target.pixels + y * target.rowBytes;
        for (int32_t x = 0; x < source.width; x++, from += 4, to += 4) {
            const int32_t a = from[3];
            // Straight alpha blend, where adding 127 rounds the division to nearest. A channel of
            // 200 at alpha 128 over 192 gives (25600 + 24384 + 127) / 255 = 196. Alpha 0 gives
            // exactly the back colour and alpha 255 exactly the source.
            to[0] = uint8_t((from[0] * a + back.b * (255 - a) + 127) / 255);
            to[1] = uint8_t((from[1] * a + back.g * (255 - a) + 127) / 255);
            to[2] = uint8_t((from[2] * a + back.r * (255 - a) + 127) / 255);
            to[3] = 255;
        }
    }
    return true;
}

void RenderWindowClientSize(int32_t documentWidth, int32_t documentHeight, int32_t screenWidth,
    int32_t screenHeight, int32_t& width, int32_t& height)
{
    // The 16 and 48 pixels are the margins and button strip that RenderLayer takes off again. The
    // thresholds meet the minimums without a jump: 184 + 16 = 200 and 80 + 48 = 128. The screen
    // limit wins over both, so a 1920 by 1080 document on a 1920 by 1040 screen gets 1889 by 977.
    width = std::min(documentWidth >= 184 ? documentWidth + 16 : 200, screenWidth - 31);
    height = std::min(documentHeight >= 80 ? documentHeight + 48 : 128, screenHeight - 63);
}

RenderView::RenderView(VornDoc* document, bool isRender, int32_t left, int32_t top, int32_t right, int32_t bottom)
    : QV_View(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM)
    , fOffsetX(0)
    , fOffsetY(0)
    , fBackColor { 192, 192, 192, 255 }
    , fDoc(document)
    , fCopy(CopyDocument(document))
    , fIsRender(isRender)
    , fStopRequested(false)
    , fFinished(false)
    , fShownStale(false)
    , fCompleted(false)
    , fReported(false)
{
    // Right and bottom are inclusive edges, hence the + 1 in every size worked out from them.
    MoveTo(left, top);
    ResizeTo(right - left + 1, bottom - top + 1);
    // Both images are needed: fImage for the screen and fRenderImage for the worker. If either
    // cannot be had, fImage is freed, and Refresh and DrawDirect test its width before they draw
    // or start a render.
    if (document && fImage.Create(document->Width(), document->Height(), 32) == 0
        && fRenderImage.Allocate(document->Width(), document->Height(), 32) == 0) {
        QV_PixelBuffer pixels;
        fImage.GetPixelBuffer(pixels);
        for (int32_t y = 0; y < pixels.height; y++) {
            uint8_t* row = pixels.pixels + y * pixels.rowBytes;
            for (int32_t x = 0; x < pixels.width; x++) {
                // Pixels lie in memory as blue, green, red, alpha. Filling with the opaque
                // background gives the view something to show until the worker's first copy
                // arrives.
                row[x * 4] = document->fBackColor.b;
                row[x * 4 + 1] = document->fBackColor.g;
                row[x * 4 + 2] = document->fBackColor.r;
                row[x * 4 + 3] = 255;
            }
        }
        const int32_t viewWidth = right - left + 1;
        const int32_t viewHeight = bottom - top + 1;
        // A document larger than the view starts centred: 300 pixels in a view of 100 give an
        // offset of -100, hiding 100 on each side.
        if (viewWidth < document->Width())
            fOffsetX = -(document->Width() - viewWidth) / 2;
        if (viewHeight < document->Height())
            fOffsetY = -(document->Height() - viewHeight) / 2;
    } else {
        fImage.Free();
    }
}

RenderView::~RenderView()
{
    // The worker reads fCopy, so it must have ended before the copy is deleted.
    StopRender();
    delete fCopy;
}

void RenderView::Draw()
{
    QV_Graphics* graphics = GetGraphics();
    if (!graphics)
        return;
    // Poll clears fDoc once the render has ended; from then on the last colour stored here is
    // used.
    if (fDoc)
        fBackColor = fDoc->fBackColor;
    const QV_Rect bounds = Bounds();
    graphics->SetColorStruct(fBackColor);
    graphics->FillRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
    // The worker writes fImage under the same mutex, so a paint cannot catch a half-copied frame.
    std::lock_guard<std::mutex> guard(fShared);
    QV_PixelBuffer pixels;
    if (fImage.GetPixelBuffer(pixels) != 0)
        return;
    const int32_t viewWidth = bounds.right - bounds.left + 1;
    const int32_t viewHeight = bounds.bottom - bounds.top + 1;
    // Keeps the image covering the view: 300 pixels in a view of 100 allow offsets from -200 to 0.
    // An image that fits is pinned at 0, which also keeps the lower clamp bound from rising above
    // the upper one.
    fOffsetX = pixels.width <= viewWidth ? 0 : std::clamp(fOffsetX, viewWidth - pixels.width, 0);
    fOffsetY = pixels.height <= viewHeight ? 0 : std::clamp(fOffsetY, viewHeight - pixels.height, 0);
    graphics->DrawImageAlpha(&pixels, float(fOffsetX), float(fOffsetY), false);
}

void RenderView::Refresh()
{
    if (fImage.Width() > 0)
        Draw();
    QV_View::Refresh();
}

void RenderView::DrawDirect()
{
    Refresh();
    // Starts the render at most once. Later calls only repaint, even after a stopped render,
    // because RenderFrames sets fFinished however it ends.
    if (fWorker.Running() || fFinished || fImage.Width() <= 0 || !fCopy)
        return;
    fWorker.Start([this] { RenderFrames(); }, PlatThreadPriority::Normal);
}

void RenderView::StopRender()
{
    if (!fWorker.Running())
        return;
    // Set before the worker is stopped, so that Poll reports a stopped render neither as done nor
    // as failed.
    fStopRequested = true;
    fWorker.Stop();
}

void RenderView::Detached()
{
    StopRender();
    QV_View::Detached();
}

// Runs on the worker thread. It touches fImage, fFailure and the result flags only under fShared,
// while fRenderImage is written without the lock.
void RenderView::RenderFrames()
{
    using Clock = std::chrono::steady_clock;
    RenderSettings settings;
    settings.SetDefaults();
    QV_BaseImage scratch;
    settings.fDoc = fCopy;
    settings.fImage = &fRenderImage;
    settings.fSupersampleImage = &scratch;
    // Cleared to transparent, so that the render keeps its transparency for PNG.
    settings.fNoPremultiply = true;
    // An equal start and end limit the job to the copy's current frame.
    settings.fStartFrame = settings.fEndFrame = fCopy->CurFrame();
    if (!fIsRender) {
        settings.fShapeEffects = false;
        settings.fLayerEffects = false;
    }
    auto job = std::make_unique<RenderJob>();
    job->fSettings = &settings;
    job->fNeedsSetup = true;
    job->fFrame = settings.fStartFrame;
    bool completed = false;
    Clock::time_point lastShown = Clock::now();
    while (fWorker.MayGoOn()) {
        // False means the job has nothing more to do, and a last status of 0 tells completion from
        // an error. Leaving through MayGoOn instead keeps completed false and fFailure empty.
        if (!job->RenderFrame()) {
            completed = job->LastStatus() == 0;
            if (!completed) {
                QV_String failure = job->LastError();
                // Poll reports a failure only when fFailure has text, so an error without a
                // message gets one from its status, such as "Render error 7".
                if (failure.IsEmpty()) {
                    failure = "Render error ";
                    failure.AppendInt(job->LastStatus());
                }
                std::lock_guard<std::mutex> guard(fShared);
                fFailure = failure;
            }
            break;
        }
        // Progress is copied at most every 100 milliseconds, which limits both the copying and the
        // time the lock is held.
        if (Clock::now() - lastShown >= std::chrono::milliseconds(100)) {
            std::lock_guard<std::mutex> guard(fShared);
            CopyPixels(fImage, fRenderImage);
            fShownStale = true;
            lastShown = Clock::now();
        }
    }
    // The job points at the local settings, so it goes first, before the raster object those
    // settings hold is deleted.
    job.reset();
    delete settings.fRaster3D;
    std::lock_guard<std::mutex> guard(fShared);
    // A last copy brings in what was rendered since the previous timed one. The flags change under
    // the same lock, so Poll sees fFinished only together with the final pixels and result.
    CopyPixels(fImage, fRenderImage);
    fShownStale = true;
    fFinished = true;
    fCompleted = completed;
}

void RenderView::Poll()
{
    bool stale = false;
    bool done = false;
    bool failed = false;
    {
        // The flags are only read and reset inside this block. Refresh leads to Draw, which locks
        // fShared again, and a std::mutex must not be locked twice by one thread.
        std::lock_guard<std::mutex> guard(fShared);
        stale = fShownStale;
        fShownStale = false;
        done = fFinished && fCompleted && !fReported && !fStopRequested;
        failed = fFinished && !fCompleted && !fReported && !fStopRequested && !fFailure.IsEmpty();
        // Marks the end as handled, so the repeating poll timer posts the outcome only once.
        if (fFinished)
            fReported = true;
    }
    if (stale)
        Refresh();
    if (done || failed) {
        fDoc = nullptr;
        if (QV_Wnd* window = Window())
            window->PostMessage(done ? kRenderDone : kRenderFailed);
    }
}

RenderLayer::RenderLayer(VornDoc* document, bool isRender, int32_t width, int32_t height)
    : QV_Layer(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM)
    , fView(nullptr)
    , fSave(nullptr)
    , fCopy(nullptr)
{
    ResizeTo(width, height);
    // Leaves 8 pixels at the left, top and right and 40 below for the buttons. A smaller document
    // is centred in the rest: in a layer 200 wide, 184 are free and a document of 100 starts at 8
    // + 42 = 50.
    const int32_t freeLeft = 8;
    const int32_t freeTop = 8;
    const int32_t freeWidth = width - 16;
    const int32_t freeHeight = height - 48;
    const int32_t docWidth = document ? document->Width() : 0;
    const int32_t docHeight = document ? document->Height() : 0;
    int32_t left = freeLeft;
    int32_t viewWidth = freeWidth;
    if (docWidth <= freeWidth) {
        viewWidth = docWidth;
        left = freeLeft + (freeWidth - docWidth) / 2;
    }
    int32_t top = freeTop;
    int32_t viewHeight = freeHeight;
    if (docHeight <= freeHeight) {
        viewHeight = docHeight;
        top = freeTop + (freeHeight - docHeight) / 2;
    }
    fView = new RenderView(document, isRender, left, top, left + viewWidth - 1, top + viewHeight - 1);
    AddView(fView);

    // The ways to keep the render: a popup of the image writers and a Copy button, live once
    // the render is done.
    fSave = new QV_PopupMenu(100, false);
    auto* writers = new QV_Menu(Localize("/Windows/Render/SaveImage=Save Image"));
    // The item's message carries the writer's index as its offset from kRenderSaveFirst. The limit
    // of 50 matches the range of messages that RenderWnd::HandleMessage takes as save commands.
    for (int32_t n = 0; n < ImageFormatRegistry::CountWriters() && n < 50; n++)
        writers->AddItem(ImageFormatRegistry::WriterName(n), 0, kRenderSaveFirst + n);
    fSave->SetMenu(writers);
    fSave->MoveTo(8, height - 32);
    fSave->Enable(false);
    AddView(fSave);
    fCopy = new QV_Button(Localize("/Windows/Render/Copy=Copy"), kRenderCopy, 64, false, FOLLOW_LEFT | FOLLOW_BOTTOM);
    fCopy->MoveTo(116, height - 32);
    fCopy->Enable(false);
    AddView(fCopy);
}

void RenderLayer::KeyDown(int32_t key, int32_t modifiers)
{
    if (key == KEY_ESCAPE) {
        if (fWindow)
            PlatWindowDestroy(fWindow->fHwnd);
        return;
    }
    QV_Layer::KeyDown(key, modifiers);
}

void RenderLayer::Draw()
{
    QV_Graphics* graphics = GetGraphics();
    if (graphics) {
        const QV_Rect bounds = Bounds();
        graphics->SetColorStruct(WindowBackground);
        graphics->FillRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
        if (fView) {
            const QV_Rect frame = fView->FrameInLayer();
            // The outline lies one pixel outside the view, so the view's own painting does not
            // cover it.
            graphics->SetColorStruct(WidgetOutline);
            graphics->FrameRect(frame.left - 1, frame.top - 1, frame.right + 1, frame.bottom + 1);
        }
    }
    // The views come last because the background fill covers the whole layer.
    for (int32_t i = 0; i < fViewCount; ++i)
        fViews[i]->Draw();
}

RenderWnd::RenderWnd(VornDoc* document, bool isRender, VornWnd* owner)
    : QV_Wnd(kToolWindow,
        Localize(isRender ? "/Windows/Render/Render=Render..." : "/Windows/Render/Preview=Preview..."), false,
        owner, 32, 32, 287, 159)
    , fDoc(document)
    , fDone(false)
    , fIsRender(isRender)
    , fLayer(nullptr)
    , fTimer(0)
    , fPollTimer(0)
    , fOwner(owner)
{
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    UsableScreenSize(screenWidth, screenHeight);
    int32_t width = 0;
    int32_t height = 0;
    RenderWindowClientSize(document ? document->Width() : 0, document ? document->Height() : 0, screenWidth,
        screenHeight, width, height);
    // The size has to be settled before the layer is laid out to it and before the window is
    // centred.
    ResizeTo(width, height);
    fLayer = new RenderLayer(document, isRender, width, height);
    AddLayer(fLayer);
    Center();
    RegisterRenderWindow(this);
    // Brings kRenderPoll every 0.05 seconds, so finished work is noticed on the interface thread
    // without the worker calling the window.
    fPollTimer = AddTimer(0.05f, this, kRenderPoll);
}

bool RenderWnd::SaveImage(int32_t writer, const char* path)
{
    RenderView* view = fLayer ? fLayer->fView : nullptr;
    if (!view || !path)
        return false;
    int32_t status = 0;
    QV_String failure;
    {
        // The lock covers the write so the pixels cannot change during it, and ends before the
        // alert, during which a repaint may need it.
        std::lock_guard<std::mutex> guard(view->fShared);
        // Only PNG gets the image with its transparency; the other writers get it flattened over
        // the background. A failed flattening counts as status -1 with no reason text, so the
        // alert then names just the path.
        if (writer == PngWriterIndex) {
            status = SaveImageFile(view->fImage, path, writer, &failure);
        } else {
            QV_BaseImage flat;
            status = FlattenImage(view->fImage, view->fBackColor, flat) ? SaveImageFile(flat, path, writer, &failure)
                                                                        : -1;
        }
    }
    if (status != 0) {
        // The file and what stood in the way, as every failed write is said.
        const std::string said
            = std::string(path) + (failure.IsEmpty() ? "" : ": " + std::string(failure.CString())) + ".";
        Alert(this, ALERT_WARNING, "The image could not be saved:", said.c_str(), nullptr,
            Localize("/Strings/OK=OK"), nullptr, nullptr);
        return false;
    }
    return true;
}

void RenderWnd::ShowFailure(const char* reason)
{
    Alert(this, ALERT_WARNING, "The frame could not be rendered:", reason, nullptr, Localize("/Strings/OK=OK"), nullptr,
        nullptr);
}

void RenderWnd::HandleMessage(QV_Message* message)
{
    if (!message) {
        QV_Wnd::HandleMessage(message);
        return;
    }
    const int32_t what = message->fWhat;
    RenderView* view = fLayer ? fLayer->fView : nullptr;
    if (what == kRenderPoll) {
        if (view)
            view->Poll();
        return;
    }
    if (what == kRenderDone) {
        fDone = true;
        SetTitle(Localize(fIsRender ? "/Windows/Render/RenderDone=Render...done!"
                                    : "/Windows/Render/PreviewDone=Preview...done!"));
        if (fLayer) {
            fLayer->fSave->Enable(true);
            fLayer->fCopy->Enable(true);
            fLayer->Draw();
            fLayer->Flush();
        }
        PlatBeep();
        if (fInModal)
            EndModal(false, MSG_OK);
        // Gives a single later tick, since the handler removes the timer; the tick ends a modal
        // run that is still going.
        fTimer = AddTimer(0.1f, this, kRenderTimerTick);
        return;
    }
    if (what == kRenderFailed) {
        // The modal run ends before the alert opens. fDone stays false and the save and copy
        // controls stay disabled.
        if (fInModal)
            EndModal(false, MSG_OK);
        QV_String reason;
        if (view) {
            // The reason is copied out so that the lock is free again while the alert is shown.
            std::lock_guard<std::mutex> guard(view->fShared);
            reason = view->fFailure;
        }
        ShowFailure(reason.CString());
        return;
    }
    if (what == kRenderTimerTick) {
        RemoveTimer(fTimer);
        fTimer = 0;
        if (fInModal)
            EndModal(false, MSG_OK);
        return;
    }
    if (what == kRenderCopy) {
        if (!view)
            return;
        QV_PlatformImage flat;
        std::lock_guard<std::mutex> guard(view->fShared);
        // The clipboard gets the image as seen over the background. If the flat copy cannot be
        // made, the image goes there with its transparency.
        if (flat.Create(view->fImage.Width(), view->fImage.Height(), 32) == 0
            && FlattenImage(view->fImage, view->fBackColor, flat))
            CopyImageToClipboard(&flat);
        else
            CopyImageToClipboard(&view->fImage);
        return;
    }
    if (what >= kRenderSaveFirst && what <= kRenderSaveFirst + 49) {
        const int32_t writer = what - kRenderSaveFirst;
        QV_String path;
        // The same message serves twice: with a path it saves at once, without one it opens the
        // file dialog, which is handed this message code.
        if (message->FindString("path", path)) {
            SaveImage(writer, path.CString());
            return;
        }
        QV_String name = Localize("/Windows/Render/Untitled=Untitled");
        const char* extension = ImageFormatRegistry::WriterExtension(writer);
        if (extension && *extension) {
            name.Append(".");
            name.Append(extension);
        }
        const QV_String folder = fDoc ? fDoc->Path().Folder() : QV_String();
        RunSaveFileDialog(Localize("/Windows/Render/SaveAs=Save As"), this, this, what, name.CString(), folder.CString());
        return;
    }
    QV_Wnd::HandleMessage(message);
}

bool RenderWnd::QuitRequested()
{
    if (fDone)
        return true;
    if (fLayer && fLayer->fView)
        fLayer->fView->StopRender();
    // In a modal run the request only ends that run and is refused with false; otherwise the
    // window may close once the worker has stopped.
    if (fInModal) {
        EndModal(true, MSG_OK);
        return false;
    }
    return true;
}

void RenderWnd::Closed()
{
    // Repeated here because Escape destroys the platform window without asking QuitRequested; it
    // returns at once when no worker runs. The owner is told last, after the window is
    // unregistered.
    if (fLayer && fLayer->fView)
        fLayer->fView->StopRender();
    UnregisterRenderWindow(this);
    if (fOwner)
        fOwner->WindowClosed(this);
}

void RenderWnd::KeyDown(int32_t key, int32_t modifiers)
{
    // While the render runs only Escape counts: it closes the window.
    if (fInModal) {
        // Handed straight to the layer, whose KeyDown destroys the platform window; other keys are
        // dropped during the modal run.
        if (key == KEY_ESCAPE && fLayer)
            fLayer->KeyDown(key, modifiers);
        return;
    }
    QV_Wnd::KeyDown(key, modifiers);
}
