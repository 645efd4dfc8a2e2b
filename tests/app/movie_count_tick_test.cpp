// The main window taking a movie its canvas had opened and counted aside: what the taking
// changes is drawn once, however many parts of the window follow it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "../lib_vorn/media_test_support.h"
#include "canvas_view.h"
#include "command_ids.h"
#include "imagelayer.h"
#include "main_layer.h"
#include "qv_interface_thread.h"
#include "qv_message.h"
#include "resource_images.h"
#include "scripted_app.h"
#include "shell_hooks.h"
#include "vorn_wnd.h"
#include "vorndoc.h"

namespace {

// A movie layer that counts the drawings of it.
class CountedDrawing : public ImageLayer {
public:
    void Draw(VornDoc* doc, XGraphics* graphics, QV_PixelBuffer* scratch, int32_t& drawMode,
        VornLayer* current, RenderSettings* settings, CanvasFrame* frame) override
    {
        drawn++;
        ImageLayer::Draw(doc, graphics, scratch, drawMode, current, settings, frame);
    }
    int32_t drawn = 0;
};

class MovieCountTick : public ::testing::Test {
protected:
    void SetUp() override
    {
        fWarning = gMissingImageWarning;
        gMissingImageWarning = [](const char*) {};
        ClaimInterfaceThread();
        fWindow = std::make_unique<VornWnd>("");
        fWindow->fMainLayer = new MainLayer(fWindow.get(), 0, 0, 999, 699);
        fWindow->AddLayer(fWindow->fMainLayer);
        gShellHooks.makeCanvasView = MakeCanvasView;
        fWindow->NewDocument();
        gShellHooks.makeCanvasView = nullptr;
        ASSERT_NE(fWindow->fDocument, nullptr);
    }
    void TearDown() override
    {
        fWindow.reset();
        gMissingImageWarning = fWarning;
    }
    // The count timer's tick, as the window's timer sends it.
    void Tick()
    {
        QV_Message tick(MSG_MOVIE_COUNT_TICK);
        fWindow->fMainLayer->HandleMessage(&tick);
    }

    ScriptedApp fScripts;
    std::unique_ptr<VornWnd> fWindow;
    void (*fWarning)(const char*) = nullptr;
};

TEST_F(MovieCountTick, ATakenMovieIsDrawnOnceATick)
{
    REQUIRE_FFMPEG();
    MediaFolder folder;
    const std::string movie = folder.Path("taken.mov");
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=64x48:rate=24:duration=4 -c:v png '" + movie + "'"));
    VornDoc* doc = fWindow->fDocument;
    auto* layer = new CountedDrawing;
    doc->AddLayer(layer);
    ASSERT_TRUE(layer->SetSourceImage(movie.c_str()));
    doc->SetSelLayer(layer);
    // The canvas's drawing starts the opening aside; nothing of it is there yet.
    Tick();
    fWindow->fMainLayer->RefreshViews();
    // The drawings one refresh of the canvas makes of it (its passes as the current layer).
    const int32_t once = layer->drawn;
    ASSERT_GT(once, 0);
    ASSERT_TRUE(layer->OpeningMovie());
    // Every tick that takes something (the first picture, then the count) draws the canvas once;
    // a busy machine may take long to open and count.
    int32_t taking = 0;
    for (int i = 0; i < 6000 && (layer->OpeningMovie() || layer->MovieCounting()); ++i) {
        const bool opening = layer->OpeningMovie();
        const bool counting = layer->MovieCounting();
        layer->drawn = 0;
        Tick();
        if (opening != layer->OpeningMovie() || counting != layer->MovieCounting()) {
            taking++;
            EXPECT_EQ(layer->drawn, once) << "taking " << taking;
        } else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GE(taking, 1);
    EXPECT_FALSE(layer->MovieCounting());
    EXPECT_EQ(layer->fMovie.FrameCount(), 96);
}

} // namespace
