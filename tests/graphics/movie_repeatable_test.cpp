/*
 * Runs each codec through the whole export path and back. For every size the test exports the same
 * three flat-colour frames twice, each time with a different random seed, and compares the two
 * files byte for byte. It then has ffmpeg decode the first file to raw pixels and measures them
 * against the colours drawn. The writers take their codec from global settings, so the fixture
 * resets these around each test, and Export fills them in before it opens the writer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "media_presence.h"
#include "movie_test_support.h"
#include "owned_raster.h"
#include "qv_avi_writer.h"
#include "qv_message.h"
#include "qv_movie_writer.h"
#include "qv_qt_movie_writer.h"

// Lossy movies of every size, odd and tiny ones included, are the same bytes run after run and
// decode to the frames rendered. The frames handed over have rows padded with bytes that differ
// between the runs, as memory nobody wrote differs between processes: the movie may depend on
// the picture only.

namespace {

struct LossyCodec {
    const char* name;
    int32_t kind;
    // The AVI encoder, or the MOV codec type.
    const char* codec;
};

// Found by GoogleTest through the parameter's type, so a failing case prints its name instead of
// raw bytes.
void PrintTo(const LossyCodec& c, std::ostream* os)
{
    *os << c.name;
}

constexpr LossyCodec kLossyCodecs[] = {
    { "avi_mpeg4", kMovieKindAvi, "mpeg4" },
    { "avi_mjpeg", kMovieKindAvi, "mjpeg" },
    { "mov_mp4v", kMovieKindQuickTime, "mp4v" },
    { "mov_jpeg", kMovieKindQuickTime, "jpeg" },
};

struct Size {
    int32_t width;
    int32_t height;
};

constexpr Size kSizes[]
    = { { 1, 1 }, { 1, 3 }, { 3, 1 }, { 5, 3 }, { 17, 9 }, { 33, 1 }, { 2, 2 }, { 481, 361 } };

constexpr int32_t kFrames = 3;

// Frame i's colour: one colour a frame, so that every pixel's decoded value is known.
void FrameColour(int32_t i, uint8_t bgr[3])
{
    bgr[0] = uint8_t(40 + 70 * i);
    bgr[1] = uint8_t(230 - 60 * i);
    bgr[2] = uint8_t(250 - 20 * i);
}

class MovieRepeatable : public ::testing::TestWithParam<LossyCodec> {
protected:
    void SetUp() override
    {
        gQuickTimePresent = true;
        gAviOptions = AviCompression();
        gAviOptionsValid = false;
        // Clearing the pointer after each delete keeps the next SetUp or TearDown from deleting
        // the same object twice.
        delete gQtSettings;
        gQtSettings = nullptr;
        gMediaSettings = &fSettings;
    }
    void TearDown() override
    {
        delete gQtSettings;
        gQtSettings = nullptr;
        // The settings live in the fixture, so the global must let go of them before the fixture
        // is destroyed.
        gMediaSettings = nullptr;
    }

    // Writes the movie from frames whose row padding is filled from the seed; empty on failure.
    std::vector<uint8_t> Export(const std::string& path, Size size, unsigned seed)
    {
        const LossyCodec& c = GetParam();
        if (c.kind == kMovieKindAvi) {
            gAviOptions.fEncoder = c.codec;
            gAviOptionsValid = true;
        } else {
            // FourCharCode takes a reference to five chars, a length the pointer has lost. The
            // cast holds only while each MOV codec is exactly four letters plus the terminator.
            fSettings.AddInt("qtCodec", int32_t(FourCharCode(reinterpret_cast<const char(&)[5]>(*c.codec))));
        }
        OwnedRaster frame(size.width, size.height, 32, 64);
        QV_MovieWriter writer;
        if (writer.Open(frame.buffer, path.c_str(), 12, kFrames, c.kind, nullptr, true) != 0)
            return {};
        std::srand(seed);
        for (int32_t i = 0; i < kFrames; ++i) {
            // Noise goes over the whole buffer first and the picture over it, so only bytes
            // outside the pixels keep values that depend on the seed.
            for (uint8_t& b : frame.bytes)
                b = uint8_t(std::rand());
            uint8_t bgr[3];
            FrameColour(i, bgr);
            for (int32_t y = 0; y < size.height; ++y) {
                for (int32_t x = 0; x < size.width; ++x) {
                    uint8_t* p = frame.At(x, y);
                    std::memcpy(p, bgr, 3);
                    p[3] = 255;
                }
            }
            const bool written
                = writer.fAvi ? writer.fAvi->WriteFrame(frame.buffer) : writer.fQt->WriteFrame(frame.buffer);
            if (!written)
                return {};
        }
        // The file is read back only once Close has succeeded.
        if (!writer.Close())
            return {};
        return ReadBytes(path);
    }

    QV_Message fSettings;
    ScratchFolder fFolder;
};

TEST_P(MovieRepeatable, SameBytesEveryRunAndTheRenderedColours)
{
    REQUIRE_MEDIA_TOOLS();
    const LossyCodec& c = GetParam();
    const char* extension = c.kind == kMovieKindAvi ? ".avi" : ".mov";
    for (const Size size : kSizes) {
        const std::string label = std::to_string(size.width) + "x" + std::to_string(size.height);
        std::vector<uint8_t> runs[2];
        // The seeds are 7 and 1007.
        for (unsigned run = 0; run < 2; ++run)
            runs[run]
                = Export(fFolder / (label + "_" + std::to_string(run) + extension), size, 7 + run * 1000);
        // Two failed exports would both be empty and compare equal, so the first must hold
        // something; a failure of the second alone shows as a difference.
        ASSERT_FALSE(runs[0].empty()) << label;
        EXPECT_TRUE(runs[0] == runs[1]) << c.name << " " << label << ": the two exports differ";

        const std::string raw = fFolder / (label + ".bgra");
        ASSERT_TRUE(Ffmpeg(
            "-i '" + (fFolder / (label + "_0" + extension)) + "' -f rawvideo -pix_fmt bgra '" + raw + "'"));
        const std::vector<uint8_t> decoded = ReadBytes(raw);
        const size_t pixels = size_t(size.width) * size.height;
        // Also guards the indexing below: 5x3 needs 15 * 4 * 3 = 180 bytes, and pixel 2 of frame 1
        // starts at (15 + 2) * 4 = 68.
        ASSERT_EQ(decoded.size(), pixels * 4 * kFrames) << label;
        int worst = 0;
        for (int32_t i = 0; i < kFrames; ++i) {
            uint8_t bgr[3];
            FrameColour(i, bgr);
            for (size_t p = 0; p < pixels; ++p) {
                for (int k = 0; k < 3; ++k)
                    worst = std::max(
                        worst, std::abs(int(decoded[(size_t(i) * pixels + p) * 4 + k]) - int(bgr[k])));
            }
        }
        EXPECT_LE(worst, 8) << c.name << " " << label << ": decoded frames off the render by up to " << worst;
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, MovieRepeatable, ::testing::ValuesIn(kLossyCodecs),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
