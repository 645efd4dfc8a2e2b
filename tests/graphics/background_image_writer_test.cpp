#include "background_image_writer.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "image_file.h"
#include "image_format_registry.h"
#include "image_test_support.h"

namespace {

// A large image of noise, whose PNG takes long to encode, so that a small write started after it
// is normally done first.
void FillSlow(QV_BaseImage& image)
{
    ASSERT_EQ(image.Allocate(1600, 1200, 32), 0);
    uint32_t seed = 11;
    for (int32_t y = 0; y < image.buffer.height; ++y) {
        uint8_t* row = image.buffer.pixels + ptrdiff_t(y) * image.buffer.rowBytes;
        for (int32_t i = 0; i < image.buffer.width * 4; ++i) {
            seed = seed * 1664525u + 1013904223u;
            row[i] = uint8_t(seed >> 24);
        }
    }
}

void FillFlat(QV_BaseImage& image, Rgba colour)
{
    ASSERT_EQ(image.Allocate(8, 6, 32), 0);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            uint8_t* p = image.buffer.pixels + ptrdiff_t(y) * image.buffer.rowBytes + x * 4;
            p[0] = uint8_t(colour.b), p[1] = uint8_t(colour.g), p[2] = uint8_t(colour.r), p[3] = uint8_t(colour.a);
        }
}

Rgba ColourOfFile(const std::string& path)
{
    QV_BaseImage read;
    if (LoadImageFile(path.c_str(), read, 0) != 0)
        return Rgba { -1, -1, -1, -1 };
    return PixelAt(read.buffer, 3, 3);
}

// Failed() turns true on a worker thread; this waits for it without guessing a time.
bool FailedSoon(const BackgroundImageWriter& writer)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!writer.Failed() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    return writer.Failed();
}

class BackgroundImageWriterTest : public testing::Test {
protected:
    void SetUp() override
    {
        ImageFormatRegistry::Init();
        FillFlat(fSmall, Rgba { 200, 100, 50, 255 });
    }
    void TearDown() override { ImageFormatRegistry::Free(); }

    // A target whose write fails at once: its folder does not exist.
    std::string Unreachable(const char* name) const { return fFolder / ("missing/" + std::string(name)); }
    // A target whose write fails only at the end, when the finished file is moved over a folder.
    std::string Occupied(const char* name) const
    {
        const std::string path = fFolder / name;
        std::filesystem::create_directories(path + "/inside");
        return path;
    }

    ScratchFolder fFolder;
    QV_BaseImage fSmall;
};

TEST_F(BackgroundImageWriterTest, EachFileHoldsTheImageAsItWasWhenItsWriteStarted)
{
    BackgroundImageWriter writer;
    const Rgba colours[] = { { 200, 100, 50, 255 }, { 10, 220, 30, 255 }, { 1, 2, 250, 255 } };
    for (int32_t i = 0; i < 3; ++i) {
        FillFlat(fSmall, colours[i]);
        ASSERT_EQ(writer.Start(fSmall, (fFolder / std::to_string(i) + ".png").c_str(), PngWriterIndex), 0);
    }
    QV_String failed;
    EXPECT_EQ(writer.Finish(failed), 0);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(ColourOfFile(fFolder / std::to_string(i) + ".png"), colours[i]) << i;
}

