#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "media_presence.h"
#include "movie_test_support.h"
#include "owned_raster.h"
#include "qv_movie_reader.h"

// Movies as they come from elsewhere, at ordinary sizes: program and transport streams, groups of
// pictures of 1, 12 and 30 with and without B-frames, streams cut late and MP4 edit lists. Frame n
// must be the n-th picture ffmpeg shows, every one of them; the moving test picture has its frame
// number drawn in, so that a neighbour never passes for it.

namespace {

struct StreamCase {
    const char* name;
    int width;
    int height;
    // ffmpeg's encoding arguments after the test source; the output is the case's name.
    const char* encode;
    // When set, the movie the test reads is cut from the encoded one with these arguments.
    const char* cut;
    int rate = 25;
};

void PrintTo(const StreamCase& c, std::ostream* os)
{
    *os << c.name;
}

// Peak signal to noise ratio of B, G, R between the raster and a picture of B, G, R, A bytes.
double Psnr(const QV_PixelBuffer& raster, const uint8_t* picture)
{
    double sum = 0;
    for (int32_t y = 0; y < raster.height; ++y) {
        const uint8_t* a = raster.pixels + int64_t(y) * raster.rowBytes;
        const uint8_t* b = picture + int64_t(y) * raster.width * 4;
        for (int32_t x = 0; x < raster.width * 4; ++x) {
            if ((x & 3) == 3)
                continue;
            const double d = double(a[x]) - double(b[x]);
            sum += d * d;
        }
    }
    const double mse = sum / (double(raster.width) * raster.height * 3);
    return mse <= 1e-9 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

class MovieStreamFrames : public ::testing::TestWithParam<StreamCase> {
protected:
    ScratchFolder fFolder;
};

TEST_P(MovieStreamFrames, EveryFrameIsThePictureFfmpegShowsAtItsIndex)
{
    REQUIRE_MEDIA_TOOLS();
    gQuickTimePresent = true;
    const StreamCase& c = GetParam();
    const std::string source = "-f lavfi -i testsrc=size=" + std::to_string(c.width) + "x"
        + std::to_string(c.height) + ":rate=" + std::to_string(c.rate) + " -frames:v 36 ";
    std::string movie = fFolder / c.name;
    if (c.cut) {
        const std::string whole = fFolder / ("whole_" + std::string(c.name));
        ASSERT_TRUE(Ffmpeg(source + c.encode + " '" + whole + "'"));
        ASSERT_TRUE(Ffmpeg(std::string(c.cut) + " -i '" + whole + "' -c copy '" + movie + "'"));
    } else
        ASSERT_TRUE(Ffmpeg(source + c.encode + " '" + movie + "'"));
    const std::string raw = fFolder / "ref.bgra";
    ASSERT_TRUE(Ffmpeg("-i '" + movie
        + "' -fps_mode passthrough -sws_flags bicubic+accurate_rnd+full_chroma_int "
          "-f rawvideo -pix_fmt bgra '"
        + raw + "'"));
    const std::vector<uint8_t> ref = ReadBytes(raw);
    const size_t pictureBytes = size_t(c.width) * c.height * 4;
    const int32_t count = int32_t(ref.size() / pictureBytes);
    ASSERT_GT(count, 10);

    QV_MovieReader reader;
    ASSERT_TRUE(reader.Open(movie.c_str()));
    ASSERT_EQ(reader.Width(), c.width);
    ASSERT_EQ(reader.Height(), c.height);
    EXPECT_EQ(reader.FrameCount(), count);

    // Forward as playback reads, then jumps back and forth as an editor scrubs.
    std::vector<int32_t> order;
    for (int32_t n = 0; n < count; ++n)
        order.push_back(n);
    for (int32_t n : { count - 1, 0, count / 2, 1, count - 2, 5 })
        order.push_back(n);
    OwnedRaster raster(c.width, c.height, 32);
    int32_t wrong = 0;
    int32_t black = 0;
    std::string which;
    for (int32_t n : order) {
        raster.Fill32(0);
        reader.GetFrame(raster.buffer, n);
        const double own = Psnr(raster.buffer, ref.data() + size_t(n) * pictureBytes);
        const double neighbour = Psnr(raster.buffer, ref.data() + size_t(n == 0 ? 1 : n - 1) * pictureBytes);
        if (own < 40 || neighbour >= own) {
            ++wrong;
            black += raster.Get32(c.width / 2, c.height / 2) == 0 ? 1 : 0;
            which += " " + std::to_string(n);
        }
    }
    EXPECT_EQ(wrong, 0) << c.name << ": " << black << " of them black; frames" << which;
}

INSTANTIATE_TEST_SUITE_P(Streams, MovieStreamFrames,
    ::testing::Values(
        StreamCase { "ps_gop12_b.mpg", 352, 288, "-c:v mpeg2video -g 12 -bf 2 -q:v 3 -f vob", nullptr },
        StreamCase { "ps_gop12_30fps.mpg", 352, 288, "-c:v mpeg2video -g 12 -bf 2 -f vob", nullptr, 30 },
        StreamCase { "ps_gop30.mpg", 352, 288, "-c:v mpeg2video -g 30 -bf 0 -q:v 3 -f vob", nullptr },
        StreamCase { "ps_intra.mpg", 352, 288, "-c:v mpeg2video -g 1 -q:v 3 -f vob", nullptr },
        StreamCase { "ps_gop12_sd.mpg", 720, 576, "-c:v mpeg2video -g 12 -bf 2 -q:v 3 -f vob", nullptr },
        StreamCase { "ts_gop12_b.mpg", 720, 576, "-c:v mpeg2video -g 12 -bf 2 -q:v 3 -f mpegts", nullptr },
        StreamCase { "ts_gop30_b.mpg", 352, 288, "-c:v mpeg2video -g 30 -bf 2 -q:v 3 -f mpegts", nullptr },
        StreamCase { "ts_h264.mpg", 352, 288, "-c:v libx264 -g 12 -bf 3 -crf 18 -f mpegts", nullptr },
        StreamCase { "ps_late.mpg", 352, 288, "-c:v mpeg2video -g 12 -bf 2 -q:v 3 -f vob", "-ss 0.52" },
        StreamCase { "ts_late.mpg", 352, 288, "-c:v mpeg2video -g 12 -bf 2 -q:v 3 -f mpegts", "-ss 0.52" },
        StreamCase { "edit_h264.mp4", 352, 288, "-c:v libx264 -g 12 -bf 3 -crf 18", "-ss 0.52" },
        StreamCase { "edit_mpeg4.mp4", 720, 576, "-c:v mpeg4 -g 30 -bf 2 -q:v 3", "-ss 0.52" }),
    [](const auto& info) {
        std::string name = info.param.name;
        return name.substr(0, name.find('.')) + "_" + name.substr(name.find('.') + 1);
    });

} // namespace
