/*
 * Writes, damages, cuts and reads back small picture files and checks the status codes, the
 * wording of failures and the pixels that come out. Each test starts with the codec registry
 * filled and an empty scratch folder of its own. Pictures come from the two fill helpers, go to
 * disk through SaveImageFile with a writer index, and return through LoadImageFile, which picks
 * its reader by the extension. Files that the program has no writer for are made by ImageMagick or
 * byte by byte. The later tests make writes fail and check that the old file survives and no stray
 * file is left beside it.
 */
#include "image_file.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "image_format_registry.h"
#include "image_test_support.h"
#include "qv_psdwriter.h"
#include "write_failure.h"

namespace {

// A 32-bit image with the given pixels (alpha << 24 | red << 16 | green << 8 | blue), row by row.
void FillImage(QV_BaseImage& image, int32_t width, int32_t height, const std::vector<uint32_t>& pixels)
{
    // A failed ASSERT returns from this helper but not from the test that called it, so the test
    // goes on with an unfilled image and is marked as failed.
    ASSERT_EQ(image.Allocate(width, height, 32), 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // The list must hold at least width * height values. In a 3 x 2 image the pixel (2, 1)
            // is value 1 * 3 + 2 = 5, the last one.
            const uint32_t v = pixels[size_t(y * width + x)];
            // Rows are stepped by rowBytes, since a row may take more room than its pixels need.
            uint8_t* p = image.buffer.pixels + y * image.buffer.rowBytes + x * 4;
            // Blue comes first in memory and alpha last: 0xFF102030 is stored as 30 20 10 FF.
            p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
        }
}

// Fills an image with pixels that look random but are the same on every run. Noise hardly
// compresses, so the files saved from it are large, which the tests of size limits and cut files
// count on. Alpha is noise too, so callers that need an opaque picture must set it afterwards.
void FillNoise(QV_BaseImage& image, int32_t width, int32_t height)
{
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    uint32_t seed = 7;
    for (auto& p : pixels) {
        // The unsigned product wraps at 32 bits, as intended. The first step gives 7 * 1664525 +
        // 1013904223 = 1025555898, or 0x3D20BDBA: alpha 0x3D, red 0x20, green 0xBD, blue 0xBA.
        seed = seed * 1664525u + 1013904223u;
        p = seed;
    }
    FillImage(image, width, height, pixels);
}

// The registry is static and so shared by the whole process, which is why it is filled before each
// test and emptied after it. GoogleTest builds a new object for each test, so the scratch folder
// is new as well.
class ImageFileTest : public testing::Test {
protected:
    void SetUp() override { ImageFormatRegistry::Init(); }
    // Runs after a failed ASSERT too. The registry test has already called Free by then, so Free
    // must stand being called twice in a row.
    void TearDown() override { ImageFormatRegistry::Free(); }
    ScratchFolder fFolder;
};

TEST_F(ImageFileTest, RegistryListsTheCompiledInWriters)
{
    ImageFormatRegistry::Init(); // a second registration replaces the first
    // The counts would be doubled here if the second Init added to the first. Two plugins between
    // them supply four writers.
    EXPECT_EQ(ImageFormatRegistry::fPluginCount, 2);
    EXPECT_EQ(ImageFormatRegistry::CountWriters(), 4);
    const char* names[] = { "JPEG", "BMP", "Targa", "PNG" };
    const char* extensions[] = { "jpg", "bmp", "tga", "png" };
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(ImageFormatRegistry::WriterName(i), names[i]);
        EXPECT_STREQ(ImageFormatRegistry::WriterExtension(i), extensions[i]);
    }
    // An index just past either end of the list gives an empty string, not a null pointer, so
    // callers can print the result unchecked.
    EXPECT_STREQ(ImageFormatRegistry::WriterName(4), "");
    EXPECT_STREQ(ImageFormatRegistry::WriterName(-1), "");
    EXPECT_STREQ(ImageFormatRegistry::WriterExtension(4), "");
    // These constants are positions in the list above. A change in the order of registration would
    // make a save by constant write another format.
    EXPECT_EQ(JpegWriterIndex, 0);
    EXPECT_EQ(BmpWriterIndex, 1);
    EXPECT_EQ(TargaWriterIndex, 2);
    EXPECT_EQ(PngWriterIndex, 3);
    // Lies well outside the registry's range of 0 to 3, so it cannot be taken for one of its
    // writers.
    EXPECT_EQ(PsdFormatIndex, 4096);
    // The whole text is compared, so order counts. GIF is listed here though no writer has that
    // name, and JPEG appears under two extensions.
    EXPECT_STREQ(ImageOpenFilter.CString(), "*.jpg;*.bmp;*.gif;*.tga;*.png;*.jpeg");
    EXPECT_STREQ(ImageFormatRegistry::fPlugins[0].fReaderMimeTypes[3], "image/x-targa");

