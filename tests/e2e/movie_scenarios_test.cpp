#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

// The program's peak resident memory in kilobytes (VmHWM), -1 when it cannot be read.
long PeakKilobytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// A 50 KB AVI of five raw pictures of 64 x 48 pixels whose headers claim 16000 x 16000, opened
// from the command line: the window says at once why it is not opened, and the program never
// takes the gigabyte a picture of the claimed size would fill.
TEST_F(MovieScenarios, AMovieClaimingPicturesItsBytesCannotHoldIsSaidAndCostsNothing)
{
    if (const std::string tool = MissingTool({ "ffmpeg" }); !tool.empty())
        GTEST_SKIP() << tool << " is not installed";
    const std::string movie = fRoot.File("work/claiming.avi");
    ASSERT_EQ(RunProgram({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                  "testsrc=size=64x48:rate=5", "-frames:v", "5", "-c:v", "rawvideo", "-pix_fmt", "bgr24", movie },
                  "", nullptr, 60000),
        0);
    std::vector<char> bytes;
    {
        std::ifstream in(movie, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string text(bytes.begin(), bytes.end());
    const size_t main = text.find("avih");
    const size_t format = text.find("strf");
    ASSERT_NE(main, std::string::npos);
    ASSERT_NE(format, std::string::npos);
    // dwWidth and dwHeight of the main header, biWidth and biHeight of the picture format.
    for (const size_t at : { main + 40, main + 44, format + 12, format + 16 }) {
        const uint32_t side = 16000;
        for (int i = 0; i < 4; ++i)
            bytes[at + size_t(i)] = char(side >> (8 * i));
    }
    std::ofstream(movie, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    fExtraEnv.push_back("CELVANE_ALERT_ECHO=" + fRoot.File("alerts.txt"));

    Start({ movie });
    EXPECT_TRUE(WaitUntil([&] { return !fRoot.Get("alerts.txt").empty(); })) << Output();
    EXPECT_EQ(fRoot.Get("alerts.txt"),
        "Could not open file. | This movie file couldn't be opened. | its data holds no picture of the size its "
        "header gives (the file is damaged or was cut short)\n");
    const long peak = PeakKilobytes(fPid);
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 800L * 1024) << "the program took " << peak << " KB";
    KeysTo(kAppName, "Return");
    ASSERT_TRUE(WaitForNoTitle(kAppName)) << Output();
    EXPECT_EQ(Quit("Untitled.celv - Celvane"), 0) << Output();
}

} // namespace
