// Movies and sounds whose headers claim far more than their bytes hold are read within what the
// bytes fill: nothing of the claimed size is made before the data has given it, and a whole movie
// of a large picture packed densely still opens.

#include <cstring>

#include "largest_allocation.h"
#include "media_presence.h"
#include "movie_file_reader.h"
#include "movie_test_support.h"
#include "owned_raster.h"
#include "qv_movie_reader.h"
#include "qv_sound_clip.h"

namespace {

constexpr uint32_t kClaimedSide = 16000;

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// Where a four-letter chunk name first stands, past its name; 0 when it does not.
size_t After(const std::vector<uint8_t>& bytes, const char* name)
{
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], name, 4) == 0)
            return i + 4;
    return 0;
}

// An AVI of raw 64 x 48 pictures whose main header and picture format claim kClaimedSide on
// each side: five pictures of 9 KB each, where one of the claimed size would take 768 MB.
std::vector<uint8_t> ClaimingAvi(const std::string& made)
{
    if (!Ffmpeg("-f lavfi -i testsrc=size=64x48:rate=5 -frames:v 5 -c:v rawvideo -pix_fmt bgr24 '" + made + "'"))
        return {};
    std::vector<uint8_t> bytes = ReadBytes(made);
    const size_t main = After(bytes, "avih");
    const size_t format = After(bytes, "strf");
    if (main == 0 || format == 0)
        return {};
    // dwWidth and dwHeight of the main header, biWidth and biHeight of the stream's format.
    Put32(bytes, main + 4 + 32, kClaimedSide);
    Put32(bytes, main + 4 + 36, kClaimedSide);
    Put32(bytes, format + 4 + 4, kClaimedSide);
    Put32(bytes, format + 4 + 8, kClaimedSide);
    return bytes;
}

} // namespace

// Each way a movie is opened (counted at once, estimated, counted on a thread) refuses it saying
// why, before the picture buffer or the caller's raster is made; the file cut inside its first
// picture as well.
TEST(ClaimedMediaSize, AMovieClaimingPicturesItsDataCannotFillIsRefusedBeforeTheyAreMade)
{
    REQUIRE_MEDIA_TOOLS();
    gQuickTimePresent = true;
    ScratchFolder folder;
    const std::vector<uint8_t> whole = ClaimingAvi(folder / "made.avi");
    ASSERT_FALSE(whole.empty());
    std::vector<uint8_t> cut = whole;
    cut.resize(16000);
    WriteBytes(folder / "claiming.avi", whole);
    WriteBytes(folder / "cut.avi", cut);
    ASSERT_EQ(Probe(folder / "claiming.avi", "v:0", "width"), std::to_string(kClaimedSide));

    MovieCountRequest none;
    MovieCountRequest estimate;
    estimate.estimateOnly = true;
    MovieCountRequest counted;
    for (const char* name : { "claiming.avi", "cut.avi" }) {
        for (MovieCountRequest* counting : { &none, &estimate, &counted }) {
            SCOPED_TRACE(std::string(name) + (counting == &estimate ? " estimated" : counting == &counted ? " counted" : ""));
            QV_MovieReader reader;
            const LargestAllocation largest;
            EXPECT_FALSE(reader.Open((folder / name).c_str(), counting == &none ? nullptr : counting));
            if (largest.Watching()) {
                EXPECT_LT(largest.Bytes(), size_t(64) << 20);
            }
            const std::string failure = reader.Failure() ? reader.Failure() : "";
            EXPECT_NE(failure.find("no picture of the size its header gives"), std::string::npos) << failure;
        }
    }
}

// A still picture of 4096 x 4096 pixels is a few kilobytes of MPEG-4: its decoder makes the whole
// picture from them, and the movie opens and shows it.
TEST(ClaimedMediaSize, ALargeMoviePackedDenselyStillOpens)
{
    REQUIRE_MEDIA_TOOLS();
    gQuickTimePresent = true;
    ScratchFolder folder;
    const std::string path = folder / "still.mp4";
    ASSERT_TRUE(Ffmpeg("-f lavfi -i color=c=0x2080C0:size=4096x4096:rate=5 -frames:v 3 -c:v mpeg4 -q:v 2 '" + path + "'"));
    ASSERT_LT(ReadBytes(path).size(), size_t(1) << 20);
    MovieCountRequest none;
    MovieCountRequest estimate;
    estimate.estimateOnly = true;
    for (MovieCountRequest* counting : { &none, &estimate }) {
        QV_MovieReader reader;
        ASSERT_TRUE(reader.Open(path.c_str(), counting == &none ? nullptr : counting)) << (reader.Failure() ? reader.Failure() : "");
        ASSERT_EQ(reader.Width(), 4096);
        ASSERT_EQ(reader.Height(), 4096);
        OwnedRaster raster(4096, 4096, 32);
        reader.GetFrame(raster.buffer, 0);
        const uint8_t* middle = raster.buffer.pixels + 2048 * raster.buffer.rowBytes + 2048 * 4;
        EXPECT_NEAR(middle[0], 0xC0, 6);
        EXPECT_NEAR(middle[1], 0x80, 6);
        EXPECT_NEAR(middle[2], 0x20, 6);
    }
}

// A FLAC file of eight silent channels whose header claims 2^36 frames: its length cannot be
// weighed against its bytes, so the samples' block grows with what decodes.
TEST(ClaimedMediaSize, ASoundClaimingHoursInAFewBytesCostsWhatItHolds)
{
    REQUIRE_MEDIA_TOOLS();
    ScratchFolder folder;
    const std::string path = folder / "claiming.flac";
    ASSERT_TRUE(Ffmpeg("-f lavfi -i anullsrc=r=44100:cl=7.1 -t 0.02 -c:a flac '" + path + "'"));
    std::vector<uint8_t> bytes = ReadBytes(path);
    // The 36-bit total of STREAMINFO, behind the block's own header of four bytes.
    ASSERT_GT(bytes.size(), size_t(26));
    ASSERT_EQ(std::memcmp(bytes.data(), "fLaC", 4), 0);
    bytes[21] |= 0x0F;
    std::memset(&bytes[22], 0xFF, 4);
    WriteBytes(path, bytes);

    QV_SoundClip clip;
    const LargestAllocation largest;
    ASSERT_EQ(clip.Load(path.c_str()), 0);
    EXPECT_NEAR(clip.Duration(), 0.02f, 0.005f);
    EXPECT_EQ(clip.Channels(), 2);
    if (largest.Watching()) {
        EXPECT_LT(largest.Bytes(), size_t(16) << 20);
    }
}
