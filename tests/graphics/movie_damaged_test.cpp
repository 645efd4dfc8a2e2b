#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "media_presence.h"
#include "movie_test_support.h"
#include "owned_raster.h"
#include "qv_movie_reader.h"

// Movies cut short, as a copy broken off or a download stopped leaves them. A movie whose pictures
// can still be found counts the pictures ffmpeg decodes from it, none more, and every one of them
// reads; one whose index is gone is refused with that reason.

namespace {

struct CutCase {
    const char* name;
    // ffmpeg's encoding arguments after the test source; the output is the case's name.
    const char* encode;
    // Where the file is cut, in hundredths of its length.
    int keptPercent;
};

void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.name << " cut at " << c.keptPercent << "%";
}

// The pictures ffmpeg decodes from the movie, -1 when it reads none; the decoder's complaints
// about the cut are not part of the answer.
int32_t DecodedByFfmpeg(const std::string& path)
{
    const CommandResult r = RunCommand("ffprobe -v quiet -select_streams v:0 -count_frames -show_entries "
                                       "stream=nb_read_frames -of default=nw=1:nk=1 '"
        + path + "'");
    return r.status == 0 && !r.output.empty() ? std::atoi(r.output.c_str()) : -1;
}

class MovieCut : public ::testing::TestWithParam<CutCase> {
protected:
    // The case's movie encoded and cut; empty (with a failure) when it cannot be made.
    std::string MakeCutMovie(const CutCase& c)
    {
        const std::string whole = fFolder / ("whole_" + std::string(c.name));
        if (!Ffmpeg("-f lavfi -i testsrc=size=176x144:rate=25 -frames:v 90 " + std::string(c.encode) + " '"
                + whole + "'"))
            return {};
        std::vector<uint8_t> bytes = ReadBytes(whole);
        bytes.resize(bytes.size() * size_t(c.keptPercent) / 100);
        const std::string cut = fFolder / c.name;
        WriteBytes(cut, bytes);
        return cut;
    }

    ScratchFolder fFolder;
};

TEST_P(MovieCut, CountsOnlyThePicturesThatDecodeAndReadsEachOfThem)
{
    REQUIRE_MEDIA_TOOLS();
    gQuickTimePresent = true;
    const std::string movie = MakeCutMovie(GetParam());
    ASSERT_FALSE(movie.empty());
    const int32_t count = DecodedByFfmpeg(movie);
    ASSERT_GT(count, 1) << "ffprobe reads nothing of " << movie;

    QV_MovieReader reader;
    ASSERT_TRUE(reader.Open(movie.c_str()));
    EXPECT_EQ(reader.FrameCount(), count);
    // The last frames above all: a picture counted but cut away reads as transparent black.
    OwnedRaster raster(176, 144, 32);
    std::string unread;
    for (int32_t n : { count - 1, 0, count - 2, count / 2, count - 1 }) {
        raster.Fill32(0);
        reader.GetFrame(raster.buffer, n);
        if (raster.Get32(88, 72) == 0)
            unread += " " + std::to_string(n);
    }
    EXPECT_TRUE(unread.empty()) << "frames not read:" << unread;
}

INSTANTIATE_TEST_SUITE_P(Containers, MovieCut,
    ::testing::Values(CutCase { "half.avi", "-c:v mpeg4 -g 12", 47 },
        CutCase { "late.avi", "-c:v mpeg4 -bf 2 -g 12", 73 },
        CutCase { "h264.avi", "-c:v libx264 -g 12 -bf 0", 57 },
        CutCase { "faststart.mp4", "-c:v libx264 -g 12 -bf 2 -movflags +faststart", 50 },
        CutCase { "early.mp4", "-c:v libx264 -g 12 -bf 2 -movflags +faststart", 31 },
        CutCase { "faststart.mov", "-c:v mpeg4 -g 12 -bf 2 -movflags +faststart", 50 },
        CutCase { "stream.mpg", "-c:v mpeg2video -g 12 -bf 2 -f mpegts", 50 },
        CutCase { "program.mpg", "-c:v mpeg2video -g 12 -bf 2 -f vob", 50 }),
    [](const auto& info) {
        std::string name = info.param.name;
        return name.substr(0, name.find('.')) + "_" + name.substr(name.find('.') + 1);
    });