    // With the registry empty, no extension finds a reader. The file x.png was never made, yet the
    // answer is "no codec" and not "cannot open": the reader is looked up before the file is
    // touched.
    ImageFormatRegistry::Free();
    EXPECT_EQ(ImageFormatRegistry::CountWriters(), 0);
    QV_BaseImage image;
    EXPECT_EQ(LoadImageFile((fFolder / "x.png").c_str(), image, 0), kImageFileNoCodec);
}

TEST_F(ImageFileTest, ReaderIsChosenByTheLowerCasedExtension)
{
    QV_BaseImage image;
    FillImage(image, 2, 2, { 0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0 });
    // The name is in capitals here and the load must find the JPEG reader all the same. The save
    // goes by the index and not by the name.
    ASSERT_EQ(SaveImageFile(image, (fFolder / "photo.JPEG").c_str(), JpegWriterIndex), 0);
    QV_BaseImage loaded;
    EXPECT_EQ(LoadImageFile((fFolder / "photo.JPEG").c_str(), loaded, 0), 0);
    EXPECT_EQ(loaded.Width(), 2);
    // JPEG keeps no alpha, so the reader has to supply full opacity itself.
    EXPECT_EQ(PixelAt(loaded.buffer, 0, 0).a, 255);

    // The bytes are the same good JPEG; the new extension alone makes the load fail. The content
    // is not used to find a reader.
    ASSERT_EQ(rename((fFolder / "photo.JPEG").c_str(), (fFolder / "photo.jpe").c_str()), 0);
    EXPECT_EQ(LoadImageFile((fFolder / "photo.jpe").c_str(), loaded, 0), kImageFileNoCodec);
    // Neither this file nor the null path below can be opened, but both count as having no codec,
    // because no reader is found for them.
    EXPECT_EQ(LoadImageFile((fFolder / "notes.txt").c_str(), loaded, 0), kImageFileNoCodec);
    EXPECT_EQ(LoadImageFile(nullptr, loaded, 0), kImageFileNoCodec);
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadImageFile((fFolder / "missing.png").c_str(), loaded, 0), kImageFileCannotOpen);
    // This file opens well enough, but its content is not a GIF. It gets the same status as a
    // missing file; the texts that tell such cases apart are checked in the next test.
    WriteBytes(fFolder / "text.gif", { 'h', 'e', 'l', 'l', 'o' });
    EXPECT_EQ(LoadImageFile((fFolder / "text.gif").c_str(), loaded, 0), kImageFileCannotOpen);
    testing::internal::GetCapturedStderr();
}

