#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "celvane_session.h"

// A long movie met in the window, in a document opened or through File > Import > Movie...: the
// window takes input while the movie's pictures are counted, the canvas shows the movie, and the
// count comes to what ffprobe counts.

namespace {

class MovieScenarios : public CelvaneSession {
protected:
    // A transport stream with sound of 40 s, named as the program takes such streams, and the
    // pictures ffprobe counts in it.
    std::string MakeMovie(int& pictures)
    {
        const std::string movie = fRoot.File("work/clip.mpg");
        EXPECT_EQ(RunProgram({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                 "testsrc=size=640x480:rate=25", "-f", "lavfi", "-i",
                                 "sine=frequency=440:sample_rate=48000", "-t", "40", "-c:v", "mpeg2video", "-g",
                                 "12", "-bf", "2", "-c:a", "mp2", "-f", "mpegts", movie },
                      "", nullptr, 120000),
            0);
        RunProgram({ "ffprobe", "-v", "quiet", "-count_frames", "-select_streams", "v:0", "-show_entries",
                       "stream=nb_read_frames", "-of", "default=nw=1:nk=1", movie },
            fRoot.File("probe.txt"), nullptr, 60000);
        pictures = std::atoi(fRoot.Get("probe.txt").c_str());
        EXPECT_GT(pictures, 900);
        return movie;
    }
};

// Whether the pixel "r,g,b" is a strong colour (the test source's bars), not the greys of an
// empty canvas and its frame.
bool Coloured(const std::string& rgb)
{
    int r = 0, g = 0, b = 0;
    if (std::sscanf(rgb.c_str(), "%d,%d,%d", &r, &g, &b) != 3)
        return false;
    return std::max({ r, g, b }) - std::min({ r, g, b }) > 60;
}

TEST_F(MovieScenarios, ADocumentHoldingAMovieAnswersShowsItAndCountsItsPictures)
{
    if (const std::string tool = MissingTool({ "ffmpeg", "ffprobe" }); !tool.empty())
        GTEST_SKIP() << tool << " is not installed";
    int pictures = 0;
    const std::string movie = MakeMovie(pictures);
    ASSERT_FALSE(HasFailure());
    const std::string doc = fRoot.File("work/clip.vorn");
    std::ofstream(doc)
        << "application/x-vnd.qv_vorndoc\nversion 19\ndimensions 640 480\nframe_range 1 24\nfps 25\n"
        << "layer_type 2\n{\nname \"clip\"\nimage \"" << movie << "\"\n}\n";
    const std::string counts = fRoot.File("counts.log");
    fExtraEnv.push_back("CELVANE_MOVIE_ECHO=" + counts);

    Start({ doc });
    const std::string title = "clip.vorn - Celvane";
    ASSERT_TRUE(WaitForTitle(title)) << Output();
    // The window takes the pointer's moves as they come, whatever the count is doing.
    for (int step = 0; step < 5; step++)
        EXPECT_TRUE(InputAndWait(
            { "xdotool", "mousemove", "--sync", std::to_string(400 + step * 7), "400" }, "move"));
    // The canvas shows the movie's picture where the test source has its bars.
    const std::string shot
        = ShotWhen("picture", [&](const std::string& s) { return Coloured(PixelText(s, 700, 300)); });
    EXPECT_TRUE(Coloured(PixelText(shot, 700, 300))) << PixelText(shot, 700, 300);
    // The count ends with every picture ffmpeg decodes, none more.
    EXPECT_TRUE(WaitUntil([&] { return !fRoot.Get("counts.log").empty(); })) << Output();
    EXPECT_EQ(fRoot.Get("counts.log"), "counted " + std::to_string(pictures) + "\n");
}

// Imported into the document shown, the movie comes in as it does in a document opened: its
// sound is read with the count of its pictures aside, so that the window takes a click on its
// menu right after the chooser's Return, the canvas shows the movie's picture and the count
// comes to what ffprobe counts.
TEST_F(MovieScenarios, AMovieImportedThroughTheMenuLeavesTheWindowAnsweringWhileItComesIn)
{
    if (const std::string tool = MissingTool({ "ffmpeg", "ffprobe" }); !tool.empty())
        GTEST_SKIP() << tool << " is not installed";
    int pictures = 0;
    const std::string movie = MakeMovie(pictures);
    ASSERT_FALSE(HasFailure());
    const std::string counts = fRoot.File("counts.log");
    fExtraEnv.push_back("CELVANE_MOVIE_ECHO=" + counts);
    // Without the shipped library the import commands head the Import submenu.
    fExtraEnv.push_back("CELVANE_APP_FOLDER=" + LinkedAppFolder("Library").string());
    Start();
    const std::string title = "Untitled.celv - Celvane";
    ASSERT_TRUE(WaitForTitle(title)) << Output();
    ScreenBox window;
    ASSERT_TRUE(WindowBox(title, window));
    const std::string empty = Screenshot("empty");
    ASSERT_FALSE(Coloured(PixelText(empty, 700, 300))) << PixelText(empty, 700, 300);

    // File > Import (the eleventh item) > Movie... (the submenu's third).
    ChooseInSubmenu(window, 10, 2);
    ChoosePath("Select Movie", movie);
    ASSERT_TRUE(WaitForNoTitle("Select Movie"));
    ExpectTakesAClick(title);
    const std::string shot
        = ShotWhen("picture", [&](const std::string& s) { return Coloured(PixelText(s, 700, 300)); });
    EXPECT_TRUE(Coloured(PixelText(shot, 700, 300))) << PixelText(shot, 700, 300);
    EXPECT_TRUE(WaitUntil([&] { return !fRoot.Get("counts.log").empty(); })) << Output();
    EXPECT_EQ(fRoot.Get("counts.log"), "counted " + std::to_string(pictures) + "\n");
}

} // namespace