// The index of an MP4 or MOV written without moving it to the front comes last: cut short, the
// file keeps its pictures but nothing says where they are.
TEST(MovieIndex, AMovieWithoutItsIndexIsRefusedSayingSo)
{
    REQUIRE_MEDIA_TOOLS();
    gQuickTimePresent = true;
    ScratchFolder folder;
    for (const char* name : { "clip.mp4", "clip.mov" }) {
        const std::string whole = folder / (std::string("whole_") + name);
        ASSERT_TRUE(
            Ffmpeg("-f lavfi -i testsrc=size=176x144:rate=25 -frames:v 50 -c:v mpeg4 '" + whole + "'"));
        std::vector<uint8_t> bytes = ReadBytes(whole);
        bytes.resize(bytes.size() / 2);
        const std::string cut = folder / name;
        WriteBytes(cut, bytes);
        ASSERT_EQ(DecodedByFfmpeg(cut), -1) << "ffprobe reads " << name;

        QV_MovieReader reader;
        EXPECT_FALSE(reader.Open(cut.c_str())) << name;
        ASSERT_NE(reader.Failure(), nullptr) << name;
        EXPECT_NE(std::string(reader.Failure()).find("index is missing or damaged"), std::string::npos)
            << reader.Failure();
        // A file of no movie kind at all is not said to have lost an index.
        const std::string text = folder / (std::string("text_") + name);
        WriteBytes(text, std::vector<uint8_t>(4000, 'x'));
        EXPECT_FALSE(reader.Open(text.c_str()));
        EXPECT_EQ(reader.Failure(), nullptr) << name;
    }
}

// An index whose chunk offsets all point past the file's end leaves no picture to decode (ffmpeg
// reads none): the movie is refused with that reason, not shown as one picture of noise.
TEST(MovieIndex, AnIndexPointingPastTheEndIsRefusedSayingSo)
{
    REQUIRE_MEDIA_TOOLS();
    gQuickTimePresent = true;
    ScratchFolder folder;
    for (const char* name : { "clip.mp4", "clip.mov" }) {
        const std::string path = folder / name;
        ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=176x144:rate=25 -frames:v 20 -c:v mpeg4 -g 5 "
                           "-movflags +faststart '"
            + path + "'"));
        std::vector<uint8_t> bytes = ReadBytes(path);
        const uint8_t tag[] = { 's', 't', 'c', 'o' };
        const auto stco = std::search(bytes.begin(), bytes.end(), std::begin(tag), std::end(tag));
        ASSERT_NE(stco, bytes.end()) << name;
        const size_t at = size_t(stco - bytes.begin()) + 8;
        const uint32_t entries = uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16
            | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
        ASSERT_GT(entries, 0u);
        for (uint32_t i = 0; i < entries; ++i) {
            const uint32_t offset = uint32_t(bytes.size()) + 1000 * (i + 1);
            for (int b = 0; b < 4; ++b)
                bytes[at + 4 + 4 * i + size_t(b)] = uint8_t(offset >> (24 - 8 * b));
        }
        WriteBytes(path, bytes);
        ASSERT_LE(DecodedByFfmpeg(path), 0) << name;

        QV_MovieReader reader;
        EXPECT_FALSE(reader.Open(path.c_str())) << name;
        ASSERT_NE(reader.Failure(), nullptr) << name;
        EXPECT_STREQ(reader.Failure(), "the movie's index places every picture past the end of the file (the file is "
                                       "damaged or was cut short)");
    }
}

} // namespace