// A refused picture says why in words: a kind that no reader takes, or the reader's own reason,
// and nothing is printed on the way.
TEST_F(ImageFileTest, RefusedPicturesSayWhy)
{
    REQUIRE_IMAGEMAGICK(convert, "convert");
    // These are whole, valid pictures, so a refusal must come from their kind and not from damage.
    for (const char* made : { "picture.tif", "picture.ico", "picture.ppm" })
        ASSERT_EQ(RunCommand(convert + " -size 4x4 xc:red '" + (fFolder / made) + "'").status, 0) << made;
    // This file and the next hold no more than the opening signature of their format, which is
    // enough because no reader takes either kind.
    WriteBytes(fFolder / "picture.webp", { 'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'E', 'B', 'P' });
    WriteBytes(fFolder / "picture.jp2", { 0, 0, 0, 12, 'j', 'P', ' ', ' ', 13, 10, 0x87, 10 });
    // A BMP whose info header is 20 bytes long: of no kind the reader knows.
    WriteBytes(fFolder / "odd.bmp", { 'B', 'M', 50, 0, 0, 0, 0, 0, 0, 0, 34, 0, 0, 0, 20, 0, 0, 0, 1, 0, 0, 0, 1, 0,
                                        0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
    WriteBytes(fFolder / "text.gif", { 'h', 'e', 'l', 'l', 'o' });
    // Pictures of no bytes at all.
    WriteBytes(fFolder / "empty.jpg", {});
    WriteBytes(fFolder / "empty.png", {});
    // Movies of kinds no movie reader opens.
    for (const char* movie : { "clip.mkv", "clip.webm" })
        WriteBytes(fFolder / movie, { 0x1a, 0x45, 0xdf, 0xa3 });
    const std::string unsupported = "pictures of this kind are not supported";
    struct Case {
        const char* name;
        std::string reason;
    };
    // The reason need only be the start of the message, so the clip.webm entry can leave out the
    // list of movie kinds that clip.mkv spells out. The file missing.png is never created.
    const Case cases[] = {
        { "picture.tif", unsupported },
        { "picture.ico", unsupported },
        { "picture.ppm", unsupported },
        { "picture.webp", unsupported },
        { "picture.jp2", unsupported },
        { "odd.bmp", "the BMP header is damaged or of a kind that is not supported" },
        { "text.gif", "this is not a GIF file" },
        { "empty.jpg", "the JPEG file is empty" },
        { "empty.png", "the PNG file is empty" },
        { "missing.png", fFolder / "missing.png" + ": there is no such file" },
        { "clip.mkv", "movies of this kind are not read (Celvane reads .mov, .qt, .mpg, .mpeg, .mp4, .m4v, .ts, .m2ts, "
                      ".mts and .avi movies)" },
        { "clip.webm", "movies of this kind are not read" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QV_BaseImage loaded;
        QV_String failure;
        testing::internal::CaptureStderr();
        EXPECT_NE(LoadImageFile((fFolder / c.name).c_str(), loaded, 0, &failure), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        // Searching backwards from position 0 can match nowhere but at the very start, so this
        // tests for a prefix. On a mismatch rfind gives npos, which is not 0.
        EXPECT_EQ(std::string(failure.CString()).rfind(c.reason, 0), 0u) << failure.CString();
    }
}

// A damaged picture is said in the words of the person who chose it, never in the decoder's
// ("Bogus Huffman table definition", "IDAT: invalid distance too far back"). One whose data is
// damaged past its header is drawn as far as the reader takes it, and said to be so; a whole
// picture of a later BMP header reads as ImageMagick reads it.
TEST_F(ImageFileTest, DamagedPicturesSayWhatIsWrongInWords)
{
    REQUIRE_IMAGEMAGICK(convert, "convert");
    REQUIRE_IMAGEMAGICK(compare, "compare");
    // ASSERT_EQ needs a function that returns nothing, which this lambda is. On failure it leaves
    // the lambda alone, and the test runs on to the loads.
    const auto make = [&](const std::string& name, const std::string& options) {
        ASSERT_EQ(RunCommand(convert + " -size 64x48 gradient:red-blue " + options + " '" + (fFolder / name) + "'").status,
            0);
    };
    make("whole.png", "");
    ASSERT_EQ(RunCommand(convert + " '" + (fFolder / "whole.png") + "' '" + (fFolder / "whole.gif") + "'").status, 0);
    make("progressive.jpg", "-interlace line");
    make("v5.bmp", "-type truecolor");
    // Each call reads the good file afresh and writes the change under another name, so one whole
    // file can serve for several kinds of damage.
    const auto damaged = [&](const std::string& from, const std::string& to, const std::function<void(std::vector<uint8_t>&)>& change) {
        std::vector<uint8_t> bytes = ReadBytes(fFolder / from);
        change(bytes);
        WriteBytes(fFolder / to, bytes);
    };
    // 64 bytes a third of the way in: inside the picture's data, past its header.
    const auto scramble = [](std::vector<uint8_t>& b) {
        // In a file of 900 bytes this changes bytes 300 to 363. The second condition stops at the
        // end of a short file, and XOR with a value other than 0 changes every byte it meets.
        for (size_t i = b.size() / 3; i < b.size() / 3 + 64 && i < b.size(); i++)
            b[i] ^= 0xA5;
    };
    damaged("whole.png", "data.png", scramble);
    damaged("whole.gif", "data.gif", scramble);
    damaged("progressive.jpg", "data.jpg", scramble);
    damaged("whole.png", "huge.png", [](std::vector<uint8_t>& b) {
        // 0x7FFFFFFF wide and high, its header's checksum made good.
        for (size_t i = 16; i < 24; i++)
            b[i] = (i % 4 == 0) ? 0x7F : 0xFF;
        // A PNG checksum covers the chunk's type and data but not its length: bytes 12 to 15 are
        // the type and 16 to 28 the 13 bytes of header data. With the old checksum the file could
        // be refused for that, and the size would go untested.
        uint32_t crc = 0xFFFFFFFF;
        for (size_t i = 12; i < 29; i++) {
            // The mask 0 - (crc & 1) is all ones when the lowest bit is set and 0 otherwise, so
            // the polynomial is mixed in just for set bits.
            crc ^= b[i];
            for (int k = 0; k < 8; k++)
                crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
        }
        crc = ~crc;
        // PNG stores numbers with the highest byte first, so byte 29 takes the top 8 bits and byte
        // 32 the lowest.
        for (int i = 0; i < 4; i++)
            b[29 + i] = uint8_t(crc >> (24 - 8 * i));
    });
    WriteBytes(fFolder / "words.png", { 'j', 'u', 's', 't', ' ', 'w', 'o', 'r', 'd', 's', '\n' });
    WriteBytes(fFolder / "words.jpg", { 'j', 'u', 's', 't', ' ', 'w', 'o', 'r', 'd', 's', '\n' });
    // The start and end markers of a JPEG with nothing between them: the kind is right, but there
    // is no picture.
    WriteBytes(fFolder / "nothing.jpg", { 0xFF, 0xD8, 0xFF, 0xD9 });
    // The link's target is relative, so it leads back to the link itself and opening it can never
    // reach a file.
    ASSERT_EQ(symlink("loop.png", (fFolder / "loop.png").c_str()), 0);
    struct Case {
        const char* name;
        std::string refused; // empty when the picture loads
        const char* inPart;
    };
    // The entries cover three outcomes: refused with a reason, loaded with a note in inPart, and
    // loaded with both texts empty. A note without a refusal means that the status is still 0.
    const Case cases[] = {
        { "words.png", "this is not a PNG file", "" },
        { "words.jpg", "this is not a JPEG file", "" },
        { "nothing.jpg", "the JPEG file holds no picture", "" },
        { "huge.png", "the picture's width or height is 0 or too large", "" },
        { "data.png", "the PNG picture is damaged", "" },
        { "loop.png", fFolder / "loop.png" + ": its name is a link that leads round in a loop", "" },
        { "data.jpg", "", "the JPEG picture's data is damaged" },
        { "data.gif", "", "the GIF picture's data is damaged" },
        { "v5.bmp", "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QV_BaseImage loaded;
        QV_String failure, inPart;
        testing::internal::CaptureStderr();
        const int32_t status = LoadImageFile((fFolder / c.name).c_str(), loaded, 0, &failure, &inPart);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(status == 0, c.refused.empty());
        // Here the whole message must match, unlike the prefix test above, so an added decoder
        // phrase would fail it.
        EXPECT_EQ(std::string(failure.CString()), c.refused);
        EXPECT_STREQ(inPart.CString(), c.inPart);
    }
    QV_BaseImage bmp;
    ASSERT_EQ(LoadImageFile((fFolder / "v5.bmp").c_str(), bmp, 0), 0);
    ASSERT_EQ(SaveImageFile(bmp, (fFolder / "v5-read.png").c_str(), PngWriterIndex), 0);
    // ImageMagick reads both files itself and counts the pixels that differ, so 0 means our reader
    // saw the same picture. The count goes to the error stream, hence 2>&1, and null: throws the
    // difference image away.
    CommandResult differ = RunCommand(compare + " -metric AE '" + (fFolder / "v5.bmp") + "' '"
        + (fFolder / "v5-read.png") + "' null: 2>&1");
    EXPECT_EQ(differ.output, "0");
}

// A picture file cut short is said, once, naming its kind: it loads with the rows read before the
// cut where its reader can give them, and is refused otherwise.
TEST_F(ImageFileTest, CutPicturesAreSaidAndDrawnAsFarAsRead)
{
    REQUIRE_IMAGEMAGICK(convert, "convert");
    // Tall enough that half of each file holds whole rows, whatever the reader's buffer.
    QV_BaseImage image;
    FillNoise(image, 64, 256);
    // The noise reached the alpha byte as well. It is set to 255 because the check below takes a
    // row with alpha 0 at either end as one that was not drawn.
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 64; ++x)
            image.buffer.pixels[y * image.buffer.rowBytes + x * 4 + 3] = 255;
    struct Writer {
        const char* name;
        int32_t index;
    };
    for (const Writer& w : { Writer { "whole.jpg", JpegWriterIndex }, Writer { "whole.png", PngWriterIndex },
             Writer { "whole.bmp", BmpWriterIndex }, Writer { "whole.tga", TargaWriterIndex } })
        ASSERT_EQ(SaveImageFile(image, (fFolder / w.name).c_str(), w.index), 0) << w.name;
    ASSERT_EQ(RunCommand(convert + " '" + (fFolder / "whole.png") + "' '" + (fFolder / "whole.gif") + "'").status, 0);
    // Small enough for one data chunk, which the reader once took whole or not at all.
    QV_BaseImage small;
    // The raw pixels come to 64 * 28 * 4 = 7168 bytes, against 65536 for the tall image.
    FillNoise(small, 64, 28);
    for (int32_t y = 0; y < 28; ++y)
        for (int32_t x = 0; x < 64; ++x)
            small.buffer.pixels[y * small.buffer.rowBytes + x * 4 + 3] = 255;
    ASSERT_EQ(SaveImageFile(small, (fFolder / "single.png").c_str(), PngWriterIndex), 0);

    struct Case {
        const char* whole;
        const char* cut;
        // Whether the rows before the cut are drawn; otherwise the file is refused.
        bool drawn;
        // Expected in inPart when the rows are drawn, and in failure when the file is refused.
        const char* said;
    };
    const Case cases[] = {
        { "whole.jpg", "cut.jpg", true, "the JPEG file ends before its picture does" },
        { "whole.png", "cut.png", true, "the PNG file ends before its picture does" },
        { "single.png", "cut_single.png", true, "the PNG file ends before its picture does" },
        { "whole.tga", "cut.tga", true, "the Targa file ends before its picture does" },
        { "whole.bmp", "cut.bmp", false, "the BMP file ends before its picture does" },
        { "whole.gif", "cut.gif", true, "the GIF file ends before its picture does" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cut);
        QV_BaseImage whole;
        // The reference is the whole file as loaded, not the image it was saved from: JPEG is
        // lossy and GIF has at most 256 colours, so neither gives back the noise exactly.
        ASSERT_EQ(LoadImageFile((fFolder / c.whole).c_str(), whole, 0), 0);
        std::vector<uint8_t> bytes = ReadBytes(fFolder / c.whole);
        bytes.resize(bytes.size() / 2);
        WriteBytes(fFolder / c.cut, bytes);
        QV_BaseImage loaded;
        QV_String failure, inPart;
        testing::internal::CaptureStderr();
        const int32_t status = LoadImageFile((fFolder / c.cut).c_str(), loaded, 0, &failure, &inPart);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        if (!c.drawn) {
            EXPECT_NE(status, 0);
            EXPECT_STREQ(failure.CString(), c.said);
            continue;
        }
        ASSERT_EQ(status, 0) << failure.CString();
        EXPECT_STREQ(inPart.CString(), c.said);
        ASSERT_EQ(loaded.Width(), whole.Width());
        ASSERT_EQ(loaded.Height(), whole.Height());
        // The rows drawn (the file's first: the bottom ones of a bottom-up BMP) come out as the
        // whole file gives them, and the rest is left out.
        int32_t drawn = 0;
        for (int32_t y = 0; y < loaded.Height(); ++y) {
            // Both ends of the row are looked at, so that a row decoded partway is skipped and not
            // compared.
            if (PixelAt(loaded.buffer, 0, y).a == 0 || PixelAt(loaded.buffer, 63, y).a == 0)
                continue;
            drawn++;
            EXPECT_EQ(std::memcmp(loaded.buffer.pixels + y * loaded.buffer.rowBytes,
                          whole.buffer.pixels + y * whole.buffer.rowBytes, 64 * 4),
                0)
                << "row " << y;
        }
        // Without this lower bound the loop could pass by skipping every row. The upper bound
        // makes sure that the cut really cost some rows.
        EXPECT_GE(drawn, 8);
        EXPECT_LT(drawn, loaded.Height());
        // Read whole, the same loader says nothing of the kind.
        QV_BaseImage again;
        // The string inPart still holds the note about the cut file, so finding it empty also
        // shows that a clean load clears it.
        EXPECT_EQ(LoadImageFile((fFolder / c.whole).c_str(), again, 0, &failure, &inPart), 0);
        EXPECT_STREQ(inPart.CString(), "");
    }
}

TEST_F(ImageFileTest, TransparentPixelsTakeTheMeanColourOfTheirVisibleNeighbours)
{
    struct Case {
        std::vector<uint32_t> pixels;
        std::vector<uint32_t> expected;
    };
    // In the first case the middle pixel lies between (10, 20, 30) and (20, 40, 60) and becomes
    // (15, 30, 45), or 0x0F1E2D; its own 0x636363 is lost. In the third it has one visible
    // neighbour and takes that colour whole, while the last pixel has none and keeps 0x050505.
    const Case cases[] = {
        { { 0xFF0A141E, 0x00636363, 0xFF14283C }, { 0xFF0A141E, 0x000F1E2D, 0xFF14283C } },
        // Halves round up: (10 + 21) / 2 = 15.5 gives 16.
        { { 0xFF0A141E, 0x00000000, 0xFF15293D }, { 0xFF0A141E, 0x00101F2E, 0xFF15293D } },
        // A bled pixel stays transparent and never feeds the next one.
        { { 0xFF0A141E, 0x00000000, 0x00050505 }, { 0xFF0A141E, 0x000A141E, 0x00050505 } },
    };
    for (const Case& c : cases) {
        QV_BaseImage image;
        FillImage(image, 3, 1, c.pixels);
        const std::string path = fFolder / "bleed.png";
        ASSERT_EQ(SaveImageFile(image, path.c_str(), PngWriterIndex), 0);
        QV_BaseImage loaded;
        ASSERT_EQ(LoadImageFile(path.c_str(), loaded, 0), 0);
        for (int x = 0; x < 3; ++x) {
            uint32_t v;
            // The image is one row high, so no row offset is needed. Copying the four bytes into
            // an integer gives the alpha-first notation of the table on a little-endian machine.
            memcpy(&v, loaded.buffer.pixels + x * 4, 4);
            EXPECT_EQ(v, c.expected[size_t(x)]) << std::hex << "pixel " << x;
        }
    }
}

TEST_F(ImageFileTest, LargeImagesShrinkToTheMaximumKeepingTheirAspect)
{
    struct Case {
        int32_t width, height, maxSize, newWidth, newHeight;
    };
    // The longer side is brought down to maxSize and the other follows: 400 x 100 at 200 gives 100
    // * 200 / 400 = 50. A maximum of 0 means no limit, and a picture already within the limit is
    // not enlarged. For 3 x 900 at 10 the width would be 0.03, so it is held at 1.
    const Case cases[] = { { 400, 100, 200, 200, 50 }, { 400, 100, 0, 400, 100 }, { 100, 400, 200, 50, 200 },
        { 3, 900, 10, 1, 10 }, { 150, 100, 200, 150, 100 } };
    for (const Case& c : cases) {
        QV_BaseImage image;
        std::vector<uint32_t> pixels(size_t(c.width * c.height), 0xFF336699);
        FillImage(image, c.width, c.height, pixels);
        const std::string path = fFolder / "big.png";
        ASSERT_EQ(SaveImageFile(image, path.c_str(), PngWriterIndex), 0);
        QV_BaseImage loaded;
        ASSERT_EQ(LoadImageFile(path.c_str(), loaded, c.maxSize), 0);
        EXPECT_EQ(loaded.Width(), c.newWidth) << c.width << "x" << c.height << " max " << c.maxSize;
        EXPECT_EQ(loaded.Height(), c.newHeight) << c.width << "x" << c.height << " max " << c.maxSize;
        // The scaler mixes through truncating tables: a flat colour may come out one lower.
        const Rgba centre = PixelAt(loaded.buffer, loaded.Width() / 2, loaded.Height() / 2);
        EXPECT_NEAR(centre.r, 0x33, 1);
        EXPECT_NEAR(centre.g, 0x66, 1);
        EXPECT_NEAR(centre.b, 0x99, 1);
        // Alpha gets no leeway: an opaque picture must stay fully opaque when it shrinks.
        EXPECT_EQ(centre.a, 255);
    }

    // A JPEG is first decoded at 1/2 and then shrunk the rest of the way.
    QV_BaseImage wide;
    std::vector<uint32_t> pixels(3000 * 1000, 0xFF808080);
    FillImage(wide, 3000, 1000, pixels);
    ASSERT_EQ(SaveImageFile(wide, (fFolder / "wide.jpg").c_str(), JpegWriterIndex), 0);
    QV_BaseImage loaded;
    // Half size is 1500 x 500, still above the limit; the second step gives 1000 wide and 1000 *
    // 1000 / 3000 = 333 high, rounded down.
    ASSERT_EQ(LoadImageFile((fFolder / "wide.jpg").c_str(), loaded, 1000), 0);
    EXPECT_EQ(loaded.Width(), 1000);
    EXPECT_EQ(loaded.Height(), 333);
}

TEST_F(ImageFileTest, PluginZeroFilesAreAlwaysOpaque)
{
    QV_BaseImage image;
    // Both pixels are partly transparent going in. They must come back with alpha 255 and with
    // their colours at full strength, not scaled or blended by the lost alpha.
    FillImage(image, 2, 1, { 0x10FF0000, 0x8000FF00 });
    for (int32_t writer : { BmpWriterIndex, TargaWriterIndex }) {
        const std::string path
            = fFolder / (std::string("alpha.") + ImageFormatRegistry::WriterExtension(writer));
        ASSERT_EQ(SaveImageFile(image, path.c_str(), writer), 0);
        QV_BaseImage loaded;
        ASSERT_EQ(LoadImageFile(path.c_str(), loaded, 0), 0) << path;
        EXPECT_EQ(PixelAt(loaded.buffer, 0, 0), (Rgba { 255, 0, 0, 255 })) << path;
        EXPECT_EQ(PixelAt(loaded.buffer, 1, 0), (Rgba { 0, 255, 0, 255 })) << path;
    }
}

TEST_F(ImageFileTest, SaveChoosesTheWriterByGlobalIndex)
{
    QV_BaseImage image;
    FillImage(image, 3, 2, std::vector<uint32_t>(6, 0xFF010203));
    // No writer has this extension, so the BMP found below can only come from the index.
    const std::string path = fFolder / "out.img";
    ASSERT_EQ(SaveImageFile(image, path.c_str(), 1), 0);
    const std::vector<uint8_t> bytes = ReadBytes(path);
    // The two headers take 14 + 40 = 54 bytes, and two rows of 12 bytes take the other 24.
    ASSERT_EQ(bytes.size(), 78u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(SaveImageFile(image, path.c_str(), 4), kImageFileNoCodec);
    EXPECT_EQ(SaveImageFile(image, path.c_str(), -1), kImageFileNoCodec);
    // The index is good but the folder is not there, and a save does not create it.
    EXPECT_EQ(
        SaveImageFile(image, (fFolder / "missing/out.png").c_str(), PngWriterIndex), kImageFileWriteFailed);

    // The writers take 32-bit images; a 24-bit one must be turned down by all four. The path still
    // holds the BMP from above, which the check after the loop compares byte for byte.
    QV_BaseImage rgb;
    ASSERT_EQ(rgb.Allocate(3, 2, 24), 0);
    for (int32_t writer = 0; writer < 4; ++writer)
        EXPECT_EQ(SaveImageFile(rgb, path.c_str(), writer), kImageFileWriteFailed) << writer;
    EXPECT_EQ(ReadBytes(path), bytes); // every failed write left the file alone
    EXPECT_EQ(fFolder.Names(), std::vector<std::string> { "out.img" });
}

// Lowers this process's file size limit for the life of the object, so that writes fail as on a
// full disk (EFBIG instead of the SIGXFSZ signal).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Must come before the limit is lowered: the default action of SIGXFSZ ends the process,
        // whereas with the signal ignored write returns an error.
        fOldHandler = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &fOld);
        rlimit limit = fOld;
        // The hard limit stays as it was, since a process without privileges could not raise it
        // again.
        limit.rlim_cur = bytes;
        fActive = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        // The limit goes back first and the handler second, so that no write can meet the low
        // limit with the default signal action in place.
        setrlimit(RLIMIT_FSIZE, &fOld);
        signal(SIGXFSZ, fOldHandler);
    }
    // A constructor has no status to return, so tests ask here whether the limit took hold before
    // relying on a failed write.
    bool Active() const { return fActive; }

private:
    rlimit fOld {};
    bool fActive = false;
    void (*fOldHandler)(int) = nullptr;
};

TEST_F(ImageFileTest, WriteErrorsFailTheSaveAndKeepTheOldFile)
{
    QV_BaseImage image;
    // The raw noise is 200 * 200 * 4 = 160000 bytes, so each format runs past the limit of 4096.
    FillNoise(image, 200, 200);
    const std::string path = fFolder / "target";
    for (int32_t writer = 0; writer < 4; ++writer) {
        WriteBytes(path, { 'o', 'l', 'd' });
        testing::internal::CaptureStderr();
        // Declared outside the block so that the checks run once the limit is lifted. It holds for
        // the whole process, so a test log written to a file would hit it too.
        int32_t result;
        QV_String reason;
        {
            FileSizeLimit limit(4096);
            ASSERT_TRUE(limit.Active());
            result = SaveImageFile(image, path.c_str(), writer, &reason);
        }
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, kImageFileWriteFailed) << ImageFormatRegistry::WriterName(writer);
        EXPECT_EQ(reason, "it would grow larger than the system lets a file grow")
            << ImageFormatRegistry::WriterName(writer);
        EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t> { 'o', 'l', 'd' }))
            << ImageFormatRegistry::WriterName(writer);
        // No half-written temporary file may stay behind either.
        EXPECT_EQ(fFolder.Names(), std::vector<std::string> { "target" })
            << ImageFormatRegistry::WriterName(writer);
        // Without the limit the same save works.
        EXPECT_EQ(SaveImageFile(image, path.c_str(), writer), 0) << ImageFormatRegistry::WriterName(writer);
    }

    WriteBytes(path, { 'o', 'l', 'd' });
    int32_t finished;
    {
        FileSizeLimit limit(4096);
        // The PSD writer is not in the registry and is driven by hand: Open, header, layer, layer
        // image, Finish. The steps between Open and Finish are not checked here; a failed write
        // shows up in the result of Finish and in Failure, which must be read before the writer
        // goes out of scope.
        QV_PSDWriter writer;
        ASSERT_EQ(writer.Open(path.c_str()), 0);
        writer.WriteHeader(200, 200);
        writer.AddLayer("noise", "norm", 255);
        writer.WriteLayerImage(image.buffer);
        finished = writer.Finish();
        EXPECT_EQ(writer.Failure(), "it would grow larger than the system lets a file grow");
    }
    EXPECT_EQ(finished, -7);
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t> { 'o', 'l', 'd' }));
    EXPECT_EQ(fFolder.Names(), std::vector<std::string> { "target" });
}

