#include <gtest/gtest.h>

#include <cstdlib>

#include "../core/scratch_folder.h"
#include "app_prefs.h"
#include "qv_message.h"
#include "video_upload.h"

namespace {

struct MovieGuard {
    MovieGuard()
        : movie(gPrefs.previousExportedMovie)
    {
    }
    ~MovieGuard() { gPrefs.previousExportedMovie = movie; }
    QV_String movie;
};

} // namespace

// The dialog shows the frame a quarter of the way in (of eight frames whose red grows by 30 a
// frame, the third), shrunk to fit a dialog on the screen; a file that is no movie gets no picture.
TEST(VideoUploadDlog, ShowsTheFrameAQuarterInScaledToFit)
{
    if (std::system("ffmpeg -version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg is not installed";
    MovieGuard guard;
    ScratchFolder folder;
    const std::string movie = folder.File("My Film.avi");
    const std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i "
                             "\"color=c=black:s=960x540:r=8:d=1,format=rgb24,geq=r='N*30':g='0':b='0'\" "
                             "-c:v rawvideo -pix_fmt bgr24 '"
        + movie + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    gPrefs.previousExportedMovie = movie.c_str();
    {
        VideoUploadDlog dialog(nullptr, nullptr);
        ASSERT_NE(dialog.fFrameBuffer.pixels, nullptr);
        EXPECT_EQ(dialog.fFrameBuffer.width, 480);
        EXPECT_EQ(dialog.fFrameBuffer.height, 270);
        const uint8_t* middle = dialog.fFrameBuffer.pixels + 135 * dialog.fFrameBuffer.rowBytes + 240 * 4;
        // Blue, green, red, alpha.
        EXPECT_NEAR(middle[2], 60, 2);
        EXPECT_NEAR(middle[0] + middle[1], 0, 2);
        EXPECT_EQ(middle[3], 255);
    }
    folder.Put("Not a movie.avi", "no frames here");
    gPrefs.previousExportedMovie = folder.File("Not a movie.avi").c_str();
    VideoUploadDlog dialog(nullptr, nullptr);
    EXPECT_EQ(dialog.fFrameBuffer.pixels, nullptr);
}

// Change Movie forgets the movie and tells the caller to ask for another.
TEST(VideoUploadDlog, ChangeMovieForgetsTheMovie)
{
    MovieGuard guard;
    gPrefs.previousExportedMovie = "/movies/My Film.avi";
    bool change = false;
    VideoUploadDlog dialog(nullptr, &change);
    QV_Message message(kChangeUploadMovie);
    dialog.HandleMessage(&message);
    EXPECT_TRUE(change);
    EXPECT_TRUE(gPrefs.previousExportedMovie.IsEmpty());
}
