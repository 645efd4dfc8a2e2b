// Files whose headers claim a picture far larger than their bytes could hold, or one of more pixels
// than a picture may have, are refused before anything of the claimed size is made; a picture
// packed as densely as its format allows still opens whole. Every coding of every format in the
// table of image formats is tried: a format or a coding without a file here fails.

#include <functional>
#include <map>

#include "claimed_pictures.h"
#include "image_file.h"
#include "image_format_registry.h"
#include "image_formats.h"
#include "image_test_support.h"
#include "jpeg_codec.h"
#include "largest_allocation.h"
#include "picture_data_bound.h"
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

std::vector<uint8_t> ShortBmp()
{
    ByteBuilder file;
    const uint32_t offset = 14 + 40 + 2 * 4;
    file.Text("BM").Le32(offset + kDataBytes).Le32(0).Le32(offset);
    file.Le32(40).Le32(kClaimed).Le32(kClaimed).Le16(1).Le16(8).Le32(0).Le32(0).Le32(0).Le32(0).Le32(2).Le32(0);
    file.Le32(0).Le32(0x00FFFFFF).Fill(kDataBytes, 1);
    return file.bytes;
}

// The bytes of a flat grey JPEG written at the path (claimed as WriteFlatJpeg takes it).
std::vector<uint8_t> FlatJpeg(const std::string& path, bool arithmetic, uint32_t side, uint32_t claimed = 0)
{
    return WriteFlatJpeg(path, arithmetic, side, claimed) ? ReadBytes(path) : std::vector<uint8_t>();
}

// A PNG of one-bit black rows, unfiltered: one run of zero bytes, which deflate packs about a
// thousand times, near the most it can.
std::vector<uint8_t> BlackPng(const std::string& path, uint32_t side)
{
    const PlainPng png { .side = side, .bitDepth = 1, .colorType = PNG_COLOR_TYPE_GRAY, .byte = 0, .unfiltered = true };
    return WritePlainPng(path, png) ? ReadBytes(path) : std::vector<uint8_t>();
}

struct RefusedFile {
    const char* name;
    std::function<std::vector<uint8_t>(const std::string& folder)> make;
    // The size the file claims, and whether it is refused for its bytes (else for its pixels).
    uint32_t side;
    bool forItsBytes;
    // Words of a reader that weighs its rows exactly, in place of the bound's.
    const char* said = nullptr;
};

std::string Refusal(const char* kind, const RefusedFile& file, size_t bytes)
{
    if (file.said)
        return file.said;
    const std::string size = std::to_string(file.side) + " x " + std::to_string(file.side) + " pixels";
    if (file.forItsBytes)
        return std::string("the ") + kind + " file's " + std::to_string(bytes) + " bytes cannot hold a picture of "
            + size;
    return "the picture's " + size + " are more than a picture may have (67108864, as 8192 x 8192)";
}

// By format and coding, as the table of image formats names them.
const std::map<std::string, std::vector<RefusedFile>>& RefusedFiles()
{
    static const std::map<std::string, std::vector<RefusedFile>> files = {
        { "PNG/deflate",
            {
                { "short.png", [](const std::string&) { return ShortPng(); }, kClaimed, true },
                // Honest: 32 KB of one-bit rows that would be a gigabyte drawn.
                { "black.png", [](const std::string& f) { return BlackPng(f + "/made.png", kClaimed); },
                    kClaimed, false },
            } },
        { "GIF/LZW", { { "short.gif", [](const std::string&) { return ShortGif(); }, kClaimed, true } } },
        { "BMP/raw",
            { { "short.bmp", [](const std::string&) { return ShortBmp(); }, kClaimed, true,
                "the BMP file ends before its picture does" } } },
        { "Targa/run-length",
            {
                { "raw.tga", [](const std::string&) { return ShortTarga(2); }, kClaimed, true },
                { "rle.tga", [](const std::string&) { return ShortTarga(10); }, kClaimed, true },
            } },
        { "JPEG/Huffman",
            { { "short.jpg", [](const std::string& f) { return FlatJpeg(f + "/made.jpg", false, 0, kClaimed); },
                kClaimed, true } } },
        // A few hundred bytes whose scan decodes as a flat picture of the size the frame names.
        { "JPEG/arithmetic",
            { { "arithmetic.jpg", [](const std::string& f) { return FlatJpeg(f + "/made.jpg", true, 0, 16000); },
                16000, false } } },
    };
    return files;
}

} // namespace

TEST_F(ClaimedPictureSizeTest, EveryCodingRefusesAClaimItsBytesOrTheCeilingCannotTake)
{
    for (const ImageFormat& format : ImageFormats()) {
        for (const PictureCoding& coding : format.codings) {
            if (!coding.name)
                continue;
            const std::string key = std::string(format.name) + "/" + coding.name;
            SCOPED_TRACE(key);
            const auto found = RefusedFiles().find(key);
            if (found == RefusedFiles().end()) {
                ADD_FAILURE() << "no file here claims more than it may in " << key
                              << ": add one, and have the reader weigh its claim (CheckPictureClaim)";
                continue;
            }
            for (const RefusedFile& file : found->second) {
                SCOPED_TRACE(file.name);
                const std::vector<uint8_t> bytes = file.make(fFolder.Path());
                ASSERT_FALSE(bytes.empty());
                const std::string path = fFolder / file.name;
                WriteBytes(path, bytes);
                QV_BaseImage image;
                QV_String failure;
                const LargestAllocation largest;
                EXPECT_NE(LoadImageFile(path.c_str(), image, 0, &failure), 0);
                EXPECT_EQ(std::string(failure.CString()), Refusal(format.name, file, bytes.size()));
                if (largest.Watching()) {
                    EXPECT_LT(largest.Bytes(), size_t(16) << 20);
                }
            }
        }
    }
}

// The bound the readers weigh a file by must still take a picture as dense as its coding allows:
// one-bit rows deflated within a tenth of the bound, and an arithmetic-coded JPEG far denser than
// any Huffman-coded one could be.
TEST_F(ClaimedPictureSizeTest, APictureAsDenseAsItsCodingAllowsOpensWhole)
{
    constexpr uint32_t kSide = 4096;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t under;
        uint8_t grey;
    } cases[] = {
        { "dense.png", BlackPng(fFolder / "made.png", kSide), size_t(kSide) * kSide / 8 / 1032 * 11 / 10, 0 },
        { "dense.jpg", FlatJpeg(fFolder / "made.jpg", true, kSide), size_t(kSide) * kSide / 512, 0x60 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.bytes.size(), c.under);
        const std::string path = fFolder / c.name;
        WriteBytes(path, c.bytes);
        QV_BaseImage image;
        QV_String failure;
        ASSERT_EQ(LoadImageFile(path.c_str(), image, 0, &failure), 0) << failure.CString();
        EXPECT_EQ(image.Width(), int32_t(kSide));
        const Rgba corner = PixelAt(image.buffer, kSide - 1, kSide - 1);
        EXPECT_NEAR(corner.r, c.grey, 2);
        EXPECT_EQ(corner.a, 255);
    }
}
