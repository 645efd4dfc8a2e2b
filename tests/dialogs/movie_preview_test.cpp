// The movie preview without a window: ffprobe judges the movie, an xdg-open stand-in records
// what was opened, and the user's compression keys are as before afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "../core/scratch_folder.h"
#include "audiolayer.h"
#include "export_test_support.h"
#include "generic_progress.h"
#include "image_format_registry.h"
#include "media_presence.h"
#include "movie_preview.h"
#include "plat_event.h"
#include "plat_simulate.h"
#include "plat_video.h"
#include "plat_window.h"
#include "qv_message.h"
#include "qv_qt_movie_writer.h"
#include "qv_wnd.h"
#include "qv_wnd_kind.h"
#include "scoped_env.h"
#include "timeline_marks.h"
#include "vorndoc.h"

namespace {

// Every test previews the same small document, 96 by 64 with frames 1 to 6 and a sound layer. The
// program that would open the movie is replaced by a script which notes what it was given.
class MoviePreviewTest : public ::testing::Test {
protected:
    // A skip or failed assertion here keeps the test body from running, but googletest still calls
    // TearDown, so TearDown has to cope with a setup that stopped halfway.
    void SetUp() override
    {
        if (!HasProgram("ffprobe") || !HasProgram("ffmpeg"))
            GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
        ImageFormatRegistry::Init();
        // This flag is global and one test switches it off, so each test turns it on for itself.
        gQuickTimePresent = true;
        // The global points into this fixture, so it must be cleared before fSettings is
        // destroyed; TearDown does that.
        gMediaSettings = &fSettings;
        std::filesystem::create_directories(fFolder.File("bin"));
        // The script appends one line per call, so a movie opened twice would show up as two
        // lines.
        fFolder.Put("bin/xdg-open", "#!/bin/sh\necho \"$1\" >> '" + fFolder.File("opened.txt") + "'\n");
        std::filesystem::permissions(fFolder.File("bin/xdg-open"), std::filesystem::perms::owner_all);
        fPath = std::make_unique<ScopedEnv>("PATH", (fFolder.File("bin") + ":" + std::getenv("PATH")).c_str());
        ClearPlayRange();

        const std::string tone = fFolder.File("tone.wav");
        ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "quiet", "-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-ac",
                                 "2", "-ar", "44100", tone },
                      "", nullptr, 60000),
            0);
        ShapeDocument(fDoc, 96, 64, 24, 1, 6);
        auto* audio = new AudioLayer;
        ASSERT_EQ(audio->SetAudioFile(tone.c_str()), 0);
        fDoc.AddLayer(audio);
    }
    void TearDown() override
    {
        gMediaSettings = nullptr;
        // Deletes the settings object a test may have left in the global. When there is none the
        // pointer is null and the delete does nothing.
        delete gQtSettings;
        gQtSettings = nullptr;
        ClearPlayRange();
    }

    // Members are destroyed in reverse order, so fPath goes first and the scratch folder, which
    // holds the script and the tone, goes last.
    ScratchFolder fFolder;
    QV_Message fSettings;
    VornDoc fDoc;
    std::unique_ptr<ScopedEnv> fPath;
};

// With no play range set, the document's own frames 1 to 6 are rendered, which makes 6 frames.
// Each side is halved, 96 by 64 becoming 48 by 32.
TEST_F(MoviePreviewTest, AHalfSizeMovieWithSoundFromFrameOneIsOpened)
{
    ASSERT_EQ(PreviewMovie(&fDoc, nullptr), PreviewResult::Opened);
    const std::string movie = PreviewMoviePath().CString();
    EXPECT_EQ(fFolder.Get("opened.txt"), movie + "\n");
    EXPECT_EQ(std::filesystem::path(movie).filename(), ".celv_preview.mov");
    EXPECT_EQ(Probe(movie, "v:0", "width"), "48");
    EXPECT_EQ(Probe(movie, "v:0", "height"), "32");
    EXPECT_EQ(Probe(movie, "v:0", "nb_read_frames"), "6");
    // The fast codec the preview asks for, whatever the user chose.
    EXPECT_EQ(Probe(movie, "v:0", "codec_name"), "mjpeg");
    EXPECT_EQ(Probe(movie, "a:0", "sample_rate"), "44100");
    // The document keeps its size; only its private copy was halved.
    EXPECT_EQ(fDoc.Width(), 96);
}

// Both ends of the range count, so 0 to 3 gives 4 frames. The document still has its sound layer;
// it is the start at frame 0 that leaves the movie without an audio stream.
TEST_F(MoviePreviewTest, ARangeFromFrameZeroHasNoSound)
{
    PlayRangeStart = 0;
    PlayRangeEnd = 3;
    ASSERT_EQ(PreviewMovie(&fDoc, nullptr), PreviewResult::Opened);
    const std::string movie = PreviewMoviePath().CString();
    EXPECT_EQ(Probe(movie, "v:0", "nb_read_frames"), "4");
    EXPECT_EQ(Probe(movie, "a:0", "sample_rate"), "");
}

