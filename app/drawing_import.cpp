// An import that reads its drawing off the interface thread. The reading fills a layer that is
// not yet the document's, so nothing the window draws or edits meanwhile meets it; a timer of
// the window watches for the end and moves the pane's bar.

#include "drawing_import.h"

#include <atomic>
#include <memory>
#include <string>

#include "eps_reading.h"
#include "generic_progress.h"
#include "media_report.h"
#include "meshlayer.h"
#include "plat_files.h"
#include "plat_pump.h"
#include "plat_thread.h"
#include "plat_time.h"
#include "qv_app.h"
#include "qv_interface_thread.h"
#include "qv_message.h"
#include "qv_filestream.h"
#include "shell_messages.h"
#include "vorn_wnd.h"
#include "vorndoc.h"

namespace {

constexpr float kTickSeconds = 0.1f;
constexpr int32_t kTick = 1;

// How far the reading has come, 0 to 1: written by the reading thread, shown by the pane.
std::atomic<float> gFraction { 0 };

void ReadingProgress(int32_t, float fraction)
{
    gFraction.store(fraction, std::memory_order_relaxed);
}

class DrawingImport : public QV_Handler {
public:
    DrawingImport(VornWnd* owner, const char* path)
        : fOwner(owner)
        , fDocument(owner->fDocument)
        , fPath(path)
        , fHeight(owner->fDocument->Height())
        , fLayer(owner->fDocument->NewDrawingLayer(path))
    {
    }
    ~DrawingImport() override
    {
        fStop.store(true, std::memory_order_relaxed);
        fThread.Join();
        Unshow();
        delete fLayer;
    }
    const VornWnd* Owner() const { return fOwner; }

    // The reading started and the pane shown; false when not even that could be done (the
    // reading ran here then, and ended).
    bool Begin()
    {
        gFraction.store(0, std::memory_order_relaxed);
        if (!fLayer)
            return false;
        if (!fThread.Start("drawing import", [this] { Read(); })) {
            Read();
            return false;
        }
        fPane = new GenericProgress(
            Localize("/Windows/Main/ImportVectorFileStop=Import Vector File (click here to stop)"), fOwner,
            ProgressDriven::ByTimer);
        fOwner->AddLayer(fPane);
        fTimer = fOwner->AddTimer(kTickSeconds, this, kTick);
        return true;
    }

    // On the interface thread, once the reading has ended: the alert for what it came to, then
    // the layer into the document, unless it was stopped or the document is no longer shown.
    void Finish()
    {
        fThread.Join();
        Unshow();
        if (!fOpened) {
            ForgetReportsOf(fPath);
            ReportUnreadableFile("drawing", fPath.c_str(), fProblem.c_str());
        } else if (!fReading.stopped && !fStop.load(std::memory_order_relaxed)
            && fOwner->fDocument == fDocument) {
            TellEPSReading(fReading);
            if (fOwner->fDocument == fDocument) {
                fDocument->AddDrawingLayer(fLayer);
                fLayer = nullptr;
            }
        }
        fOwner->PostMessage(MSG_DOCUMENT_CHANGED);
        fOwner->PostMessage(MSG_REFRESH_PANELS);
        fOwner->PostMessage(MSG_REDRAW_VIEWS);
    }
    bool Ended() const { return fEnded.load(std::memory_order_acquire); }

    void HandleMessage(QV_Message* message) override;

private:
    // On the reading thread: touches only the layer no one else has, and its own fields.
    void Read()
    {
        SetEPSStopFlag(&fStop);
        QV_FileStream stream;
        if (stream.Open(fPath.c_str(), true) == 0) {
            fOpened = true;
            fReading = ReadEPS(&stream, fLayer->Mesh(), fHeight, ReadingProgress);
            stream.Close();
        } else {
            // The open's own reason: a regular file the user may not read has no other.
            fProblem = stream.Failure().IsEmpty() ? PlatRegularFileProblem(fPath.c_str()) : stream.Failure().CString();
        }
        if (fStop.load(std::memory_order_relaxed))
            fReading.stopped = true;
        SetEPSStopFlag(nullptr);
        fEnded.store(true, std::memory_order_release);
    }
    void Unshow()
    {
        if (fTimer)
            fOwner->RemoveTimer(fTimer);
        fTimer = 0;
        if (fPane) {
            fOwner->RemoveLayer(fPane);
            delete fPane;
            fPane = nullptr;
        }
    }

