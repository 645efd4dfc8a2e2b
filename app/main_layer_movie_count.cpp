// The main layer's watch over movies whose pictures are counted on threads of their own: the
// window keeps answering while a long movie is gone through, the status bar says how far the
// count has come and stops it when clicked, and the count's end brings the movie's length and
// sound in.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "canvas_view.h"
#include "command_ids.h"
#include "imagelayer.h"
#include "main_layer.h"
#include "panel_updates_held.h"
#include "plat_pump.h"
#include "plat_window.h"
#include "qv_app.h"
#include "qv_arraylist.h"
#include "qv_dc.h"
#include "qv_interface_thread.h"
#include "qv_message.h"
#include "qv_wnd.h"
#include "script.h"
#include "status_bar.h"
#include "vorn_wnd.h"
#include "vorndoc.h"

namespace {

// The main window a count wakes: written on the interface thread, read on the counting ones.
std::atomic<uint32_t> gCountWindow { 0 };

// With CELVANE_MOVIE_ECHO naming a file, every count taken appends a line to it: the movie's
// frames as counted. The movie import benchmark and scenarios read it.
void EchoCountTaken(int32_t frames)
{
    static std::FILE* const file = [] {
        const char* path = std::getenv("CELVANE_MOVIE_ECHO");
        return path && *path ? std::fopen(path, "a") : nullptr;
    }();
    if (!file)
        return;
    std::fprintf(file, "counted %d\n", int(frames));
    std::fflush(file);
}

void WatchFrom(void* layer)
{
    static_cast<MainLayer*>(layer)->WatchMovieCounts();
}

void WakeCountWindow(void*)
{
    if (const uint32_t window = gCountWindow.load(std::memory_order_relaxed))
        PlatPostWakeUp(window);
}

} // namespace

bool MainLayer::HandleMovieCount(QV_Message* message)
{
    // From the layer's construction on, movies the document shown opens are counted aside.
    fMovieCountWatch = MovieCountWatch { WakeCountWindow, WatchFrom, this };
    if (fDoc)
        fDoc->SetMovieCountWatch(&fMovieCountWatch);
    if (fMainWindow && fMainWindow->fHwnd)
        gCountWindow.store(PlatWindowId(fMainWindow->fHwnd), std::memory_order_relaxed);
    if (!message)
        return false;
    if (message->fWhat == MSG_MOVIE_COUNT_TICK) {
        MovieCountTick();
        return true;
    }
    if (message->fWhat == CMD_STOP_MOVIE_COUNT) {
        QV_ArrayList movies;
        if (fDoc)
            fDoc->CollectMovieLayers(movies, nullptr);
        for (int32_t i = 0; i < movies.fCount; i++)
            static_cast<ImageLayer*>(movies.fItems[i])->StopMovieCount();
        MovieCountTick();
        if (fStatusBar)
            fStatusBar->SetLeftText(
                Localize("/Windows/MainLayer/MovieCountStopped=Counting stopped: the movie's "
                         "length is the one its file gives, and its sound was not read"));
        return true;
    }
    // Anything may have opened a movie (an import, a document opened).
    WatchMovieCounts();
    return false;
}

void MainLayer::WatchMovieCounts()
{
    if (!OnInterfaceThread())
        return;
    if (fMovieCountTimer || !fDoc || !fMainWindow || !fMainWindow->fHwnd)
        return;
    QV_ArrayList movies;
    fDoc->CollectMovieLayers(movies, nullptr);
    for (int32_t i = 0; i < movies.fCount; i++) {
        if (static_cast<ImageLayer*>(movies.fItems[i])->MovieCounting()) {
            fMovieCountTimer = fMainWindow->AddTimer(0.2f, this, MSG_MOVIE_COUNT_TICK);
            if (fStatusBar)
                fStatusBar->SetClickMessage(this, CMD_STOP_MOVIE_COUNT);
            return;
        }
    }
}

void MainLayer::MovieCountTick()
{
    // A movie taken changes the canvas, the timeline, the fields and the status at once: each
    // is drawn once and all reach the screen in one push, so that the window waits for the
    // screen once, not once a part, however busy the machine.
    const QV_HeldPresents held(fWindow);
    const CanvasDrawingHeld drawing;
    const PanelUpdatesHeld panels;
    QV_ArrayList movies;
    if (fDoc)
        fDoc->CollectMovieLayers(movies, nullptr);
    bool taken = false;
    ImageLayer* counting = nullptr;
    for (int32_t i = 0; i < movies.fCount; i++) {
        auto* layer = static_cast<ImageLayer*>(movies.fItems[i]);
        // The first picture, read aside, is drawn; the count goes on.
        if (layer->TakeOpenedMovie())
            taken = true;
        if (layer->TakeMovieCount()) {
            taken = true;
            EchoCountTaken(layer->fMovie.FrameCount());
        }
        if (layer->MovieCounting())
            counting = layer;
    }
    if (counting && fStatusBar) {
        std::string text = Localize(
            "/Windows/MainLayer/MovieCounting=Going through the movie %1: %2% (click here to stop)");
        const int32_t percent
            = int32_t(std::lround(std::clamp(counting->MovieCountProgress(), 0.0f, 1.0f) * 100));
        const std::pair<const char*, std::string> marks[]
            = { { "%1", counting->SourceImage().FileName().CString() }, { "%2", std::to_string(percent) } };
        for (const auto& [mark, value] : marks) {
            const size_t at = text.find(mark);
            if (at != std::string::npos)
                text.replace(at, 2, value);
        }
        fStatusBar->SetLeftText(text.c_str());
    }
    if (!counting) {
        if (fMovieCountTimer && fMainWindow)
            fMainWindow->RemoveTimer(fMovieCountTimer);
        fMovieCountTimer = 0;
        if (fStatusBar) {
            fStatusBar->SetClickMessage(nullptr, 0);
            fStatusBar->SetLeftText(fCurrentTool ? fCurrentTool->fDescription.CString() : "");
        }
    }
    if (taken) {
        // The movie's length and sound are known now: the timeline, the frame fields and the
        // mixer follow, and the picture shown is read again by its place.
        fDoc->SetCurFrame(fDoc->CurFrame());
        UpdateAudioTracks();
        PostMessage(MSG_REFRESH_PANELS);
        PostMessage(MSG_UPDATE_CONTROLS);
        RefreshViews();
    }
}