TEST_F(MoviePreviewTest, TheCompressionSettingsComeBack)
{
    // Missing keys come back with their defaults, the codec as 'SVQ3'.
    ASSERT_EQ(PreviewMovie(&fDoc, nullptr), PreviewResult::Opened);
    int32_t value = 0;
    ASSERT_TRUE(fSettings.FindInt("qtCodec", value));
    // The settings hold the four-character code as a signed number, so it is cast back to unsigned
    // before the comparison.
    EXPECT_EQ(uint32_t(value), FourCharCode("SVQ3"));
    ASSERT_TRUE(fSettings.FindInt("qtDepth", value));
    EXPECT_EQ(value, 24);
    ASSERT_TRUE(fSettings.FindInt("qtQuality", value));
    EXPECT_EQ(value, 2);
    EXPECT_EQ(gQtSettings, nullptr);

    // A choice made before is what exports use afterwards.
    fSettings.AddInt("qtCodec", int32_t(FourCharCode("png ")));
    fSettings.AddInt("qtQuality", 4);
    // Made with new because the global owns it from here on: TearDown deletes whatever gQtSettings
    // points to.
    auto* chosen = new QtCompression;
    // Differs from the codec stored under the key above, so a preview that mixed up the object and
    // the key would be noticed.
    chosen->fCodec = FourCharCode("rle ");
    gQtSettings = chosen;
    ASSERT_EQ(PreviewMovie(&fDoc, nullptr), PreviewResult::Opened);
    // Compares pointers: the very same object must be back in place, not an equal copy.
    EXPECT_EQ(gQtSettings, chosen);
    EXPECT_EQ(gQtSettings->fCodec, FourCharCode("rle "));
    ASSERT_TRUE(fSettings.FindInt("qtCodec", value));
    EXPECT_EQ(uint32_t(value), FourCharCode("png "));
    ASSERT_TRUE(fSettings.FindInt("qtQuality", value));
    EXPECT_EQ(value, 4);
}

TEST_F(MoviePreviewTest, NothingWithoutTheMovieLibraries)
{
    gQuickTimePresent = false;
    EXPECT_EQ(PreviewMovie(&fDoc, nullptr), PreviewResult::NotRun);
    // A null document is acceptable here, since the call is expected to end with NotRun while the
    // flag is off.
    EXPECT_EQ(PreviewMovie(nullptr, nullptr), PreviewResult::NotRun);
    gQuickTimePresent = true;
    EXPECT_EQ(fFolder.Get("opened.txt"), "");
}

// The preview over a real window (SDL's dummy driver): a timer that runs while the movie renders
// presses a button where the test says.
class PreviewCancelTest : public MoviePreviewTest {
protected:
    void SetUp() override
    {
        MoviePreviewTest::SetUp();
        // A skip or failure in the base SetUp returns only from that function, so it has to be
        // checked here before a window is made.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The last argument 0 keeps a video driver already named in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        ASSERT_TRUE(PlatVideoStart()) << PlatVideoError();
        fWindow = new QV_Wnd(kNormalWindow, "work", true, nullptr, 100, 100, 599, 399);
        fWindow->Show();
        // A longer range, so that the timer meets the pane.
        PlayRangeStart = 0;
        PlayRangeEnd = 120;
    }
    void TearDown() override
    {
        // The window is null when SetUp stopped early. It has to be destroyed while the video
        // system is still running.
        if (fWindow)
            PlatWindowDestroy(fWindow->fHwnd);
        PlatVideoStop();
        MoviePreviewTest::TearDown();
    }

    // Receives the timer's ticks and presses once, on the first tick that finds the progress pane.
    // Earlier ticks do nothing. The window must be set before the timer starts, because the press
    // uses its handle.
    struct Presser : public QV_Handler {
        void HandleMessage(QV_Message*) override
        {
            if (pressed || !gGenericProgress)
                return;
            // Set before the press is simulated, so that a tick arriving while the press is being
            // handled does not press again.
            pressed = true;
            const QV_Rect pane = gGenericProgress->Frame();
            // Either the middle of the pane or a point 10 pixels left of and above its top left
            // corner.
            const int32_t x = inside ? (pane.left + pane.right) / 2 : pane.left - 10;
            const int32_t y = inside ? (pane.top + pane.bottom) / 2 : pane.top - 10;
            PlatSimulateMouseButton(window->fHwnd, x, y, button, true, 0);
        }
        QV_Wnd* window = nullptr;
        int32_t button = kPlatLeftButton;
        bool inside = true;
        bool pressed = false;
    };

    QV_Wnd* fWindow = nullptr;
};

// A left or right press on the pane stops the preview: nothing is opened, no movie is left and
// the pane is gone. A press beside the pane is no cancel.
TEST_F(PreviewCancelTest, APressOnThePaneCancelsOneBesideItDoesNot)
{
    struct Case {
        int32_t button;
        bool inside;
        PreviewResult result;
    };
    const Case cases[] = {
        { kPlatLeftButton, true, PreviewResult::Cancelled },
        { kPlatRightButton, true, PreviewResult::Cancelled },
        { kPlatLeftButton, false, PreviewResult::Opened },
    };
    // Counted before any preview, so that an equal count afterwards shows the pane has been taken
    // out of the window.
    const int32_t layers = fWindow->fLayerCount;
    for (const Case& c : cases) {
        // The script appends to this file, so it is removed before each case and only this case's
        // preview can fill it.
        std::filesystem::remove(fFolder.File("opened.txt"));
        Presser presser;
        presser.window = fWindow;
        presser.button = c.button;
        presser.inside = c.inside;
        const uint32_t timer = fWindow->AddTimer(0.01f, &presser, 1);
        const PreviewResult result = PreviewMovie(&fDoc, fWindow);
        // The timer points to a local presser that ends with this pass of the loop, so it must be
        // removed first.
        fWindow->RemoveTimer(timer);
        // Without this check the third case would also pass if no press had happened at all.
        EXPECT_TRUE(presser.pressed) << c.button << " " << c.inside;
        EXPECT_EQ(result, c.result) << c.button << " " << c.inside;
        EXPECT_EQ(gGenericProgress, nullptr);
        EXPECT_EQ(fWindow->fLayerCount, layers);
        const bool opened = c.result == PreviewResult::Opened;
        EXPECT_EQ(fFolder.Get("opened.txt").empty(), !opened);
        EXPECT_EQ(std::filesystem::exists(PreviewMoviePath().CString()), opened);
    }
}

} // namespace
