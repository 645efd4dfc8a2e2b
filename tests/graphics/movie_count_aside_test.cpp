#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>

#include "media_presence.h"
#include "movie_test_support.h"
#include "owned_raster.h"
#include "plat_movie_in.h"
#include "qv_movie_reader.h"

// A movie opened for the window: its first picture reads at once while its pictures are counted
// on a thread of their own, the sound gathered in the same pass; the count taken equals the one
// made where the movie is opened, and the sound the one read on its own.

namespace {

struct AsideCase {
    const char* name;
    // ffmpeg's encoding arguments after the test sources; the output is the case's name.
    const char* encode;
};

void PrintTo(const AsideCase& c, std::ostream* os)
{
    *os << c.name;
}

std::atomic<int> gWakes { 0 };

void CountWake(void*)
{
    gWakes.fetch_add(1);
}

class MovieCountAside : public ::testing::TestWithParam<AsideCase> {
protected:
    std::string MakeMovie(const AsideCase& c, int frames)
    {
        const std::string movie = fFolder / c.name;
        if (!Ffmpeg(
                "-f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i sine=frequency=300:sample_rate=44100 "
                "-frames:v "
                + std::to_string(frames) + " -shortest " + c.encode + " '" + movie + "'"))
            return {};
        return movie;
    }

    ScratchFolder fFolder;
};

TEST_P(MovieCountAside, FirstPictureAtOnceThenTheSameCountAndSoundAsReadWhole)
{
    REQUIRE_MEDIA_TOOLS();
    gQuickTimePresent = true;
    const std::string movie = MakeMovie(GetParam(), 300);
    ASSERT_FALSE(movie.empty());

    QV_MovieReader whole;
    ASSERT_TRUE(whole.Open(movie.c_str()));
    PlatDecodedSound alone;
    ASSERT_TRUE(PlatDecodeSound(movie.c_str(), int64_t(1) << 30, alone));

    gWakes = 0;
    MovieCountRequest request;
    request.soundFrames = int64_t(1) << 30;
    request.woken = CountWake;
    QV_MovieReader aside;
    ASSERT_TRUE(aside.Open(movie.c_str(), &request));
    EXPECT_TRUE(aside.Counting());
    OwnedRaster raster(320, 240, 32);
    raster.Fill32(0);
    aside.GetFrame(raster.buffer, 0);
    EXPECT_NE(raster.Get32(160, 120), 0u) << "no first picture while counting";
    // The next pictures read on as playback asks for them.
    raster.Fill32(0);
    aside.GetFrame(raster.buffer, 1);
    EXPECT_NE(raster.Get32(160, 120), 0u);

    while (aside.Counting() && !aside.TakeCount(nullptr))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(gWakes.load(), 1);
    EXPECT_FALSE(aside.Counting());
    EXPECT_EQ(aside.FrameCount(), whole.FrameCount());
    // Every picture is in its place once counted: the last one reads.
    raster.Fill32(0);
    aside.GetFrame(raster.buffer, aside.FrameCount() - 1);
    EXPECT_NE(raster.Get32(160, 120), 0u);
}

// Opened for its size alone (a document made around the movie): no count runs, the length is the
// file's own estimate, near the count, and the first picture reads.
TEST_P(MovieCountAside, AnEstimatingOpenCountsNothingAndShowsTheFirstPicture)
{
    REQUIRE_MEDIA_TOOLS();
    gQuickTimePresent = true;
    const std::string movie = MakeMovie(GetParam(), 300);
    ASSERT_FALSE(movie.empty());
    MovieCountRequest request;
    request.estimateOnly = true;
    QV_MovieReader reader;
    ASSERT_TRUE(reader.Open(movie.c_str(), &request));
    EXPECT_FALSE(reader.Counting());
    EXPECT_EQ(reader.Width(), 320);
    EXPECT_EQ(reader.Height(), 240);
    EXPECT_FLOAT_EQ(reader.FrameRate(), 25.0f);
    EXPECT_NEAR(reader.FrameCount(), 300, 3);
    OwnedRaster raster(320, 240, 32);
    raster.Fill32(0);
    reader.GetFrame(raster.buffer, 0);
    EXPECT_NE(raster.Get32(160, 120), 0u);
}

TEST_P(MovieCountAside, TheSoundGatheredIsTheSoundReadAlone)
{
    REQUIRE_MEDIA_TOOLS();
    gQuickTimePresent = true;
    const std::string movie = MakeMovie(GetParam(), 100);
    ASSERT_FALSE(movie.empty());
    PlatDecodedSound alone;
    ASSERT_TRUE(PlatDecodeSound(movie.c_str(), int64_t(1) << 30, alone));

    PlatMovieIn in;
    ASSERT_TRUE(in.OpenCounting(movie.c_str(), int64_t(1) << 30, nullptr, nullptr));
    PlatDecodedSound gathered;
    ASSERT_TRUE(in.FinishCount(&gathered));
    ASSERT_EQ(gathered.frames, alone.frames);
    ASSERT_EQ(gathered.channels, alone.channels);
    EXPECT_EQ(gathered.sampleRate, alone.sampleRate);
    int64_t differing = 0;
    for (int64_t i = 0; i < alone.frames * alone.channels; ++i)
        differing += gathered.samples[size_t(i)] != alone.samples[size_t(i)] ? 1 : 0;
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Containers, MovieCountAside,
    ::testing::Values(AsideCase { "transport.mpg", "-c:v mpeg2video -g 12 -bf 2 -c:a mp2 -f mpegts" },
        AsideCase { "program.mpg", "-c:v mpeg2video -g 12 -bf 2 -c:a mp2 -f vob" },
        AsideCase { "clip.mp4", "-c:v libx264 -g 12 -bf 2 -c:a aac" },
        AsideCase { "clip.avi", "-c:v mpeg4 -g 12 -bf 2 -c:a mp3" }),
    [](const auto& info) {
        std::string name = info.param.name;
        return name.substr(0, name.find('.')) + "_" + name.substr(name.find('.') + 1);
    });

// Stopped half way, the movie keeps the length its file gives and reads on as before.
TEST(MovieCountStopped, KeepsTheEstimateAndStillReads)
{
    REQUIRE_MEDIA_TOOLS();
    gQuickTimePresent = true;
    ScratchFolder folder;
    const std::string movie = folder / "long.ts";
    ASSERT_TRUE(
        Ffmpeg("-f lavfi -i testsrc=size=320x240:rate=25 -frames:v 750 -c:v mpeg2video -g 12 -f mpegts '"
            + movie + "'"));
    PlatMovieIn in;
    ASSERT_TRUE(in.OpenCounting(movie.c_str(), 0, nullptr, nullptr));
    in.StopCounting();
    EXPECT_FALSE(in.Counting());
    EXPECT_NEAR(double(in.FrameCount()), 750.0, 2.0);
    EXPECT_TRUE(in.ReadFrame(0));
    EXPECT_TRUE(in.ReadFrame(1));
    EXPECT_TRUE(in.ReadFrame(400));
    EXPECT_FALSE(in.TakeCount(nullptr));
}

} // namespace