TEST_F(BackgroundImageWriterTest, TheFirstFailureInStartOrderIsReportedWhicheverWorkerFoundOutFirst)
{
    QV_BaseImage slow;
    FillSlow(slow);
    struct Case {
        const char* what;
        bool earlierFails;
    };
    for (const Case& c : { Case { "only the later write fails", false }, Case { "both fail", true } }) {
        SCOPED_TRACE(c.what);
        const std::string earlier = c.earlierFails ? Occupied("earlier.png") : fFolder / "earlier.png";
        const std::string later = Unreachable("later.png");
        BackgroundImageWriter writer;
        ASSERT_EQ(writer.Start(slow, earlier.c_str(), PngWriterIndex), 0);
        ASSERT_EQ(writer.Start(fSmall, later.c_str(), PngWriterIndex), 0);
        // A third write reuses a worker, normally the later one's, whose failure must be kept
        // without displacing an earlier one still under way.
        ASSERT_EQ(writer.Start(fSmall, (fFolder / "third.png").c_str(), PngWriterIndex), 0);
        QV_String failed;
        EXPECT_EQ(writer.Finish(failed), kImageFileWriteFailed);
        EXPECT_STREQ(failed.CString(), (c.earlierFails ? earlier : later).c_str());
        EXPECT_FALSE(writer.Failed());
        EXPECT_EQ(std::filesystem::is_regular_file(earlier), !c.earlierFails);
        EXPECT_TRUE(std::filesystem::is_regular_file(fFolder / "third.png"));
        // The failure was handed over once.
        EXPECT_EQ(writer.Finish(failed), 0);
        std::filesystem::remove_all(earlier);
        std::filesystem::remove(fFolder / "third.png");
    }
    // No temporary file of the failed writes is left behind.
    EXPECT_TRUE(fFolder.Names().empty());
}

TEST_F(BackgroundImageWriterTest, AFailureStaysUntilFinishThroughLaterWritesOnItsWorker)
{
    BackgroundImageWriter writer;
    EXPECT_FALSE(writer.Failed());
    const std::string lost = Unreachable("lost.png");
    ASSERT_EQ(writer.Start(fSmall, lost.c_str(), PngWriterIndex), 0);
    ASSERT_TRUE(FailedSoon(writer));
    // Enough writes that the failed write's worker is taken for one of them.
    for (int32_t i = 0; i < writer.MaxWorkers(); ++i) {
        ASSERT_EQ(writer.Start(fSmall, (fFolder / std::to_string(i) + ".png").c_str(), PngWriterIndex), 0);
        EXPECT_TRUE(writer.Failed()) << i;
    }
    QV_String failed;
    EXPECT_EQ(writer.Finish(failed), kImageFileWriteFailed);
    EXPECT_STREQ(failed.CString(), lost.c_str());
    EXPECT_FALSE(writer.Failed());
}

// Lent pixels are written as they are and handed back once each, before Finish answers, whether
// the write succeeded or failed.
TEST_F(BackgroundImageWriterTest, LentPixelsGoBackOnceWrittenBeforeFinishAnswers)
{
    QV_BaseImage slow;
    FillSlow(slow);
    const Rgba expected = PixelAt(slow.buffer, 3, 3);
    std::atomic<int32_t> slowBack { 0 };
    std::atomic<int32_t> smallBack { 0 };
    BackgroundImageWriter writer;
    ASSERT_EQ(writer.StartLent(slow, (fFolder / "slow.png").c_str(), PngWriterIndex, [&] { slowBack++; }), 0);
    const std::string lost = Unreachable("lost.png");
    ASSERT_EQ(writer.StartLent(fSmall, lost.c_str(), PngWriterIndex, [&] { smallBack++; }), 0);
    QV_String failed;
    EXPECT_EQ(writer.Finish(failed), kImageFileWriteFailed);
    EXPECT_STREQ(failed.CString(), lost.c_str());
    EXPECT_EQ(slowBack.load(), 1);
    EXPECT_EQ(smallBack.load(), 1);
    EXPECT_EQ(ColourOfFile(fFolder / "slow.png"), expected);
}

TEST_F(BackgroundImageWriterTest, DestroyingTheWriterFinishesEveryWriteUnderWay)
{
    QV_BaseImage slow;
    FillSlow(slow);
    {
        BackgroundImageWriter writer;
        ASSERT_EQ(writer.Start(slow, (fFolder / "a.png").c_str(), PngWriterIndex), 0);
        ASSERT_EQ(writer.Start(slow, (fFolder / "b.png").c_str(), PngWriterIndex), 0);
    }
    for (const char* name : { "a.png", "b.png" }) {
        QV_BaseImage read;
        EXPECT_EQ(LoadImageFile((fFolder / name).c_str(), read, 0), 0) << name;
        EXPECT_EQ(read.Width(), 1600) << name;
    }
}

} // namespace