    VornWnd* fOwner;
    VornDoc* fDocument;
    std::string fPath;
    int32_t fHeight;
    MeshLayer* fLayer;
    PlatThread fThread;
    std::atomic<bool> fStop { false };
    std::atomic<bool> fEnded { false };
    // Written by the reading thread before fEnded, read after it.
    bool fOpened = false;
    std::string fProblem;
    EPSReading fReading;
    GenericProgress* fPane = nullptr;
    uint32_t fTimer = 0;
};

std::unique_ptr<DrawingImport> gImport;

void DrawingImport::HandleMessage(QV_Message* message)
{
    if (!message || message->fWhat != kTick) {
        QV_Handler::HandleMessage(message);
        return;
    }
    // A press on the pane stops the import, even one that came while the reading was ending.
    if (fPane && fPane->TakePress())
        fStop.store(true, std::memory_order_relaxed);
    if (!Ended()) {
        if (fPane)
            fPane->Step(gFraction.load(std::memory_order_relaxed));
        return;
    }
    // The import is let go before what it says is shown: the alert's own loop may run this
    // window's timers and commands, another import among them.
    std::unique_ptr<DrawingImport> ended = std::move(gImport);
    ended->Finish();
}

// How far a script's import has come: its own, since a File > Import may run beside it.
std::atomic<float> gScriptFraction { 0 };

void ScriptReadingProgress(int32_t, float fraction)
{
    gScriptFraction.store(fraction, std::memory_order_relaxed);
}

// What a script's reading came to, written by its thread before `ended`.
struct ScriptReading {
    std::atomic<bool> stop { false };
    std::atomic<bool> ended { false };
    bool opened = false;
    std::string problem;
    EPSReading reading;
};

void ReadForScript(const std::string& path, MeshLayer* layer, int32_t height, ScriptReading& out)
{
    SetEPSStopFlag(&out.stop);
    QV_FileStream stream;
    if (stream.Open(path.c_str(), true) == 0) {
        out.opened = true;
        out.reading = ReadEPS(&stream, layer->Mesh(), height, ScriptReadingProgress);
        stream.Close();
    } else {
        out.problem = stream.Failure().IsEmpty() ? PlatRegularFileProblem(path.c_str()) : stream.Failure().CString();
    }
    if (out.stop.load(std::memory_order_relaxed))
        out.reading.stopped = true;
    SetEPSStopFlag(nullptr);
    out.ended.store(true, std::memory_order_release);
}

// On the interface thread while the script's reading runs: the pane's bar moves, repaints and
// timers go through, and a press on the pane, Escape or a quit stops the reading. Other input
// waits for the end, as it does for the script's own dialogs: the script is in the middle of its
// call, and the document is its until the call returns.
void WatchScriptReading(VornWnd* owner, ScriptReading& reading)
{
    PlatTakeMousePresses(nullptr, 0);
    PlatTakeEscapePresses();
    auto* pane = new GenericProgress(
        Localize("/Windows/Main/ScriptImportStop=Import Vector File (click here or press Escape to stop)"), owner);
    owner->AddLayer(pane);
    while (!reading.ended.load(std::memory_order_acquire)) {
        GenericProgressUpdate(false, gScriptFraction.load(std::memory_order_relaxed));
        if (TakePressInPane(pane->fWindow ? owner : nullptr, pane) || PlatTakeEscapePresses() || QV_QuitSignalled())
            reading.stop.store(true, std::memory_order_relaxed);
        PlatSleep(10);
    }
    if (pane->fWindow)
        GenericProgressUpdate(true, 1);
    else
        delete pane;
}

} // namespace

bool ImportDrawingForScript(VornWnd* owner, VornDoc* document, const char* path)
{
    if (!document || !path)
        return true;
    if (!OnInterfaceThread() || !owner || !owner->fHwnd) {
        document->ImportEPS(path, nullptr);
        return true;
    }
    MeshLayer* layer = document->NewDrawingLayer(path);
    if (!layer)
        return true;
    gScriptFraction.store(0, std::memory_order_relaxed);
    ScriptReading reading;
    const std::string file = path;
    const int32_t height = document->Height();
    {
        PlatThread thread;
        if (thread.Start("script drawing import", [&] { ReadForScript(file, layer, height, reading); }))
            WatchScriptReading(owner, reading);
        else
            ReadForScript(file, layer, height, reading);
    }
    if (!reading.opened) {
        delete layer;
        ReportUnreadableFile("drawing", file, reading.problem);
        return true;
    }
    if (reading.reading.stopped) {
        delete layer;
        return false;
    }
    TellEPSReading(reading.reading);
    document->AddDrawingLayer(layer);
    return true;
}

bool StartDrawingImport(VornWnd* owner, const char* path)
{
    if (!OnInterfaceThread() || !owner || !owner->fDocument || !path || gImport)
        return false;
    gImport = std::make_unique<DrawingImport>(owner, path);
    if (!gImport->Begin()) {
        std::unique_ptr<DrawingImport> ended = std::move(gImport);
        if (ended->Ended())
            ended->Finish();
    }
    return true;
}

bool DrawingImportRunning() { return gImport != nullptr; }

void AbandonDrawingImport(const VornWnd* owner)
{
    if (OnInterfaceThread() && gImport && gImport->Owner() == owner)
        gImport.reset();
}
