// Files whose headers claim a picture far larger than their bytes could hold are refused before
// anything of the claimed size is made; a picture packed as densely as its format allows still
// opens whole.

#include <png.h>

#include "image_file.h"
#include "image_format_registry.h"
#include "image_test_support.h"
#include "jpeg_codec.h"
#include "largest_allocation.h"
#include "qv_baseimage.h"

namespace {

constexpr uint32_t kClaimed = 16384;
constexpr size_t kDataBytes = 16000;

class ClaimedPictureSizeTest : public testing::Test {
protected:
    void SetUp() override { ImageFormatRegistry::Init(); }
    void TearDown() override { ImageFormatRegistry::Free(); }
    ScratchFolder fFolder;
};

std::vector<uint8_t> ShortPng()
{
    ByteBuilder file;
    file.U8(0x89).Text("PNG").U8('\r').U8('\n').U8(0x1A).U8('\n');
    AppendPngChunk(file, "IHDR", { 0, 0, 0x40, 0, 0, 0, 0x40, 0, 8, 6, 0, 0, 0 });
    // A zlib stream of one stored block: the first row's filter byte and the start of its pixels.
    ByteBuilder data;
    data.U8(0x78).U8(0x01).U8(0x00).Le16(kDataBytes).Le16(~kDataBytes & 0xFFFF).U8(0).Fill(kDataBytes - 1, 0x80);
    AppendPngChunk(file, "IDAT", data.bytes);
    AppendPngChunk(file, "IEND", {});
    return file.bytes;
}

std::vector<uint8_t> ShortGif()
{
    ByteBuilder file;
    file.Text("GIF89a").Le16(kClaimed).Le16(kClaimed).U8(0x80).U8(0).U8(0).Fill(3, 0).Fill(3, 255);
    file.U8(',').Le16(0).Le16(0).Le16(kClaimed).Le16(kClaimed).U8(0).U8(2);
    for (size_t given = 0; given < kDataBytes; given += 255)
        file.U8(255).Fill(255, 0);
    file.U8(0).U8(';');
    return file.bytes;
}

std::vector<uint8_t> ShortTarga(uint8_t imageType)
{
    ByteBuilder file;
    file.U8(0).U8(0).U8(imageType).Fill(5, 0).Le16(0).Le16(0).Le16(kClaimed).Le16(kClaimed).U8(24).U8(0x20);
    // Raw pixels, or run packets of 128 pixels each, as dense as the format allows.
    for (size_t given = 0; given < kDataBytes; given += 4) {
        if (imageType == 2)
            file.Fill(4, 0x40);
        else
            file.U8(0xFF).Fill(3, 0x40);
    }
    return file.bytes;
}

// A small JPEG of the project's own writer whose frame header is made to claim the large size.
std::vector<uint8_t> ShortJpeg(const std::string& path)
{
    const OwnedRaster raster = PatternRaster(16, 16, false);
    EXPECT_TRUE(WriteJpeg(path.c_str(), raster.buffer, 90));
    std::vector<uint8_t> bytes = ReadBytes(path);
    for (size_t i = 0; i + 9 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            bytes[i + 5] = bytes[i + 7] = kClaimed >> 8;
            bytes[i + 6] = bytes[i + 8] = kClaimed & 0xFF;
            break;
        }
    }
    return bytes;
}

} // namespace

TEST_F(ClaimedPictureSizeTest, FilesTooSmallForTheirPictureAreRefusedBeforeItsRasterIsMade)
{
    const struct {
        const char* name;
        const char* kind;
        std::vector<uint8_t> bytes;
    } cases[] = {
        { "short.png", "PNG", ShortPng() },
        { "short.gif", "GIF", ShortGif() },
        { "raw.tga", "Targa", ShortTarga(2) },
        { "rle.tga", "Targa", ShortTarga(10) },
        { "short.jpg", "JPEG", ShortJpeg(fFolder / "small.jpg") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = fFolder / c.name;
        WriteBytes(path, c.bytes);
        QV_BaseImage image;
        QV_String failure;
        const LargestAllocation largest;
        EXPECT_NE(LoadImageFile(path.c_str(), image, 0, &failure), 0);
        EXPECT_EQ(std::string(failure.CString()),
            std::string("the ") + c.kind + " file's " + std::to_string(c.bytes.size())
                + " bytes cannot hold a picture of 16384 x 16384 pixels");
        if (largest.Watching()) {
            EXPECT_LT(largest.Bytes(), size_t(16) << 20);
        }
    }
}

// A 1-bit black picture whose rows are stored unfiltered is one run of zero bytes, which deflate
// packs about a thousand times, near the most it can: the bound the readers weigh a file by must
// still take it.
TEST_F(ClaimedPictureSizeTest, APictureAsDenseAsItsFormatAllowsOpensWhole)
{
    const std::string path = fFolder / "dense.png";
    constexpr int kSide = 4096;
    {
        FILE* file = fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        ASSERT_FALSE(setjmp(png_jmpbuf(png)));
        png_init_io(png, file);
        png_set_compression_level(png, 9);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_IHDR(png, info, kSide, kSide, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
            PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<uint8_t> row(kSide / 8, 0);
        for (int y = 0; y < kSide; ++y)
            png_write_row(png, row.data());
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        fclose(file);
    }
    // Within a tenth of the bound: the file is as dense as a test of the bound needs.
    ASSERT_LT(ReadBytes(path).size(), size_t(kSide) * kSide / 8 / 1032 * 11 / 10);
    QV_BaseImage image;
    QV_String failure;
    ASSERT_EQ(LoadImageFile(path.c_str(), image, 0, &failure), 0) << failure.CString();
    EXPECT_EQ(image.Width(), kSide);
    EXPECT_EQ(PixelAt(image.buffer, kSide - 1, kSide - 1), (Rgba { 0, 0, 0, 255 }));
}