// Every image writer goes through the program's file writer: a locked file, a full disk and a
// folder in the way fail with the reason in a person's words and leave what was there.
TEST_F(ImageFileTest, EveryImageWriterRefusesWhatCannotBeWrittenWithTheReason)
{
    QV_BaseImage image;
    FillNoise(image, 20, 20);
    const std::string locked = LockedFile(fFolder.Path(), "locked");
    const std::string full = LinkToFullDisk(fFolder.Path(), "full");
    const std::string directory = fFolder / "directory";
    ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
    const std::pair<std::string, std::string> targets[] = {
        { locked, "the file is read-only" },
        { full, "there is no room left on the disk" },
        { directory, "there is a folder of that name" },
    };
    for (const auto& [path, expected] : targets) {
        for (int32_t writer = 0; writer < 4; ++writer) {
            QV_String reason;
            EXPECT_EQ(SaveImageFile(image, path.c_str(), writer, &reason), kImageFileWriteFailed)
                << path << writer;
            EXPECT_EQ(reason, expected.c_str()) << path << " " << ImageFormatRegistry::WriterName(writer);
        }
        QV_PSDWriter psd;
        // A target may be turned down at Open or not until the data is finished. Either way
        // Failure must hold the reason, so it is checked after both paths.
        if (psd.Open(path.c_str()) == 0) {
            psd.WriteHeader(20, 20);
            psd.AddLayer("noise", "norm", 255);
            psd.WriteLayerImage(image.buffer);
            EXPECT_EQ(psd.Finish(), -7);
        }
        EXPECT_EQ(psd.Failure(), expected) << path;
    }
    EXPECT_EQ(ReadBytes(locked), (std::vector<uint8_t> { 'o', 'l', 'd' }));
    std::vector<std::string> names = fFolder.Names();
    // The order of a folder listing is not fixed, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "directory", "full", "locked" }));
    // Lifts the write protection again before the scratch folder goes away with the test object.
    chmod(locked.c_str(), 0644);
}

} // namespace
